#include "library/fleet.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

#include "library/fleet_sql.h"
#include "platform/disk_links.h"
#include "library/library_schema.h"
#include "library/sql_connection.h"
#include "library/sql_values.h"

namespace kov::library {

using namespace sql;

Actor CurrentActor() {
    Actor a;
    if (const passwd* pw = getpwuid(geteuid())) a.os_user = pw->pw_name;
    else a.os_user = std::to_string(geteuid());
    a.host = QSysInfo::machineHostName().toStdString();
    return a;
}

bool IsReviewStatus(const std::string& s) {
    for (const char* k : kReviewStatuses)
        if (s == k) return true;
    return false;
}

std::string MountedLabelOfUuid(const std::string& uuid) {
    if (uuid.empty() || uuid.find('/') != std::string::npos) return {};
    const QFileInfo link(QStringLiteral("/dev/disk/by-uuid/") + QString::fromStdString(uuid));
    if (!link.exists()) return {};
    const QString device = link.canonicalFilePath();
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes())
        if (QFileInfo(QString::fromLocal8Bit(s.device())).canonicalFilePath() == device) return s.name().toStdString();
    return {};
}

Fleet::Fleet() : c_(std::make_unique<SqlConnection>()) {}
Fleet::~Fleet() = default;

std::unique_ptr<Fleet> Fleet::Open(const QString& location, Access access, QString* error) {
    std::unique_ptr<Fleet> f(new Fleet());
    int version = 0;
    if (!f->c_->Open(location, error, access) || !PrepareSchema(*f->c_, &version, error)) return nullptr;
    return f;
}

QString Fleet::Describe() const { return c_->describe(); }
bool Fleet::ReadOnly() const { return c_->read_only(); }

bool Fleet::DbRole(QString* role, QString* error) {
    role->clear();
    if (c_->dialect() != Dialect::Postgres) return true;
    QSqlQuery q;
    if (!c_->Exec(q, QStringLiteral("SELECT current_user"), {}, error)) return false;
    if (q.next()) *role = q.value(0).toString();
    return true;
}

bool Fleet::Cards(std::vector<CardRow>* out, QString* error) {
    // A card's source label is card:LABEL (the importer's); cards rows add its UUID and vehicle.
    QSqlQuery q;
    if (!c_->Exec(q, QStringLiteral(
                         "SELECT substr(s.label, 6), c.fs_uuid, v.name,"
                         " (SELECT COUNT(*) FROM records r WHERE r.source_id = s.id)"
                         " FROM sources s LEFT JOIN cards c ON c.source_id = s.id"
                         " LEFT JOIN vehicles v ON v.id = c.vehicle_id"
                         " WHERE s.label LIKE 'card:%' ORDER BY s.label"),
                  {}, error))
        return false;
    out->clear();
    while (q.next())
        out->push_back({Str(q.value(0)), Str(q.value(1)), Str(q.value(2)), q.value(3).toLongLong()});
    return true;
}

bool Fleet::SetVehicle(const std::string& card, const std::string& vehicle, const Actor& who,
                       CardRow* out, QString* error) {
    if (vehicle.empty()) {
        *error = QStringLiteral("a vehicle needs a name");
        return false;
    }
    SqlConnection& c = *c_;
    // A UUID mounted here names its card by label; one stored before names the card it was.
    std::string label = MountedLabelOfUuid(card), uuid;
    if (!label.empty()) uuid = card;
    QSqlQuery q;
    if (!c.Begin(error)) return false;
    auto fail = [&] { c.Rollback(); return false; };
    if (label.empty()) {
        if (!c.Exec(q, QStringLiteral("SELECT label FROM cards WHERE fs_uuid = ?"), {Text(card)}, error)) return fail();
        label = q.next() ? Str(q.value(0)) : card;
    }
    const QString source = QStringLiteral("card:") + QString::fromStdString(label);
    if (!c.Exec(q, QStringLiteral("INSERT INTO sources (label) VALUES (?) ON CONFLICT (label) DO NOTHING"), {source}, error) ||
        !c.Exec(q, QStringLiteral("INSERT INTO vehicles (name) VALUES (?) ON CONFLICT (name) DO NOTHING"),
                {Text(vehicle)}, error) ||
        !c.Exec(q, UtcSql(c, QStringLiteral(
                   "INSERT INTO cards (source_id, label, fs_uuid, vehicle_id, changed_at)"
                   " SELECT s.id, ?, ?, v.id, %NOW% FROM sources s, vehicles v WHERE s.label = ? AND v.name = ?"
                   " ON CONFLICT (source_id) DO UPDATE SET vehicle_id = excluded.vehicle_id,"
                   " fs_uuid = COALESCE(excluded.fs_uuid, cards.fs_uuid), changed_at = excluded.changed_at")),
                {Text(label), uuid.empty() ? QVariant(QMetaType::fromType<QString>()) : Text(uuid), source,
                 Text(vehicle)},
                error) ||
        !c.Exec(q, QStringLiteral("UPDATE records SET vehicle_id = (SELECT vehicle_id FROM cards c JOIN sources s"
                                  " ON s.id = c.source_id WHERE s.label = ?)"
                                  " WHERE vehicle_id IS NULL AND source_id = (SELECT id FROM sources WHERE label = ?)"),
                {source, source}, error) ||
        !AppendAudit(c, who, audit::kChangedVehicle, {}, -1, -1, "card " + label + ": " + vehicle, error) ||
        !c.Exec(q, QStringLiteral("SELECT c.fs_uuid, (SELECT COUNT(*) FROM records r WHERE r.source_id = c.source_id)"
                                  " FROM cards c JOIN sources s ON s.id = c.source_id WHERE s.label = ?"),
                {source}, error))
        return fail();
    if (q.next()) *out = {label, Str(q.value(0)), vehicle, q.value(1).toLongLong()};
    q = QSqlQuery();
    return c.Commit(error) || fail();
}

