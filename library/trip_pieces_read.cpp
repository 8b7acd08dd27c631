#include "library/trip_pieces_read.h"

#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <charconv>
#include <cstring>
#include <memory>

namespace kov::library {

namespace {

// Fills one piece from a row; `Row` reads a column as a number, a text or a null.
template <class Row>
void FillPiece(const Row& row, const std::map<int64_t, std::string>& labels, int64_t* source_id,
               const std::string** label, TripPiece* p) {
    p->id = row.Int(0);
    if (const int64_t s = row.Int(1); !*label || s != *source_id) {
        *source_id = s;
        const auto it = labels.find(s);
        static const std::string none;
        *label = it == labels.end() ? &none : &it->second;
    }
    p->source = **label;
    // The path's bytes where they are not UTF-8, else its text.
    p->path = row.Null(16) ? row.Text(2) : row.Bytes(16);
    p->utc_shift_ms = row.Int(17);
    p->pictures = row.Int(18);
    p->start = row.Int(3);
    p->end = row.Int(4);
    p->distance_m = row.Real(5);
    p->top_speed_kmh = row.Real(6);
    p->events = row.Int(7);
    if (!row.Null(8)) {
        p->first_fix = RoutePoint{p->start, row.Real(8), row.Real(9), 0, 0};
        p->last_fix = RoutePoint{p->end, row.Real(10), row.Real(11), 0, 0};
        p->min_lat = row.Real(12);
        p->min_lon = row.Real(13);
        p->max_lat = row.Real(14);
        p->max_lon = row.Real(15);
    }
}

struct SqliteRow {
    sqlite3_stmt* s;
    int64_t Int(int c) const { return sqlite3_column_int64(s, c); }
    double Real(int c) const { return sqlite3_column_double(s, c); }
    bool Null(int c) const { return sqlite3_column_type(s, c) == SQLITE_NULL; }
    std::string Text(int c) const {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
        return t ? std::string(t, size_t(sqlite3_column_bytes(s, c))) : std::string();
    }
    std::string Bytes(int c) const {
        const auto* b = static_cast<const char*>(sqlite3_column_blob(s, c));
        return b ? std::string(b, size_t(sqlite3_column_bytes(s, c))) : std::string();
    }
};

bool ReadSqlite(sqlite3* db, const std::string& sql, const std::vector<SqlValue>& values,
                const std::map<int64_t, std::string>& labels, std::vector<TripPiece>* out,
                std::string* error) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &raw, nullptr) != SQLITE_OK) {
        *error = sqlite3_errmsg(db);
        sqlite3_finalize(raw);
        return false;
    }
    // Finalizes the statement on each return below, failed binds included.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
    for (size_t i = 0; i < values.size(); ++i) {
        // SQLite counts parameters from 1.
        const int at = int(i) + 1;
        const int rc = std::holds_alternative<int64_t>(values[i])
                           ? sqlite3_bind_int64(raw, at, std::get<int64_t>(values[i]))
                           : sqlite3_bind_text(raw, at, std::get<std::string>(values[i]).c_str(),
                                               int(std::get<std::string>(values[i]).size()),
                                               SQLITE_TRANSIENT);
        if (rc != SQLITE_OK) {
            *error = sqlite3_errmsg(db);
            return false;
        }
    }
    int64_t source_id = 0;
    const std::string* label = nullptr;
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        out->emplace_back();
        FillPiece(SqliteRow{raw}, labels, &source_id, &label, &out->back());
    }
    // The loop stops on anything but a row, and only SQLITE_DONE means that the result was read to
    // its end.
    if (rc != SQLITE_DONE) {
        *error = sqlite3_errmsg(db);
        return false;
    }
    return true;
}

