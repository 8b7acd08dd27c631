#pragma once
// A record written into the catalogue inside the caller's transaction: its row, its route (with
// PostGIS also as geometry) and its events; and many rows a statement.
#include <QSqlQuery>
#include <QString>

#include <algorithm>
#include <string>
#include <vector>

#include "library/library.h"
#include "library/sql_connection.h"

namespace kov::library {

// Known (and nothing written) when a record with the hash is there already.
bool InsertRecord(SqlConnection& c, bool postgis, const std::string& source, const RecordFacts& f,
                  const std::string& archive_path, AddStatus* status, QString* error);

// Many rows per statement: a round trip per point would dominate on a server.
template <class Row, class Bind>
bool InsertRows(SqlConnection& c, const QString& head, const QString& one_row, const std::vector<Row>& rows,
                Bind bind, QString* error) {
    constexpr size_t kBatch = 200;
    for (size_t at = 0; at < rows.size(); at += kBatch) {
        const size_t n = std::min(kBatch, rows.size() - at);
        QString sql = head;
        for (size_t i = 0; i < n; ++i) sql += (i ? QStringLiteral(", ") : QString()) + one_row;
        QSqlQuery q(c.db());
        if (!q.prepare(sql)) return c.Fail(q.lastError(), error);
        for (size_t i = 0; i < n; ++i) bind(q, rows[at + i]);
        if (!q.exec()) return c.Fail(q.lastError(), error);
    }
    return true;
}

}  // namespace kov::library
