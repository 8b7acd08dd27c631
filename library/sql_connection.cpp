#include "library/sql_connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <unistd.h>

#include <atomic>

#include "library/library.h"

namespace kov::library {

namespace {

// Qt keeps connections in one list for the whole process, and adding a name twice replaces the
// first. The counter is atomic because connections may be opened on several threads.
std::atomic<int> g_connection_counter{0};

constexpr int kSqliteBusy = 5, kSqliteLocked = 6, kSqliteNotADatabase = 26;

// Whether this process may write the library file, asked without opening it.
bool Writable(const QString& location) {
    const QByteArray file = QFile::encodeName(location);
    if (::access(file.constData(), W_OK) != 0) return false;
    if (::access(QFile::encodeName(QFileInfo(location).absolutePath()).constData(), W_OK) == 0)
        return true;
    // A folder that cannot be written still serves when the WAL's two files are there.
    return ::access((file + "-wal").constData(), W_OK) == 0 &&
           ::access((file + "-shm").constData(), W_OK) == 0;
}

QString SqliteUri(const QString& path, const char* query) {
    return QStringLiteral("file:") +
           QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/")) +
           u'?' + QLatin1String(query);
}

// libpq's URI in Qt's fields: host (a folder for a Unix socket), port, database, user and
// password; every other query item is handed on as a connection option.
bool ApplyServerUri(const QString& location, QSqlDatabase& db, QString* error) {
    const QUrl url(location, QUrl::StrictMode);
    if (!url.isValid()) {
        *error = QStringLiteral("%1: not a usable postgresql:// address").arg(RedactLocation(location));
        return false;
    }
    QString host = url.host();
    int port = url.port(-1);
    QStringList options;
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (key == QLatin1String("host")) host = value;
        else if (key == QLatin1String("port")) port = value.toInt();
        else if (key == QLatin1String("user")) db.setUserName(value);
        else if (key == QLatin1String("password")) db.setPassword(value);
        else if (key == QLatin1String("dbname")) db.setDatabaseName(value);
        else {
            // Handed to libpq as key=value text: nothing in them may start another option.
            static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_.:/=+,@-]*$"));
            if (!plain.match(key).hasMatch() || !plain.match(value).hasMatch()) {
                *error = QStringLiteral("%1: the option '%2' holds characters libpq's options "
                                        "cannot take here").arg(RedactLocation(location), key);
                return false;
            }
            options << key + u'=' + value;
        }
    }
    if (!host.isEmpty()) db.setHostName(host);
    // Stays -1 when no port is given, and becomes 0 when the query's port is not a number; in both
    // cases the driver's default applies.
    if (port > 0) db.setPort(port);
    const QString path = url.path(QUrl::FullyDecoded);
    // The path "/trips" loses its slash. A bare "/" names no database and leaves a dbname option
    // in force.
    if (path.size() > 1) db.setDatabaseName(path.mid(1));
    if (!url.userName().isEmpty()) db.setUserName(url.userName(QUrl::FullyDecoded));
    if (!url.password().isEmpty()) db.setPassword(url.password(QUrl::FullyDecoded));
    // Qt separates options by semicolons, one reason the check above refuses them inside a value.
    db.setConnectOptions(options.join(u';'));
    return true;
}

}  // namespace

int SqliteBusyTimeoutMs() {
    const int seconds = qEnvironmentVariableIntValue("KOV_LIBRARY_BUSY_TIMEOUT");
    return seconds > 0 ? seconds * 1000 : 60000;
}

bool IsServerLocation(const QString& location) {
    return location.startsWith(QLatin1String("postgresql://")) ||
           location.startsWith(QLatin1String("postgres://"));
}

SqlConnection::~SqlConnection() { Close(); }

bool SqlConnection::Open(const QString& location, QString* error, Access access) {
    describe_ = RedactLocation(location);
    name_ = QStringLiteral("kov_library_%1").arg(g_connection_counter.fetch_add(1));
    if (IsServerLocation(location)) {
        dialect_ = Dialect::Postgres;
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
            *error = describe_ + QStringLiteral(": the PostgreSQL driver of Qt (QPSQL) is not installed");
            return false;
        }
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
        if (!ApplyServerUri(location, db_, error)) return false;
        if (!db_.open()) {
            const QSqlError e = db_.lastError();
            const QString why = e.databaseText().trimmed().isEmpty() ? e.driverText()
                                                                     : e.databaseText().trimmed();
            *error = describe_ + QStringLiteral(": the server refused: ") + why;
            return false;
        }
        return true;
    }

    return OpenSqlite(location, access, error);
}

