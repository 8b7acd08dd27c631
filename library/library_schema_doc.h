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
};

struct RelationDoc {
    const char* name;
    bool view;
    const char* only;  // null: both backends; else "sqlite" or "postgres"
    const char* text;
    std::vector<ColumnDoc> columns;
};

const std::vector<RelationDoc>& SchemaDocs();

// COMMENT ON every table, view and column (PostgreSQL); `postgis`: those of the PostGIS columns.
QStringList CommentStatements(bool postgis);

// The Markdown of docs/library-schema.md.
std::string SchemaMarkdown();

}  // namespace kov::library
