// kovtool device: the card's folder, its setup as JSON, Apply with --set, the commands with
// and without --yes, and the exit codes.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/device/card_fixture.h"

namespace kov {
namespace {

namespace fs = std::filesystem;
using test::expected_bytes;
using test::kovtool_path;
using test::read_file;
using test::run_program;
using test::same_bytes;

// Runs the tool as a separate process. The card folder that CardTest sets lives only in the test's
// own process, so a call names the card with --card or through the environment.
class KovtoolDevice : public test::CardTest {
protected:
    test::RunResult Device(std::vector<std::string> args) {
        args.insert(args.begin(), {kovtool_path(), "device"});
        return run_program(args);
    }
    // A parse error is reported as a failure but does not stop the test: the caller then gets an
    // empty object, whose missing keys read as null, 0 or an empty string.
    QJsonObject Json(const test::RunResult& r) {
        QJsonParseError e;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &e);
        EXPECT_EQ(e.error, QJsonParseError::NoError) << r.out;
        return doc.object();
    }
};

TEST_F(KovtoolDevice, FindPrintsTheCardOrFailsWithTheConnectMessage) {
    // The first volume has the wrong label and must be passed over; the second matches in lower
    // case and has the real card folder as its root.
    test::write_text_file(dir_.file("volumes.json"),
                          R"([{"root": "/mnt/usb", "label": "DATA"},
                              {"root": ")" + card_ + R"(", "label": "kov r3"}])");
    qputenv("KOV_VOLUMES", dir_.file("volumes.json").c_str());
    test::RunResult r = Device({"find"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, card_ + "\n");

    // "KO" is one character short of a device label, so this list holds no card.
    test::write_text_file(dir_.file("volumes.json"), R"([{"root": "/mnt/usb", "label": "KO"}])");
    r = Device({"find"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Connect to KOV-Series Device."), std::string::npos) << r.err;

    // An explicit folder wins over the labels; a missing one is named.
    r = Device({"find", "--card", dir_.file("gone")});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(dir_.file("gone")), std::string::npos) << r.err;
    // Exit code 2 marks a command line that is wrong in itself; 1 is kept for a card that is
    // missing or cannot be written.
    EXPECT_EQ(Device({"find", "--card", card_, "--bogus"}).exit_code, 2);
}

TEST_F(KovtoolDevice, SetupPrintsWhatTheDialogShowsAndApplyWritesTheSetChoices) {
    PutSetupFile("setup_outside_lists.in.hex");
    test::RunResult r = Device({"setup", "--card", card_});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    QJsonObject o = Json(r);
    EXPECT_TRUE(o["setup_file"].toBool());
    // A stored value outside the dialog's list prints as null and is named in no_selection, while
    // the raw number stays readable under "stored": 25 for the frame rate.
    EXPECT_TRUE(o["frame_rate"].isNull());
    EXPECT_TRUE(o["quality"].isNull());
    EXPECT_EQ(o["no_selection"].toArray(),
              (QJsonArray{"resolution", "quality", "frame_rate", "backup_file"}));
    EXPECT_EQ(o["stored"].toObject()["frame_rate"].toInt(), 25);
    EXPECT_EQ(o["sensitivity_z"].toInt(), 10);
    EXPECT_EQ(o["event_alarm"].toString(), "OFF");
    EXPECT_EQ(o["kept_bits"].toInt(), 2);
    EXPECT_EQ(o["video_output"].toString(), "PAL");

    // These choices equal the factory setting, so the result can be compared with the same
    // expected file that the dialog test uses. The four settings without a selection are among
    // them, which leaves no_selection empty.
    r = Device({"setup", "--card", card_, "--apply", "--set", "resolution=640x480", "--set",
                "quality=5", "--set", "frame_rate=30", "--set", "backup_file=10", "--set",
                "sensitivity_x=5", "--set", "sensitivity_y=5", "--set", "sensitivity_z=7",
                "--set", "event_alarm=ON", "--set", "audio=on", "--set", "video_output=NTSC"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    o = Json(r);
    EXPECT_EQ(o["no_selection"].toArray(), QJsonArray{});
    EXPECT_EQ(o["backup_file"].toInt(), 10);
    // The choices of the defaults, with the kept bits of the file.
    EXPECT_TRUE(same_bytes(expected_bytes("setup_factory.hex"), read_file(CardFile("SETUP.DOZ"))));

    const auto before = read_file(CardFile("SETUP.DOZ"));
    // One case per reason to refuse: values outside a list or range, a key that is reported but
    // cannot be set, a word that is neither on nor off, and an argument without an equals sign.
    for (const char* bad : {"frame_rate=25", "sensitivity_x=10", "quality=0", "kept_bits=1",
                            "audio=maybe", "novalue"}) {
        r = Device({"setup", "--card", card_, "--apply", "--set", bad});
        EXPECT_EQ(r.exit_code, 2) << bad;
    }
    // A choice without --apply would have no effect, so it is refused rather than ignored.
    EXPECT_EQ(Device({"setup", "--card", card_, "--set", "quality=1"}).exit_code, 2);
    // Compared once after all the refused calls, since a write by one of them would show here.
    EXPECT_EQ(read_file(CardFile("SETUP.DOZ")), before);
}

TEST_F(KovtoolDevice, CommandsWriteOnlyWhenConfirmedAndReportWhatFailed) {
    // Without --yes the question goes to the error output and nothing is written, yet the exit
    // code is 0: not confirming is no failure.
    test::RunResult r = Device({"format", "--card", card_});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(fs::exists(CardFile("DOZ_FORMAT.DOZ")));
    EXPECT_NE(r.err.find("Are you sure to format?"), std::string::npos) << r.err;
    r = Device({"factory", "--card", card_});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(fs::exists(CardFile("SETUP.DOZ")));

    r = Device({"format", "--card", card_, "--yes"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(same_bytes(expected_bytes("format.hex"), read_file(CardFile("DOZ_FORMAT.DOZ"))));
    r = Device({"factory", "--card", card_, "--yes"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // No SETUP.DOZ was on this card, so there are no bits to keep and the file is the plain
    // defaults.
    EXPECT_TRUE(same_bytes(expected_bytes("setup_defaults.hex"), read_file(CardFile("SETUP.DOZ"))));
    // The time command asks no question and therefore needs no --yes.
    r = Device({"time", "--card", card_});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The tool uses the real clock, so only the length can be compared here; the bytes are checked
    // with a fixed clock in the dialog's tests.
    EXPECT_EQ(read_file(CardFile("DOZ_TIME.DOZ")).size(), 22u);
    EXPECT_EQ(Json(r)["written"].toString().toStdString(), CardFile("DOZ_TIME.DOZ"));

    // A card that does not take the file: exit 1 naming it.
    fs::remove(CardFile("DOZ_TIME.DOZ"));
    // A folder under the file's name blocks the write even for root.
    fs::create_directory(CardFile("DOZ_TIME.DOZ"));
    r = Device({"time", "--card", card_});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(CardFile("DOZ_TIME.DOZ")), std::string::npos) << r.err;
    r = Device({"time", "--card", dir_.file("gone")});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(Device({"eject", "--card", card_}).exit_code, 2);
}

}  // namespace
}  // namespace kov
