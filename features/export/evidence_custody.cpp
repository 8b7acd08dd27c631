#include "features/export/evidence_custody.h"
#include "features/export/evidence_report_text.h"
#include "features/export/std_text.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStorageInfo>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/timex.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>

#include "platform/version.h"

namespace kov {

namespace {

QJsonValue OrNull(const std::string& s) { return s.empty() ? QJsonValue() : QJsonValue(Q(s)); }

std::string IsoUtc(const struct timespec& t) {
    char date[32], out[64];
    struct tm tm {};
    const time_t seconds = t.tv_sec;
    gmtime_r(&seconds, &tm);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &tm);
    std::snprintf(out, sizeof out, "%s.%09ldZ", date, long(t.tv_nsec));
    return out;
}

}  // namespace

bool SystemClockSynchronised(std::string* state, QString* shown) {
    struct timex tx {};
    const int result = ::adjtimex(&tx);  // modes 0: read only
    const bool synced = result >= 0 && result != TIME_ERROR && !(tx.status & STA_UNSYNC);
    auto text = [&](TextUse use) {
        if (result < 0) return TextOf(lang::REPORT_CLOCK_STATE_UNKNOWN, use);
        if (!synced) return TextOf(lang::REPORT_CLOCK_NOT_SYNCED, use);
        return TextOf(lang::REPORT_CLOCK_SYNCED, use).arg(long(tx.esterror)).arg(long(tx.maxerror));
    };
    *state = text(TextUse::Data).toStdString();
    if (shown) *shown = text(TextUse::Shown);
    return synced;
}

EvidenceCustody CustodyNow() {
    EvidenceCustody c;
    c.program = kProgramName;
    c.version = kProgramVersion;
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) == 0) c.host = host;
    if (const struct passwd* pw = ::getpwuid(::geteuid())) c.user = pw->pw_name;
    else c.user = std::to_string(::geteuid());
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    c.made_utc = IsoUtc(now);
    c.clock_synchronised = SystemClockSynchronised(&c.clock_state, &c.clock_state_shown);
    return c;
}

void VolumeOf(const std::string& path, std::string* label, std::string* uuid, std::string* mount) {
    const QStorageInfo volume(Q(path));
    label->clear();
    uuid->clear();
    mount->clear();
    if (!volume.isValid()) return;
    *mount = volume.rootPath().toStdString();
    DiskNamesOf(volume.device().toStdString(), label, uuid);
}

bool CustodyOfFile(const std::string& path, CustodyRecord* out) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    std::error_code ec;
    out->original_path = std::filesystem::absolute(path, ec).lexically_normal().string();
    if (ec) out->original_path = path;
    out->size = uint64_t(st.st_size);
    out->modified_utc = IsoUtc(st.st_mtim);
    VolumeOf(path, &out->volume_label, &out->volume_uuid, &out->volume_mount);
    return true;
}

QByteArray CustodyJson(const EvidenceCustody& c) {
    QJsonObject made;
    made[QStringLiteral("program")] = Q(c.program);
    made[QStringLiteral("version")] = Q(c.version);
    made[QStringLiteral("host")] = Q(c.host);
    made[QStringLiteral("user")] = Q(c.user);
    made[QStringLiteral("time_utc")] = Q(c.made_utc);
    made[QStringLiteral("system_clock_synchronised")] = c.clock_synchronised;
    made[QStringLiteral("system_clock")] = Q(c.clock_state);
    made[QStringLiteral("action")] = Q(c.action);
    QJsonObject options;
    for (const CustodyOption& o : c.options) options[TextOf(o.name, TextUse::Data)] = Q(o.value);
    made[QStringLiteral("options")] = options;

    QJsonArray records;
    for (const CustodyRecord& r : c.records) {
        QJsonObject o;
        o[QStringLiteral("master")] = Q(r.relative);
        o[QStringLiteral("original_path")] = Q(r.original_path);
        o[QStringLiteral("volume_label")] = OrNull(r.volume_label);
        o[QStringLiteral("volume_uuid")] = OrNull(r.volume_uuid);
        o[QStringLiteral("volume_mount")] = OrNull(r.volume_mount);
        o[QStringLiteral("size")] = double(r.size);
        o[QStringLiteral("modified_utc")] = Q(r.modified_utc);
        o[QStringLiteral("hash_algorithm")] = QStringLiteral("SHA-256");
        o[QStringLiteral("sha256")] = Q(r.sha256);
        o[QStringLiteral("library_import_utc")] = OrNull(r.imported_utc);
        o[QStringLiteral("recorder_clock")] = Q(r.clock);
        QJsonArray audit;
        for (const CustodyAuditLine& l : r.audit) {
            QJsonObject line{{QStringLiteral("at_utc"), Q(l.at_utc)},     {QStringLiteral("user"), Q(l.user)},
                             {QStringLiteral("host"), Q(l.host)},         {QStringLiteral("db_role"), OrNull(l.db_role)},
                             {QStringLiteral("action"), Q(l.action)},     {QStringLiteral("detail"), Q(l.detail)},
                             {QStringLiteral("version"), Q(l.version)}};
            line[QStringLiteral("pictures")] =
                l.from_picture < 0 ? QJsonValue() : QJsonValue(QJsonArray{double(l.from_picture), double(l.to_picture)});
            audit.append(line);
        }
        o[QStringLiteral("library_audit")] = audit;
        records.append(o);
    }
    QJsonArray files;
    for (const CustodyFile& f : c.files)
        files.append(QJsonObject{{QStringLiteral("name"), Q(f.name)},
                                 {QStringLiteral("kind"), TextOf(f.kind, TextUse::Data)},
                                 {QStringLiteral("description"), TextOf(f.description, TextUse::Data)}});
    QJsonObject root;
    root[QStringLiteral("made")] = made;
    root[QStringLiteral("library")] = OrNull(c.library);
    root[QStringLiteral("records")] = records;
    root[QStringLiteral("files")] = files;
    root[QStringLiteral("signature")] = OrNull(c.signature);
    root[QStringLiteral("time_stamp_authority")] = OrNull(c.time_stamp);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

}  // namespace kov
