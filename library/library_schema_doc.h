#pragma once
// What every table, view and column of the catalogue holds, in words: the one text the
// server's COMMENT ON, docs/library-schema.md (`kovtool library schema`) and the test that
// checks both against a live catalogue are made from.
#include <QStringList>

#include <string>
#include <vector>

#include "library/sql_connection.h"

namespace kov::library {

struct ColumnDoc {
    const char* name;
    const char* text;
    bool postgis = false;  // only where the server has PostGIS
    int since = 0;         // 0: the schema version that comments everything before; else its version
};

struct RelationDoc {
    const char* name;
    bool view;
    const char* only;  // null: both backends; else "sqlite" or "postgres"
    const char* text;
    std::vector<ColumnDoc> columns;
    int since = 0;  // as ColumnDoc::since
};

const std::vector<RelationDoc>& SchemaDocs();

// The fleet's tables after `base`.
std::vector<RelationDoc> WithFleetDocs(std::vector<RelationDoc> base);

// COMMENT ON every table, view and column (PostgreSQL) that the schema step `since` adds (0:
// those before the fleet's); `postgis`: those of the PostGIS columns.
QStringList CommentStatements(bool postgis, int since = 0);

// The Markdown of docs/library-schema.md.
std::string SchemaMarkdown();

}  // namespace kov::library