bool Fleet::RecordVehicles(std::map<int64_t, std::string>* out, QString* error) {
    QSqlQuery q;
    if (!c_->Exec(q, QStringLiteral("SELECT r.id, v.name FROM records r JOIN vehicles v ON v.id = r.vehicle_id"), {},
                  error))
        return false;
    out->clear();
    while (q.next()) (*out)[q.value(0).toLongLong()] = Str(q.value(1));
    return true;
}

std::string VehicleOfTrip(const Trip& trip, const std::map<int64_t, std::string>& record_vehicles) {
    for (int64_t id : trip.record_ids)
        if (const auto v = record_vehicles.find(id); v != record_vehicles.end()) return v->second;
    return {};
}

bool TripHasVehicle(const Trip& trip, const std::map<int64_t, std::string>& record_vehicles,
                    const std::string& vehicle) {
    for (int64_t id : trip.record_ids)
        if (const auto v = record_vehicles.find(id); v != record_vehicles.end() && v->second == vehicle) return true;
    return false;
}

namespace {

// The card's file-system UUID, where the record is read from the card its source names.
bool NoteCardUuid(SqlConnection& c, int64_t source_id, const std::string& path, QString* error) {
    const QStorageInfo volume(QString::fromStdString(path));
    if (!volume.isValid() || volume.name().isEmpty()) return true;
    const std::string label = volume.name().toStdString();
    QSqlQuery q;
    if (!c.Exec(q, QStringLiteral("SELECT label FROM sources WHERE id = ?"), {Int(source_id)}, error)) return false;
    if (!q.next() || Str(q.value(0)) != "card:" + label) return true;
    std::string by_label, uuid;
    DiskNamesOf(volume.device().toStdString(), &by_label, &uuid);
    if (uuid.empty()) return true;
    // Read first: importers of one card in parallel do not queue on its row.
    if (!c.Exec(q, QStringLiteral("SELECT fs_uuid FROM cards WHERE source_id = ?"), {Int(source_id)}, error))
        return false;
    if (!q.next())
        return c.Exec(q, UtcSql(c, QStringLiteral("INSERT INTO cards (source_id, label, fs_uuid, changed_at)"
                                                  " VALUES (?, ?, ?, %NOW%) ON CONFLICT (source_id) DO NOTHING")),
                      {Int(source_id), Text(label), Text(uuid)}, error);
    if (Str(q.value(0)) == uuid) return true;
    return c.Exec(q, QStringLiteral("UPDATE cards SET fs_uuid = ? WHERE source_id = ?"), {Text(uuid), Int(source_id)},
                  error);
}

}  // namespace

bool NoteImportedRecord(SqlConnection& c, int64_t source_id, int64_t record_id, const RecordFacts& facts,
                        QString* error) {
    static const Actor who = CurrentActor();
    QSqlQuery q;
    return NoteCardUuid(c, source_id, facts.path, error) &&
           c.Exec(q, QStringLiteral("UPDATE records SET vehicle_id = (SELECT vehicle_id FROM cards WHERE source_id = ?)"
                                    " WHERE id = ?"),
                  {Int(source_id), Int(record_id)}, error) &&
           AppendAudit(c, who, audit::kImported, facts.sha256, facts.pictures > 0 ? 0 : -1, facts.pictures - 1,
                       facts.path, error) &&
           NotifyChange(c, "record " + std::to_string(record_id), error);
}

}  // namespace kov::library
