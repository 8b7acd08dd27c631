// kovtool device find|setup|time|format|factory: the recorder's card and the setup dialog's
// commands, driven through the same dialog object without showing it.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QSlider>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "features/device/device_drive.h"
#include "features/device/device_message.h"
#include "features/device/setup_dlg.h"
#include "text/text_table.h"
#include "tools/kovtool/command.h"
#include "tools/kovtool/output.h"
#include "tools/kovtool/gui/qt_app.h"
#include "tools/kovtool/json.h"
#include "ui/controls/dlg_item.h"

namespace {

using namespace kov;
namespace idc = kov::setup_idc;

// Drives the recorder's setup dialog from the command line without showing it. run_device checks
// the arguments, creates an offscreen QApplication, finds the card and then works a CSetupDlg:
// set_control changes its controls, setup_json reads them out, and the dialog's own handlers do
// the writing. Message boxes go to a hook, which answers questions according to --yes and keeps
// their texts for the output. The order matters: the card folder is set before the search, and the
// hook is in place before the dialog is built.
int run_device(const std::vector<std::string>& args);

const kovtool::Command kDevice{
    "device", "the recorder's card: find it, show or change its setup, send it commands",
    "usage: kovtool device find [--card DIR]\n"
    "       kovtool device setup [--card DIR] [--apply [--set NAME=VALUE]...]\n"
    "       kovtool device time|format|factory [--card DIR] [--yes]\n"
    "\n"
    "The card is the folder given with --card, else $KOV_CARD, else the first mounted volume\n"
    "whose label begins with KOV (any case).\n"
    "\n"
    "find     prints the card's root folder.\n"
    "setup    prints the card's setup as the setup dialog shows it, as one JSON object:\n"
    "         resolution, quality (1-5), frame_rate, backup_file (as listed: 1, 5, 10, 20, 30,\n"
    "         40, 48), sensitivity_x/_y/_z (slider positions), event_alarm, button_sound, audio\n"
    "         (ON|OFF), kept_bits, video_output (NTSC|PAL); no_selection lists the choices the\n"
    "         dialog shows empty (their value is null), stored the raw values read from the\n"
    "         file (null without a setup file).\n"
    "         --apply sets each --set NAME=VALUE in the dialog (resolution=640x480,\n"
    "         quality=1..5, frame_rate=5|10|15|30, backup_file=1|5|10|20|30|40|48,\n"
    "         sensitivity_x=4..9, sensitivity_y=4..9, sensitivity_z=6..11, event_alarm,\n"
    "         button_sound, audio =ON|OFF, video_output=NTSC|PAL), presses Apply and prints the\n"
    "         setup written.\n"
    "time     writes DOZ_TIME.DOZ with the computer's local time.\n"
    "format   writes DOZ_FORMAT.DOZ (the recorder formats its card when it next starts).\n"
    "factory  writes the default setup.\n"
    "         format and factory ask first: --yes answers OK; without it nothing is written.\n"
    "\n"
    "Exit status: 0 done (or not confirmed), 1 no card or a file that could not be written\n"
    "(the message names the file and the reason), 2 usage error.",
    run_device};

const kovtool::Registrar kRegister(kDevice);

// toStdString gives UTF-8, so text outside ASCII reaches json::string intact.
std::string json_string(const QString& text) { return kovtool::json::string(text.toStdString()); }

// Index 0 is ON and 1 is OFF, the reverse of the usual flag. Any other index gives null, without
// quotes.
std::string on_off(int index) { return index == 0 ? "\"ON\"" : index == 1 ? "\"OFF\"" : "null"; }

// The setup as an opened dialog shows it.
std::string setup_json(const CSetupDlg& dlg) {
    auto* resolution = GetDlgItem<QComboBox>(&dlg, idc::kResolution);
    auto* quality = GetDlgItem<QComboBox>(&dlg, idc::kQuality);
    auto* frame_rate = GetDlgItem<QComboBox>(&dlg, idc::kFrameRate);
    auto* backup = GetDlgItem<QComboBox>(&dlg, idc::kBackupFile);
    QStringList empty;
    // Besides returning the JSON value, this notes the name of each box without a selection.
    // no_selection is built from that list, so it has to be written after the four calls.
    auto choice = [&](QComboBox* box, const char* name, bool as_text) -> std::string {
        if (box->currentIndex() < 0) {
            empty << QString::fromLatin1(name);
            return "null";
        }
        if (as_text) return json_string(box->currentText());
        // Quality is given by position and not by label: index 0 prints as 1, index 4 as 5.
        if (box == quality) return std::to_string(box->currentIndex() + 1);
        // The label goes out without quotes, so this path suits only boxes whose labels are plain
        // numbers.
        return box->currentText().toStdString();
    };
    // Serves only kept_bits and the stored values; the other settings are taken from the dialog,
    // so the output can show both what it displays and what was read.
    const SetupRecord& s = dlg.Setup();
    std::string out = "{\"card\": " + json_string(dlg.Drive());
    out += ", \"setup_file\": " + std::string(dlg.SetupFileRead() ? "true" : "false");
    out += ", \"resolution\": " + choice(resolution, "resolution", true);
    out += ", \"quality\": " + choice(quality, "quality", false);
    out += ", \"frame_rate\": " + choice(frame_rate, "frame_rate", false);
    out += ", \"backup_file\": " + choice(backup, "backup_file", false);
    out += ", \"sensitivity_x\": " +
           std::to_string(GetDlgItem<QSlider>(&dlg, idc::kSliderX)->value());
    out += ", \"sensitivity_y\": " +
           std::to_string(GetDlgItem<QSlider>(&dlg, idc::kSliderY)->value());
    out += ", \"sensitivity_z\": " +
           std::to_string(GetDlgItem<QSlider>(&dlg, idc::kSliderZ)->value());
    out += ", \"event_alarm\": " + on_off(dlg.EventAlarm());
    out += ", \"button_sound\": " + on_off(dlg.ButtonSound());
    out += ", \"audio\": " + on_off(dlg.AudioRecording());
    out += ", \"kept_bits\": " + std::to_string(s.KeptBits());
    out += ", \"video_output\": " + std::string(dlg.VideoOutput() == 0   ? "\"NTSC\""
                                                : dlg.VideoOutput() == 1 ? "\"PAL\""
                                                                         : "null");
    out += ", \"no_selection\": [";
    for (qsizetype i = 0; i < empty.size(); ++i)
        out += (i ? ", " : "") + json_string(empty[i]);
    out += "]";
    // The raw numbers explain a null above: a value that matches no choice in the dialog can still
    // be seen here.
    if (dlg.SetupFileRead()) {
        out += ", \"stored\": {\"resolution\": " + std::to_string(s.Resolution()) +
               ", \"quality\": " + std::to_string(s.Quality()) +
               ", \"frame_rate\": " + std::to_string(s.FrameRate()) +
               ", \"backup_choice\": " + std::to_string(s.backup) + "}";
    } else {
        out += ", \"stored\": null";
    }
    return out + "}";
}

// One --set NAME=VALUE applied to the dialog's controls as a user would set them. An error
// message when the name or the value is not one the dialog offers.
std::string set_control(CSetupDlg& dlg, const std::string& assignment) {
    // Splits at the first '=', so a further one belongs to the value. An empty string returned
    // from this function means success; any other text is the message to show.
    const size_t eq = assignment.find('=');
    if (eq == std::string::npos) return "--set needs NAME=VALUE, got '" + assignment + "'";
    const std::string name = assignment.substr(0, eq);
    const QString value = QString::fromStdString(assignment.substr(eq + 1));
    auto select = [&](int id, const QString& text) -> std::string {
        auto* box = GetDlgItem<QComboBox>(&dlg, id);
        // findText returns -1 without a match. MatchExactly also compares case, so the text must
        // be spelled as the dialog lists it.
        const int index = box->findText(text, Qt::MatchExactly);
        if (index < 0) return name + " has no choice '" + text.toStdString() + "'";
        box->setCurrentIndex(index);
        return {};
    };
    auto slide = [&](int id) -> std::string {
        auto* slider = GetDlgItem<QSlider>(&dlg, id);
        bool ok = false;
        const int v = value.toInt(&ok);
        // The limits come from the slider itself, so check and message follow the dialog. The
        // check is needed because setValue would silently pull a value beyond the range to the
        // nearest limit.
        if (!ok || v < slider->minimum() || v > slider->maximum())
            return name + " must be " + std::to_string(slider->minimum()) + ".." +
                   std::to_string(slider->maximum());
        slider->setValue(v);  // moves the slider as a drag would: the edit follows
        return {};
    };
    auto pick = [&](int first_id, int second_id, const char* first, const char* second) {
        const QString v = value.toUpper();
        // The value has been upper-cased, so "pal" works too, but first and second must be passed
        // in capitals. 0 stands for no match, so no control id used here may be 0.
        const int id = v == QLatin1String(first)    ? first_id
                       : v == QLatin1String(second) ? second_id
                                                    : 0;
        if (!id) return name + " must be " + first + " or " + second;
        GetDlgItem<QAbstractButton>(&dlg, id)->setChecked(true);
        return std::string();
    };
    if (name == "resolution") return select(idc::kResolution, value);
    if (name == "quality") {
        bool ok = false;
        const int q = value.toInt(&ok);
        // Maps 1 to 5 onto index 0 to 4, the inverse of the step in setup_json: 3 selects index 2
        // and is printed as 3 again.
        if (!ok || q < 1 || q > 5) return "quality must be 1..5";
        GetDlgItem<QComboBox>(&dlg, idc::kQuality)->setCurrentIndex(q - 1);
        return {};
    }
    if (name == "frame_rate") return select(idc::kFrameRate, value);
    if (name == "backup_file") return select(idc::kBackupFile, value);
    if (name == "sensitivity_x") return slide(idc::kSliderX);
    if (name == "sensitivity_y") return slide(idc::kSliderY);
    if (name == "sensitivity_z") return slide(idc::kSliderZ);
    if (name == "event_alarm") return pick(idc::kAlarmOn, idc::kAlarmOff, "ON", "OFF");
    if (name == "button_sound") return pick(idc::kButtonSoundOn, idc::kButtonSoundOff, "ON", "OFF");
    if (name == "audio") return pick(idc::kAudioOn, idc::kAudioOff, "ON", "OFF");
    if (name == "video_output") return pick(idc::kNtsc, idc::kPal, "NTSC", "PAL");
    return "unknown setting '" + name + "'";
}

// Why no card was found, naming the folder when one was given.
int no_card() {
    const QString named = NamedCardFolder();
    const std::string text = GetLangText(lang::CONNECT_KOV).toStdString();
    if (!named.isEmpty())
        return kovtool::input_error(named.toStdString(), "not a folder (" + text + ")");
    return kovtool::input_error("device", "no card found (" + text + ")");
}

// Turns an outcome into an exit status. A cancelled action counts as success, and only a missing
// card or a failed write produces a message. The return after the switch covers a value outside
// the listed outcomes.
int report(const DeviceResult& result) {
    switch (result.outcome) {
    case DeviceOutcome::Written: return kovtool::kOk;
    case DeviceOutcome::Cancelled: return kovtool::kOk;
    case DeviceOutcome::NoCard: return no_card();
    case DeviceOutcome::WriteFailed:
        return kovtool::input_error(result.path.toStdString(), result.error.toStdString());
    }
    return kovtool::kBadInput;
}

int run_device(const std::vector<std::string>& args) {
    if (args.empty()) return kovtool::usage_error(kDevice, "no subcommand given");
    const std::string sub = args[0];
    std::vector<std::string> operands;  // none is taken: every argument after "--" is unknown
    const std::vector<std::string> options = kovtool::options_part(args, &operands);
    if (!operands.empty()) return kovtool::usage_error(kDevice, "unknown argument '" + operands.front() + "'");
    std::string card;
    bool yes = false, apply = false;
    std::vector<std::string> sets;
    for (size_t i = 1; i < options.size(); ++i) {
        const std::string& a = options[i];
        if (a == "--card" || a == "--set") {
            if (i + 1 >= options.size()) return kovtool::usage_error(kDevice, a + " needs a value");
            (a == "--card" ? card : sets.emplace_back()) = options[++i];
        } else if (a.rfind("--card=", 0) == 0) {
            card = a.substr(7);
        } else if (a.rfind("--set=", 0) == 0) {
            sets.push_back(a.substr(6));
        } else if (a == "--yes") {
            yes = true;
        } else if (a == "--apply") {
            apply = true;
        } else {
            return kovtool::usage_error(kDevice, "unknown argument '" + a + "'");
        }
    }
    const bool asks = sub == "format" || sub == "factory";
    if (sub != "find" && sub != "setup" && sub != "time" && !asks)
        return kovtool::usage_error(kDevice, "unknown subcommand '" + sub + "'");
    if ((apply || !sets.empty()) && sub != "setup")
        return kovtool::usage_error(kDevice, "--apply and --set belong to 'setup'");
    if (!sets.empty() && !apply) return kovtool::usage_error(kDevice, "--set needs --apply");
    if (yes && sub != "time" && !asks)
        return kovtool::usage_error(kDevice, "--yes belongs to time, format and factory");

    // The dialog is never shown: no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QApplication> app = kovtool::make_app<QApplication>();
    if (!card.empty()) SetCardFolder(QString::fromStdString(card));

    const QString drive = FindDeviceDrive();
    if (drive.isEmpty()) return no_card();
    if (sub == "find") {
        kovtool::outf("%s\n", drive.toUtf8().constData());
        return kovtool::kOk;
    }

    // Questions get the answer of --yes; the last message shown is kept for the output.
    QString question, message;
    SetMessageBoxHook([&](const MessageBoxCall& call) {
        if (call.buttons == MsgButtons::OkCancel) {
            question = call.text;
            return yes ? IDOK : IDCANCEL;
        }
        message = call.text;
        return IDOK;
    });
    struct HookReset {
        ~HookReset() { SetMessageBoxHook({}); }
    } reset;

    CSetupDlg dlg;
    if (sub == "setup") {
        if (apply) {
            for (const std::string& s : sets) {
                const std::string error = set_control(dlg, s);
                if (!error.empty()) return kovtool::usage_error(kDevice, error);
            }
            const DeviceResult result = dlg.OnApply();
            if (result.outcome != DeviceOutcome::Written) return report(result);
            CSetupDlg written;  // read back from the card
            kovtool::outf("%s\n", setup_json(written).c_str());
            return kovtool::kOk;
        }
        kovtool::outf("%s\n", setup_json(dlg).c_str());
        return kovtool::kOk;
    }

    const DeviceResult result =
        sub == "time" ? dlg.OnTimeSet() : sub == "format" ? dlg.OnFormat() : dlg.OnFactory();
    if (result.outcome == DeviceOutcome::Cancelled) {
        std::fprintf(stderr, "kovtool device %s: %s\nnot confirmed (--yes): nothing written\n",
                     sub.c_str(), question.toUtf8().constData());
        kovtool::outf("{\"written\": null}\n");
        return kovtool::kOk;
    }
    if (result.outcome != DeviceOutcome::Written) return report(result);
    kovtool::outf("{\"written\": %s, \"message\": %s}\n", json_string(result.path).c_str(),
                message.isEmpty() ? "null" : json_string(message).c_str());
    return kovtool::kOk;
}

}  // namespace
