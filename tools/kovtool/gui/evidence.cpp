// kovtool evidence --out DIR [--from T --to T] [--no-clip] [--map-tiles FILE] [--sign ...]
// [--tsa URL] FILE...: an evidence pack of records; kovtool evidence verify DIR: its check.
#include <QGuiApplication>

#include <openssl/crypto.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "features/export/evidence_pack.h"
#include "library/fleet.h"
#include "tools/kovtool/command.h"
#include "tools/kovtool/gui/library_audit_use.h"
#include "tools/kovtool/gui/evidence_command.h"
#include "tools/kovtool/gui/qt_app.h"
#include "tools/kovtool/output.h"
#include "tools/kovtool/trip_files.h"
#include "trip/bookmarks.h"

namespace kovtool {
namespace {

// Turns the command line into one kov::EvidenceRequest, hands it to kov::ExportEvidencePack and
// reports the result as JSON on standard output or as a message on standard error. The checks run
// from cheap to costly: arguments first, then a trial opening of each record, and only then are
// the application and the bookmark store made. The request borrows the store through a plain
// pointer, so both live in run until the export has returned. run is declared ahead of its body
// because kEvidence takes its address while run itself names kEvidence in its usage errors.
int run(const std::vector<std::string>& args);

const std::string kUsage = std::string(
    "usage: kovtool evidence --out DIR [--from T] [--to T] [--no-clip] [--map-tiles FILE]\n"
    "                        [--sign CERT.pem --key KEY.pem | --sign FILE.p12]\n"
    "                        [--passphrase-fd N] [--tsa URL] [options] FILE...\n"
    "       kovtool evidence verify DIR [--ca CA.pem] [--tsa-ca TSA-CA.pem]\n"
    "\n"
    "Writes an evidence pack of the records (in the order they were recorded unless\n"
    "--keep-order is given) into the new (or empty) folder DIR:\n"
    "  records/     the masters: the record files byte for byte, each copy read back and checked\n"
    "  report.pdf   page 1: the records and their SHA-256, the time range in recorder time and\n"
    "               UTC with the clock's offset and drift, distance, top speed, the events and\n"
    "               the bookmarks; the route; a page per event and bookmark with the picture\n"
    "               and its overlay, the G-sensor around it, speed and position\n"
    "  route.gpx    the route, times in UTC from the GPS sentences\n"
    "  data.csv     one row per picture, as 'kovtool csv' writes it\n"
    "  clip.mp4     a processed working copy: the video re-encoded with the overlay burnt in\n"
    "               (not with --no-clip)\n"
    "  custody.json who made the pack, on which host, when (and whether the system clock was\n"
    "               synchronised), with which command; each record's original path, file system\n"
    "               label and UUID, size, modification time, SHA-256, library import, recorder\n"
    "               clock (also the report's Acquisition page)\n"
    "  VERIFY.txt   how to check the pack with sha256sum and openssl alone\n"
    "  SHA256SUMS   the SHA-256 of every other file, the masters first: 'sha256sum -c SHA256SUMS'\n"
    "               in DIR checks them\n"
    "  SHA256SUMS.p7s  with --sign: a detached CMS signature (DER) over SHA256SUMS\n"
    "  SHA256SUMS.tsr  with --tsa: an RFC 3161 time-stamp reply over SHA256SUMS\n"
    "The pack is written into a hidden folder beside DIR and renamed to DIR only when whole: DIR\n"
    "holds a whole pack or does not exist. A folder that holds anything is refused. When a step\n"
    "fails, or the run is stopped (Ctrl-C, SIGTERM, SIGHUP), nothing is left; what a killed run\n"
    "left is removed by the next pack beside it. The file that failed is named. Bookmarks are found by the records' content in the\n"
    "user's data folder. Prints {\"out\": DIR, \"records\": N, \"events\": N, \"bookmarks\": N,\n"
    "\"files\": [...]}.\n"
    "\n"
    "options:\n"
    "  --out DIR           the pack's folder\n"
    "  --from T, --to T    the part the clip, the events and the bookmarks come from: seconds\n"
    "                      from the start of the first record (12, 12.5) or a recording time\n"
    "                      hh:mm:ss (default: the whole records)\n"
    "  --no-clip           no clip.mp4\n"
    "  --map-tiles FILE    draw the report's route on the tiles of an MBTiles file (else on a\n"
    "                      plain grid with a scale bar)\n"
    "  --sign CERT.pem --key KEY.pem\n"
    "                      sign SHA256SUMS with this certificate (further certificates in the\n"
    "                      file are its chain) and key\n"
    "  --sign FILE.p12     sign with the certificate and key of a PKCS#12 file\n"
    "  --passphrase-fd N   read the key's passphrase as one line from file descriptor N (else it\n"
    "                      is asked on the terminal when the key needs one; never an argument)\n"
    "  --tsa URL           ask this RFC 3161 time-stamp authority (http or https) for a token\n"
    "                      over SHA256SUMS; without it the pack has no trusted time stamp\n"
    "  --tsa-timeout S     seconds to wait for the authority (default 20)\n"
    "\n"
    "verify checks a pack: every file SHA256SUMS lists is there and matches, no other file is\n"
    "in it (SHA256SUMS.p7s and SHA256SUMS.tsr excepted), the signature (against --ca when given)\n"
    "and the time stamp (against --tsa-ca when given) hold, each master reads as a record. One\n"
    "JSON line per finding, then {\"verified\": DIR, \"ok\": ...}; exit status 0 only when all hold.\n") +
    kOrderHelp + kEventOptionsHelp + kTimeZoneHelp +
    "\n"
    "Exit status: 0 written, 1 unusable file, DIR or range, 2 usage error, 130 stopped.";

// Must stay below kUsage: globals of one source file are initialized from top to bottom, and
// c_str() needs the string to be built already.
const Command kEvidence{"evidence", "evidence pack of records (verified copies, report, data)",
                        kUsage.c_str(), run};
const Registrar kRegister(kEvidence);

bool parse_number(const std::string& text, double* out) {
    char* end = nullptr;
    *out = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == 0 && std::isfinite(*out);
}

// The command line as the custody record names it (the passphrase is never on it).
std::string command_line(const std::vector<std::string>& args) {
    std::string line = "kovtool evidence";
    for (const std::string& a : args) {
        const bool plain = !a.empty() && a.find_first_not_of(
                                             "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                             "0123456789-_./:=+,@") == std::string::npos;
        if (plain) {
            line += " " + a;
            continue;
        }
        std::string quoted = "'";
        for (char c : a) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += " " + quoted + "'";
    }
    return line;
}

int run(const std::vector<std::string>& given) {
    if (!given.empty() && given.front() == "verify")
        return evidence_cmd::verify(std::vector<std::string>(given.begin() + 1, given.end()));
    std::vector<std::string> args = given;
    const bool keep_order = take_keep_order(&args);
    std::vector<std::string> files;
    kov::EvidenceRequest req;
    std::vector<std::string> names = kEventOptionNames;
    for (const char* n : {"--out", "--from", "--to", "--map-tiles", "--tz", "--sign", "--key",
                          "--passphrase-fd", "--tsa", "--tsa-timeout"})
        names.push_back(n);
    int passphrase_fd = -1;
    std::vector<std::pair<std::string, std::string>> options;
    std::string err = split_args(args, names, &files, &options, {"--no-clip"});
    if (!err.empty()) return usage_error(kEvidence, err);
    req.clip = !has_flag(options, "--no-clip");
    for (const auto& [name, value] : options) {
        if (name == "--out") req.out_dir = QString::fromStdString(value);
        if (name == "--map-tiles") req.map_tiles = QString::fromStdString(value);
        if (name == "--sign") {
            const bool p12 = value.size() > 4 && (value.rfind(".p12") == value.size() - 4 ||
                                                  value.rfind(".pfx") == value.size() - 4);
            (p12 ? req.signing.pkcs12 : req.signing.cert_pem) = value;
        }
        if (name == "--key") req.signing.key_pem = value;
        if (name == "--tsa") req.tsa_url = QString::fromStdString(value);
        if (name == "--passphrase-fd") {
            double fd = -1;
            if (!parse_number(value, &fd) || fd < 0 || fd != int(fd))
                return usage_error(kEvidence, "--passphrase-fd needs a file descriptor number");
            passphrase_fd = int(fd);
        }
        if (name == "--tsa-timeout") {
            double s = 0;
            if (!parse_number(value, &s) || s <= 0 || s > 3600)
                return usage_error(kEvidence, "--tsa-timeout needs seconds (more than 0)");
            req.tsa_timeout_ms = int(s * 1000);
        }
        if (name == "--from" && !kov::parse_clip_time(value, &req.from))
            return usage_error(kEvidence, "--from: '" + value + "' is not seconds or hh:mm:ss");
        if (name == "--to" && !kov::parse_clip_time(value, &req.to))
            return usage_error(kEvidence, "--to: '" + value + "' is not seconds or hh:mm:ss");
    }
    if (req.out_dir.isEmpty()) return usage_error(kEvidence, "--out is missing");
    if (files.empty()) return usage_error(kEvidence, "no FILE given");
    if (!req.signing.cert_pem.empty() && req.signing.key_pem.empty())
        return usage_error(kEvidence, "--sign CERT.pem needs --key KEY.pem");
    if (req.signing.empty() && !req.signing.key_pem.empty())
        return usage_error(kEvidence, "--key needs --sign");
    if (req.from.kind != kov::ClipTime::None && req.from.kind == req.to.kind &&
        req.to.ms <= req.from.ms)
        return usage_error(kEvidence, "--to must lie after --from");
    err = event_settings(options, &req.events);
    if (!err.empty()) return usage_error(kEvidence, err);
    err = apply_time_zone(options, &req.zone_name);
    if (!err.empty()) return usage_error(kEvidence, err);
    for (const std::string& f : files) {
        kov::FileIO probe;
        if (!open_record(f, probe)) return kBadInput;
    }
    if (!keep_order && files.size() > 1 && !order_records(&files, nullptr, req.zone_name)) return kBadInput;
    for (const std::string& f : files) req.records.push_back(f);

    if (!req.signing.empty()) {
        std::string why;
        if (!evidence_cmd::read_passphrase(&req.signing, passphrase_fd, &why)) {
            std::fprintf(stderr, "kovtool: %s\n", why.c_str());
            return kBadInput;
        }
    }
    req.action = command_line(given);
    // The records' import times, from the user's library when there is one.
    req.library = kov::ExistingUserLibrary();

    // The report's fonts need a GUI application; no window is shown.
    const std::unique_ptr<QGuiApplication> app = make_drawing_app();
    const std::unique_ptr<kov::IBookmarkStore> bookmarks = user_bookmark_store();
    req.bookmarks = bookmarks.get();
    ProgressBar bar;
    catch_interrupt();
    const kov::EvidenceResult r = kov::ExportEvidencePack(
        req, interrupted(), [&bar](int64_t done, int64_t total) { bar.update(done, total); });
    bar.finish();
    // The passphrase is not kept past its use.
    OPENSSL_cleanse(req.signing.passphrase.data(), req.signing.passphrase.size());
    req.signing.passphrase.clear();
    for (const QString& note : r.notes) std::fprintf(stderr, "kovtool: %s\n", note.toStdString().c_str());
    switch (r.outcome.kind) {
    case kov::ExportOutcome::Done: {
        std::string list;
        for (const std::string& f : r.files) list += (list.empty() ? "" : ", ") + json::string(f);
        if (!outf("{\"out\": %s, \"records\": %zu, \"events\": %d, \"bookmarks\": %d, "
                  "\"files\": [%s], \"signer\": %s, \"time_stamp\": %s}\n",
                  json::string(req.out_dir.toStdString()).c_str(), files.size(), r.events,
                  r.bookmarks, list.c_str(),
                  r.signer.empty() ? "null" : json::string(r.signer).c_str(),
                  r.stamp_time.empty() ? "null" : json::string(r.stamp_time).c_str()))
            return kBadInput;  // main says why
        audit_use(kov::library::audit::kExportedEvidence, files, -1, -1, req.out_dir.toStdString());
        return kOk;
    }
    case kov::ExportOutcome::Stopped:
        std::fprintf(stderr, "kovtool: %s: stopped; what was written is removed\n",
                     req.out_dir.toStdString().c_str());
        return kInterrupted;
    case kov::ExportOutcome::Failed:
        std::fprintf(stderr, "kovtool: %s\n", r.detail.toStdString().c_str());
        return kBadInput;
    }
    return kBadInput;
}

}  // namespace
}  // namespace kovtool
