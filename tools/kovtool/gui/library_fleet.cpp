// kovtool library vehicle / review / audit: the fleet's review work on the catalogue.
#include <QDateTime>
#include <QTimeZone>

#include <cctype>
#include <cstdio>
#include <string>

#include "library/fleet.h"
#include "platform/content_hash.h"
#include "tools/kovtool/command.h"
#include "tools/kovtool/gui/library_command.h"
#include "tools/kovtool/json.h"

namespace kovtool::library_cmd {

namespace {

using kov::library::Fleet;

int fail(const QString& error) {
    std::fprintf(stderr, "kovtool library: %s\n", error.toLocal8Bit().constData());
    return kBadInput;
}

std::string opt_json(const std::string& s) { return s.empty() ? "null" : json::string(s); }

void print_card(const kov::library::CardRow& c) {
    std::printf("{\"card\": %s, \"fs_uuid\": %s, \"vehicle\": %s, \"records\": %lld}\n", json::string(c.label).c_str(),
                opt_json(c.fs_uuid).c_str(), opt_json(c.vehicle).c_str(), (long long)c.records);
}

bool is_sha256(const std::string& s) {
    if (s.size() != 64) return false;
    for (unsigned char ch : s)
        if (!std::isxdigit(ch)) return false;
    return true;
}

}  // namespace

std::unique_ptr<Fleet> open_fleet(const QString& location, kov::library::Access access) {
    QString error;
    auto fleet = Fleet::Open(location, access, &error);
    if (!fleet) std::fprintf(stderr, "kovtool library: %s\n", error.toLocal8Bit().constData());
    else if (fleet->ReadOnly())
        std::fprintf(stderr, "kovtool library: %s: cannot be written here; reading it read-only\n",
                     fleet->Describe().toLocal8Bit().constData());
    return fleet;
}

int vehicle(const QString& location, const std::vector<std::string>& args) {
    std::vector<std::string> rest;
    std::vector<std::pair<std::string, std::string>> options;
    const std::string err = split_args(args, {"--card", "--name"}, &rest, &options);
    if (!err.empty()) return usage(err);
    if (!rest.empty()) return usage("vehicle takes no PATH");
    std::string card, name;
    bool named = false;
    for (const auto& [k, v] : options) {
        if (k == "--card") card = v;
        if (k == "--name") {
            name = v;
            named = true;
        }
    }
    if (named && card.empty()) return usage("--name needs --card");
    if (named && name.empty()) return usage("--name needs a vehicle's name");
    auto fleet = open_fleet(location, named ? kov::library::Access::ReadWrite : kov::library::Access::Read);
    if (!fleet) return kBadInput;
    QString error;
    if (named && !fleet->MayDo(kov::library::desk::kAssignVehicle, &error)) return fail(error);
    if (named) {
        kov::library::CardRow row;
        if (!fleet->SetVehicle(card, name, kov::library::CurrentActor(), &row, &error)) return fail(error);
        print_card(row);
        return kOk;
    }
    std::vector<kov::library::CardRow> cards;
    if (!fleet->Cards(&cards, &error)) return fail(error);
    bool found = card.empty();
    for (const auto& c : cards)
        if (card.empty() || c.label == card || c.fs_uuid == card) {
            print_card(c);
            found = true;
        }
    if (!found) return fail(QStringLiteral("no card '%1' in the library").arg(QString::fromStdString(card)));
    return kOk;
}

int review(const QString& location, const std::vector<std::string>& args) {
    std::vector<std::string> rest;
    std::vector<std::pair<std::string, std::string>> options;
    const std::string err = split_args(args, {"--status", "--note"}, &rest, &options);
    if (!err.empty()) return usage(err);
    if (rest.size() != 1) return usage("review expects one EVENT_ID");
    char* end = nullptr;
    const long long id = std::strtoll(rest[0].c_str(), &end, 10);
    if (rest[0].empty() || *end != 0 || id <= 0) return usage("'" + rest[0] + "' is not an event id");
    std::string status, note;
    for (const auto& [k, v] : options) {
        if (k == "--status") status = v;
        if (k == "--note") note = v;
    }
    if (!kov::library::IsReviewStatus(status))
        return usage("--status is new, reviewed, dismissed, needs_coaching or coached");
    auto fleet = open_fleet(location, kov::library::Access::ReadWrite);
    if (!fleet) return kBadInput;
    kov::library::ReviewRow row;
    QString error;
    if (!fleet->MayDo(kov::library::desk::kReview, &error)) return fail(error);
    if (!fleet->Review(id, status, note, kov::library::CurrentActor(), &row, &error)) return fail(error);
    std::printf("{\"event\": %lld, \"change\": %lld, \"status\": %s, \"note\": %s, \"user\": %s, \"host\": %s, "
                "\"db_role\": %s, \"at_utc\": %s}\n",
                id, (long long)row.id, json::string(row.status).c_str(), json::string(row.note).c_str(),
                json::string(row.os_user).c_str(), json::string(row.host).c_str(), opt_json(row.db_role).c_str(),
                json::string(row.at_utc).c_str());
    return kOk;
}

int history(const QString& location, const std::vector<std::string>& args) {
    if (args.size() != 1) return usage("history expects one EVENT_ID");
    char* end = nullptr;
    const long long id = std::strtoll(args[0].c_str(), &end, 10);
    if (args[0].empty() || *end != 0 || id <= 0) return usage("'" + args[0] + "' is not an event id");
    auto fleet = open_fleet(location, kov::library::Access::Read);
    if (!fleet) return kBadInput;
    std::vector<kov::library::ReviewRow> rows;
    QString error;
    if (!fleet->History(id, &rows, &error)) return fail(error);
    for (const auto& r : rows)
        std::printf("{\"event\": %lld, \"change\": %lld, \"status\": %s, \"note\": %s, \"user\": %s, \"host\": %s, "
                    "\"db_role\": %s, \"at_utc\": %s}\n",
                    id, (long long)r.id, json::string(r.status).c_str(), json::string(r.note).c_str(),
                    json::string(r.os_user).c_str(), json::string(r.host).c_str(), opt_json(r.db_role).c_str(),
                    json::string(r.at_utc).c_str());
    return kOk;
}

int audit(const QString& location, const std::vector<std::string>& args) {
    std::vector<std::string> rest;
    std::vector<std::pair<std::string, std::string>> options;
    std::string err = split_args(args, {"--record", "--from", "--to", "--user"}, &rest, &options);
    if (!err.empty()) return usage(err);
    if (!rest.empty()) return usage("audit takes no PATH");
    kov::library::TimeRange range;
    if (!parse_range(options, &range, &err)) return usage(err);
    kov::library::AuditQuery query;
    // A time without Z or an offset is this machine's local time.
    auto utc_of = [](kov::library::LocalMs t, bool utc) {
        if (t == kov::library::kNoTime || utc) return t;
        const QDateTime wall = QDateTime::fromMSecsSinceEpoch(t, Qt::UTC);
        return kov::library::LocalMs(QDateTime(wall.date(), wall.time(), Qt::LocalTime).toMSecsSinceEpoch());
    };
    query.from_utc_ms = utc_of(range.from, range.from_utc);
    query.to_utc_ms = utc_of(range.to, range.to_utc);
    for (const auto& [k, v] : options) {
        if (k == "--user") query.os_user = v;
        if (k != "--record") continue;
        if (is_sha256(v)) {
            query.sha256 = v;
            for (char& ch : query.sha256) ch = char(std::tolower((unsigned char)ch));
            continue;
        }
        std::string why;
        const auto hash = kov::Sha256OfFile(v, &why);
        if (!hash) {
            std::fprintf(stderr, "kovtool library: %s\n", why.c_str());
            return kBadInput;
        }
        query.sha256 = *hash;
    }
    auto fleet = open_fleet(location, kov::library::Access::Read);
    if (!fleet) return kBadInput;
    std::vector<kov::library::AuditRow> rows;
    QString error;
    if (!fleet->AuditLines(query, &rows, &error)) return fail(error);
    for (const auto& r : rows) {
        const std::string range_json = r.from_picture < 0 ? "null"
                                                          : "[" + std::to_string(r.from_picture) + ", " +
                                                                std::to_string(r.to_picture) + "]";
        std::printf("{\"at_utc\": %s, \"user\": %s, \"host\": %s, \"db_role\": %s, \"action\": %s, \"sha256\": %s, "
                    "\"pictures\": %s, \"detail\": %s, \"version\": %s}\n",
                    json::string(r.at_utc).c_str(), json::string(r.os_user).c_str(), json::string(r.host).c_str(),
                    opt_json(r.db_role).c_str(), json::string(r.action).c_str(), opt_json(r.sha256).c_str(),
                    range_json.c_str(), json::string(r.detail).c_str(), json::string(r.program_version).c_str());
    }
    return kOk;
}

int init_roles(const QString& location, const std::vector<std::string>& args) {
    if (!args.empty()) return usage("init-roles takes no arguments");
    auto fleet = open_fleet(location, kov::library::Access::ReadWrite);
    if (!fleet) return kBadInput;
    std::vector<std::string> roles;
    QString error;
    if (!fleet->InitRoles(&roles, &error)) return fail(error);
    for (const std::string& r : roles) std::printf("{\"role\": %s}\n", json::string(r).c_str());
    return kOk;
}

bool may_import(const QString& location) {
    QString error;
    auto fleet = Fleet::Open(location, kov::library::Access::ReadWrite, &error);
    if (fleet && fleet->MayDo(kov::library::desk::kImport, &error)) return true;
    std::fprintf(stderr, "kovtool library: %s\n", error.toLocal8Bit().constData());
    return false;
}

}  // namespace kovtool::library_cmd
