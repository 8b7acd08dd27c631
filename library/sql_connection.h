#pragma once
// One QSqlDatabase connection to a catalogue, SQLite file or PostgreSQL server, with what the
// two dialects need to differ in. The connection belongs to the thread that opened it.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <initializer_list>

#include "library/library.h"

namespace kov::library {

enum class Dialect { Sqlite, Postgres };

// SQLite's wait for another program's write lock: an import's transaction is one record, so
// 60 s is far beyond any fair wait. KOV_LIBRARY_BUSY_TIMEOUT (seconds) sets it (tests).
int SqliteBusyTimeoutMs();

class SqlConnection {
public:
    SqlConnection() = default;
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    // Connects without changing anything: a file that is not an SQLite database, or a folder
    // that does not exist, is refused here. The SQLite file is only ever opened through SQLite:
    // closing any other descriptor of it would drop this process's locks on it.
    bool Open(const QString& location, QString* error, Access access = Access::ReadWrite);
    // Opened read-only because the file or its folder cannot be written.
    bool read_only() const { return read_only_; }

    Dialect dialect() const { return dialect_; }
    QSqlDatabase& db() { return db_; }
    const QString& describe() const { return describe_; }

    // A prepared statement with its values bound in order; false with the driver's message.
    bool Exec(QSqlQuery& q, const QString& sql, std::initializer_list<QVariant> values,
              QString* error);
    bool Exec(const QString& sql, QString* error);

    bool Begin(QString* error);  // a write transaction (SQLite takes the write lock at once)
    bool Commit(QString* error);
    void Rollback();
    // Whether the last failure was a lock, a serialization failure or a deadlock, worth
    // running the whole transaction again.
    bool last_error_transient() const { return transient_; }
    // Notes a failed statement run outside Exec (its message and whether it is transient).
    bool Fail(const QSqlError& e, QString* error);

private:
    void Close();
    bool OpenSqlite(const QString& location, Access access, QString* error);
    bool OpenSqliteAs(const QString& name, const QString& options, QString* error);

    QSqlDatabase db_;
    QString name_, describe_;
    Dialect dialect_ = Dialect::Sqlite;
    bool transient_ = false;
    bool read_only_ = false;
};

// A location is a server when it is a postgresql:// or postgres:// URI.
bool IsServerLocation(const QString& location);

}  // namespace kov::library