// The server answers in text; its floating-point text reads back to the same double.
struct PgRow {
    const PGresult* r;
    int row;
    const char* At(int c) const { return PQgetvalue(r, row, c); }
    int Len(int c) const { return PQgetlength(r, row, c); }
    int64_t Int(int c) const {
        int64_t v = 0;
        std::from_chars(At(c), At(c) + Len(c), v);
        return v;
    }
    double Real(int c) const {
        double v = 0;
        std::from_chars(At(c), At(c) + Len(c), v);
        return v;
    }
    bool Null(int c) const { return PQgetisnull(r, row, c); }
    std::string Text(int c) const { return std::string(At(c), size_t(Len(c))); }
    // bytea in the server's text form (hex, or the escape form Qt's driver asks for).
    std::string Bytes(int c) const {
        size_t n = 0;
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(At(c)), &n);
        if (!raw) return {};
        std::string out(reinterpret_cast<const char*>(raw), n);
        PQfreemem(raw);
        return out;
    }
};

bool ReadPostgres(PGconn* conn, const std::string& sql, const std::vector<SqlValue>& values,
                  const std::map<int64_t, std::string>& labels, std::vector<TripPiece>* out,
                  std::string* error) {
    // The server's placeholders are numbered; the statement holds `?` only as placeholders.
    std::string numbered;
    int n = 0;
    for (const char ch : sql) {
        // "a = ? AND b < ?" becomes "a = $1 AND b < $2", so the order of `values` is the order of
        // the marks.
        if (ch == '?') numbered += '$' + std::to_string(++n);
        else numbered += ch;
    }
    std::vector<std::string> texts;
    for (const SqlValue& v : values)
        texts.push_back(std::holds_alternative<int64_t>(v) ? std::to_string(std::get<int64_t>(v))
                                                          : std::get<std::string>(v));
    std::vector<const char*> params;
    // Pointers are taken only once `texts` is complete: growing the vector moves its strings and
    // would leave earlier pointers dangling.
    for (const std::string& t : texts) params.push_back(t.c_str());
    const std::unique_ptr<PGresult, void (*)(PGresult*)> res(
        PQexecParams(conn, numbered.c_str(), int(params.size()), nullptr, params.data(), nullptr,
                     nullptr, 0),
        PQclear);
    // Without a result object the reason can only come from the connection. libpq ends its
    // messages with a newline, trimmed below.
    if (!res || PQresultStatus(res.get()) != PGRES_TUPLES_OK) {
        *error = res ? PQresultErrorMessage(res.get()) : PQerrorMessage(conn);
        while (!error->empty() && (error->back() == '\n' || error->back() == ' ')) error->pop_back();
        return false;
    }
    const int rows = PQntuples(res.get());
    out->reserve(out->size() + size_t(rows));
    int64_t source_id = 0;
    const std::string* label = nullptr;
    for (int i = 0; i < rows; ++i) {
        out->emplace_back();
        FillPiece(PgRow{res.get(), i}, labels, &source_id, &label, &out->back());
    }
    return true;
}

}  // namespace

bool ReadTripPieces(const QSqlDatabase& db, Dialect dialect, const std::string& sql,
                    const std::vector<SqlValue>& values,
                    const std::map<int64_t, std::string>& labels, std::vector<TripPiece>* out,
                    std::string* error) {
    // Held in a local because the connection pointer is read from inside this QVariant.
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // PGconn is a typedef of struct pg_conn; Qt may name either.
    const char* type = handle.typeName();
    out->clear();
    // The type name is compared before the cast because data() is untyped. A null connection falls
    // through to the error at the end.
    if (dialect == Dialect::Sqlite && type && std::strcmp(type, "sqlite3*") == 0) {
        if (sqlite3* h = *static_cast<sqlite3* const*>(handle.data()))
            return ReadSqlite(h, sql, values, labels, out, error);
    } else if (dialect == Dialect::Postgres && type &&
               (std::strcmp(type, "PGconn*") == 0 || std::strcmp(type, "pg_conn*") == 0)) {
        if (PGconn* h = *static_cast<PGconn* const*>(handle.data()))
            return ReadPostgres(h, sql, values, labels, out, error);
    }
    *error = "the database driver lends no connection handle";
    return false;
}

}  // namespace kov::library
