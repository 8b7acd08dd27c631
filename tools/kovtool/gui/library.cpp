// kovtool library [--library PATH|URI] SUBCOMMAND ...: the catalogue of records.
#include <QCoreApplication>

#include <cstdio>
#include <string>

#include "library/library_schema_doc.h"
#include "library/sql_connection.h"
#include "tools/kovtool/command.h"
#include "tools/kovtool/gui/library_command.h"
#include "tools/kovtool/gui/qt_app.h"
#include "tools/kovtool/json.h"
#include "trip/recorder_clock.h"

namespace kovtool {
namespace {

// Finds the library's location and the subcommand on the command line and passes both, with the
// remaining arguments, to the matching function in library_cmd. The second half holds the helpers
// those functions share: usage errors, opening the library, time ranges and times as JSON. The
// location comes from --library, or from the environment when that option is absent. run only
// passes the location on; the library itself is opened further down, so a wrong subcommand is
// refused without touching it.
int run(const std::vector<std::string>& args);

const Command kLibrary{
    "library", "the catalogue: import records, trips, places, events",
    "usage: kovtool library [--library PATH|URI] SUBCOMMAND [ARGS...]\n"
    "\n"
    "The library is an SQLite file (default: the data folder's library.sqlite) or a PostgreSQL\n"
    "server given as postgresql://[USER@][HOST][:PORT]/DATABASE, for a Unix socket\n"
    "postgresql:///DATABASE?host=SOCKETFOLDER&port=PORT. KOV_LIBRARY sets it when --library\n"
    "is not given.\n"
    "\n"
    "  import [--copy-to ARCHIVE] [--source LABEL] [--jobs N] [--tz ZONE] PATH...\n"
    "      adds record files (folders are searched) with their routes and driving events;\n"
    "      one JSON line per record: {\"file\", \"status\": \"added|known|damaged|failed\",\n"
    "      \"sha256\", \"error\"}. --copy-to copies each record into ARCHIVE/YYYY-MM-DD/NAME\n"
    "      (hash checked, never over another file). Exit 1 when a record failed.\n"
    "  verify\n"
    "      re-hashes every record where the library keeps it (the archive's copy when there is\n"
    "      one): {\"file\", \"status\": \"ok|missing|changed\"}. Exit 1 when one is not ok.\n"
    "  trips [--gap S] [--from T] [--to T] [--source S] [--vehicle NAME]\n"
    "      records of one source with gaps of at most S seconds (120) make a trip; one JSON\n"
    "      line per trip, oldest first: {\"start\", \"end\", \"duration_s\", \"distance_m\",\n"
    "      \"top_speed_kmh\", \"events\", \"records\": [PATH...], \"bbox\", \"source\", \"vehicle\"}.\n"
    "  near LAT,LON [--radius M] [--from T] [--to T] [--vehicle NAME]\n"
    "      one JSON line per pass within M metres (100): {\"record\", \"picture_index\",\n"
    "      \"time\", \"time_utc\", \"distance_m\", \"vehicle\"} at the pass's closest picture.\n"
    "  events [--from T] [--to T] [--kind x|y|z|braking|acceleration|cornering|impact|bump]\n"
    "         [--status S] [--vehicle NAME] [--limit N]\n"
    "      driving events across the library, oldest first: {\"id\", \"record\", \"sha256\",\n"
    "      \"time\", \"time_utc\", \"picture_index\", \"axis\", \"peak_mg\", \"kind\", \"duration_ms\",\n"
    "      \"peak_picture_index\", \"peak_reading_mg\", \"vehicle\", \"status\"} as `kovtool events`\n"
    "      finds them (null: imported before these were kept); peak_mg is the deviation from the\n"
    "      baseline, peak_reading_mg the reading. --limit N: the N newest of them.\n"
    "\n"
    "  vehicle [--card LABEL|UUID] [--name NAME]\n"
    "      lists the cards and their vehicles {\"card\", \"fs_uuid\", \"vehicle\", \"records\"}; with\n"
    "      --name sets the card's vehicle (records imported from it carry it; those before\n"
    "      without one get it). A UUID names a card mounted here or one named so before.\n"
    "  review EVENT_ID --status new|reviewed|dismissed|needs_coaching|coached [--note TEXT]\n"
    "      sets an event's review status, kept with who (user, host, database role), when\n"
    "      (UTC) and the note; every change is kept: history EVENT_ID lists them.\n"
    "  audit [--record FILE|HASH] [--from T] [--to T] [--user U]\n"
    "      the audit log, oldest first: {\"at_utc\", \"user\", \"host\", \"db_role\", \"action\",\n"
    "      \"sha256\", \"pictures\", \"detail\", \"version\"}; T without Z is this machine's time.\n"
    "      On PostgreSQL nobody may change or delete its rows unless the session sets\n"
    "      kov.audit_maintenance to on (SET kov.audit_maintenance = 'on').\n"
    "  init-roles\n"
    "      PostgreSQL, run by the catalogue's owner: makes the roles kov_reader (reads, writes\n"
    "      the audit log), kov_reviewer (also review statuses, bookmarks) and kov_importer (also\n"
    "      imports, archive copies, vehicles) with their grants on the catalogue's schema; a\n"
    "      desk's login role is made a member of one (GRANT kov_reviewer TO desk1). What a role\n"
    "      may not do is refused before anything is written: \"this desk may not import: role\n"
    "      kov_reviewer\".\n"
    "\n"
    "  info\n"
    "      {\"library\", \"backend\": \"sqlite|postgresql\", \"schema_version\", \"spatial\":\n"
    "      \"rtree|builtin|postgis\", \"read_only\"}: postgis when the server's database had\n"
    "      PostGIS (CREATE EXTENSION postgis) as the catalogue was made or upgraded.\n"
    "  schema\n"
    "      prints what every table, view and column holds (Markdown; docs/library-schema.md).\n"
    "      The views kov_records, kov_events, kov_trips and kov_route are for reading with SQL.\n"
    "\n"
    "T is \"YYYY-MM-DD hh:mm:ss\" or a date in the recorder's clock; with a trailing Z or a\n"
    "+hh:mm / -hh:mm offset it is UTC (\"2026-12-18T08:00:00Z\"). Times named *_utc are UTC.\n"
    "Reading subcommands (verify, trips, near, events) open a library they cannot write\n"
    "read-only. Several programs may import into and read one library at once.\n"
    "Exit status: 0 success, 1 an unusable input or library, 2 usage error.",
    run};
const Registrar kRegister(kLibrary);

int run(const std::vector<std::string>& args) {
    size_t at = 0;
    QString location;
    bool given = false;
    if (at < args.size() && args[at].rfind("--library", 0) == 0) {
        if (args[at] == "--library") {
            if (at + 1 >= args.size()) return library_cmd::usage("--library needs a value");
            location = QString::fromStdString(args[at + 1]);
            at += 2;
        } else if (args[at].rfind("--library=", 0) == 0) {
            location = QString::fromStdString(args[at].substr(10));
            ++at;
        } else {
            return library_cmd::usage("unknown option '" + args[at] + "'");
        }
        given = true;
    }
    if (at >= args.size()) return library_cmd::usage("no subcommand given");
    const auto app = make_app<QCoreApplication>();
    if (!given) location = kov::library::LocationFromEnvironment();
    const std::string sub = args[at];
    const std::vector<std::string> rest(args.begin() + long(at) + 1, args.end());
    if (sub == "import") return library_cmd::import(location, rest);
    if (sub == "verify") return library_cmd::verify(location, rest);
    if (sub == "trips") return library_cmd::trips(location, rest);
    if (sub == "near") return library_cmd::near(location, rest);
    if (sub == "events") return library_cmd::events(location, rest);
    if (sub == "info") return library_cmd::info(location, rest);
    if (sub == "vehicle") return library_cmd::vehicle(location, rest);
    if (sub == "review") return library_cmd::review(location, rest);
    if (sub == "history") return library_cmd::history(location, rest);
    if (sub == "audit") return library_cmd::audit(location, rest);
    if (sub == "init-roles") return library_cmd::init_roles(location, rest);
    if (sub == "schema") {
        if (!rest.empty()) return library_cmd::usage("schema takes no arguments");
        return library_cmd::schema();
    }
    return library_cmd::usage("unknown subcommand '" + sub + "'");
}

}  // namespace

namespace library_cmd {

// kLibrary is local to this source file, so the subcommands elsewhere report their usage errors
// through this function.
int usage(const std::string& message) { return usage_error(kLibrary, message); }

int info(const QString& location, const std::vector<std::string>& args) {
    if (!args.empty()) return usage("info takes no arguments");
    auto lib = open(location, kov::library::Access::Read);
    if (!lib) return kBadInput;
    std::printf("{\"library\": %s, \"backend\": \"%s\", \"schema_version\": %d, \"spatial\": %s, "
                "\"read_only\": %s}\n",
                json::string(lib->Describe().toStdString()).c_str(),
                kov::library::IsServerLocation(location) ? "postgresql" : "sqlite", lib->SchemaVersion(),
                json::string(lib->Spatial()).c_str(), lib->ReadOnly() ? "true" : "false");
    return kOk;
}

int schema() {
    std::fputs(kov::library::SchemaMarkdown().c_str(), stdout);
    return kOk;
}

std::unique_ptr<kov::library::Library> open(const QString& location, kov::library::Access access) {
    QString error;
    auto lib = kov::library::OpenLibrary(location, &error, access);
    if (!lib) std::fprintf(stderr, "kovtool library: %s\n", error.toLocal8Bit().constData());
    else if (lib->ReadOnly())
        std::fprintf(stderr, "kovtool library: %s: cannot be written here; reading it read-only\n",
                     lib->Describe().toLocal8Bit().constData());
    return lib;
}

bool parse_range(const std::vector<std::pair<std::string, std::string>>& options,
                 kov::library::TimeRange* range, std::string* error) {
    for (const auto& [name, value] : options) {
        if (name != "--from" && name != "--to") continue;
        // A trailing Z or a +hh:mm / -hh:mm offset: UTC; else the recorder's clock.
        std::string text = value;
        bool utc = false;
        int64_t offset_ms = 0;
        if (!text.empty() && (text.back() == 'Z' || text.back() == 'z')) {
            text.pop_back();
            utc = true;
        } else if (text.size() > 6 && (text[text.size() - 6] == '+' || text[text.size() - 6] == '-') &&
                   text[text.size() - 3] == ':' && text.size() != 10) {
            int h = 0, m = 0;
            if (std::sscanf(text.c_str() + text.size() - 5, "%2d:%2d", &h, &m) != 2 || h > 14 || m > 59) {
                *error = name + ": '" + value + "' has no usable UTC offset";
                return false;
            }
            offset_ms = (h * 60 + m) * 60000LL * (text[text.size() - 6] == '-' ? -1 : 1);
            text.resize(text.size() - 6);
            utc = true;
        }
        kov::library::LocalMs t = 0;
        if (!kov::library::ParseLocalText(text, &t)) {
            *error = name + ": '" + value + "' is not a time (YYYY-MM-DD hh:mm:ss or YYYY-MM-DD, "
                                            "with Z or +hh:mm for UTC)";
            return false;
        }
        t -= offset_ms;
        if (name == "--from") {
            range->from = t;
            range->from_utc = utc;
        } else {
            range->to = text.size() == 10 ? t + 86400000 - 1 : t;
            range->to_utc = utc;
        }
    }
    return true;
}

// kNoTime marks an absent time and becomes a bare null; a real time becomes a quoted string.
std::string time_json(kov::library::LocalMs t) {
    return t == kov::library::kNoTime ? "null" : json::string(kov::library::LocalText(t));
}

std::string utc_json(int64_t utc_ms) {
    return utc_ms == kov::library::kNoTime ? "null" : json::string(kov::iso_utc_text(utc_ms));
}

}  // namespace library_cmd
}  // namespace kovtool