bool SqlConnection::OpenSqlite(const QString& location, Access access, QString* error) {
    dialect_ = Dialect::Sqlite;
    const QFileInfo info(location);
    if (info.isDir()) {
        *error = describe_ + QStringLiteral(": is a folder, not a library file");
        return false;
    }
    if (!info.absoluteDir().exists()) {
        *error = describe_ + QStringLiteral(": no such folder: ") + info.absolutePath();
        return false;
    }
    const QString busy = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(SqliteBusyTimeoutMs());
    if (access == Access::ReadWrite || !info.exists() || Writable(location))
        return OpenSqliteAs(location, busy, error);
    read_only_ = true;
    // Read-only; where even the WAL's shared memory cannot be made (a read-only folder), as
    // a file nobody changes.
    const QString ro_options = busy + QStringLiteral(";QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI");
    QString why;
    if (OpenSqliteAs(SqliteUri(location, "mode=ro"), ro_options, &why)) return true;
    Close();
    if (OpenSqliteAs(SqliteUri(location, "immutable=1"), ro_options, error)) return true;
    if (error->isEmpty()) *error = why;
    return false;
}

void SqlConnection::Close() {
    if (name_.isEmpty()) return;
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

bool SqlConnection::OpenSqliteAs(const QString& name, const QString& options, QString* error) {
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    db_.setDatabaseName(name);
    db_.setConnectOptions(options);
    if (!db_.open()) {
        *error = describe_ + QStringLiteral(": cannot be opened: ") + db_.lastError().text();
        return false;
    }
    QSqlQuery q(db_);
    // Reads the header through SQLite itself (nothing is written): somebody's file that is
    // not a database is refused untouched.
    if (!q.exec(QStringLiteral("PRAGMA schema_version"))) {
        const QSqlError e = q.lastError();
        if ((e.nativeErrorCode().toInt() & 0xff) == kSqliteNotADatabase) {
            *error = describe_ + QStringLiteral(": is not a library (not an SQLite database)");
            return false;
        }
        return Fail(e, error);
    }
    // Every connection alike. FULL: in WAL mode each commit reaches the disk before an import
    // reports the record (a card may be wiped once offloaded). This connection's page cache and
    // a mapped file: trips and places read many rows. None of these changes the file.
    q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    q.exec(QStringLiteral("PRAGMA cache_size=-65536"));
    q.exec(QStringLiteral("PRAGMA mmap_size=268435456"));
    return true;
}

bool SqlConnection::Fail(const QSqlError& e, QString* error) {
    const QString code = e.nativeErrorCode();
    if (dialect_ == Dialect::Postgres) {
        transient_ = code == QLatin1String("40001") || code == QLatin1String("40P01");
    } else if ((code.toInt() & 0xff) == kSqliteBusy) {
        // SQLite's busy handler has waited already: running it again would only wait again.
        transient_ = false;
        if (error)
            *error = describe_ + QStringLiteral(": the library is busy: another program is "
                                                "writing it (%1)").arg(e.databaseText().trimmed());
        return false;
    } else {
        transient_ = (code.toInt() & 0xff) == kSqliteLocked;
    }
    if (error) *error = describe_ + QStringLiteral(": ") + e.text().trimmed();
    return false;
}

// `q` is replaced by a new query on this connection, so whatever result it held is dropped. The
// values must match the question marks in number and order.
bool SqlConnection::Exec(QSqlQuery& q, const QString& sql, std::initializer_list<QVariant> values,
                         QString* error) {
    transient_ = false;
    q = QSqlQuery(db_);
    // Has to be set before the statement runs; it spares the driver from keeping rows already
    // read, and callers can step forward only.
    q.setForwardOnly(true);
    if (!q.prepare(sql)) return Fail(q.lastError(), error);
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) return Fail(q.lastError(), error);
    return true;
}

bool SqlConnection::Exec(const QString& sql, QString* error) {
    transient_ = false;
    QSqlQuery q(db_);
    if (!q.exec(sql)) return Fail(q.lastError(), error);
    return true;
}

bool SqlConnection::Begin(QString* error) {
    // Taking SQLite's write lock at the start puts the wait for other writers here, and not
    // halfway through, where a transaction that has begun by reading may be unable to go on to
    // write.
    return Exec(dialect_ == Dialect::Sqlite ? QStringLiteral("BEGIN IMMEDIATE")
                                            : QStringLiteral("BEGIN"),
                error);
}

bool SqlConnection::Commit(QString* error) {
    if (Exec(QStringLiteral("COMMIT"), error)) return true;
    // SQLite can leave the transaction open after a failed COMMIT, so it is ended here. The flag
    // handed to the caller is the one COMMIT left.
    const bool transient = transient_;
    Rollback();
    transient_ = transient;
    return false;
}

// Does not go through Exec, which would clear the transient flag of the failure that led here. Its
// own result is ignored.
void SqlConnection::Rollback() {
    QSqlQuery q(db_);
    q.exec(QStringLiteral("ROLLBACK"));
}

}  // namespace kov::library
