// Every table, view and column of a catalogue is described, in docs/library-schema.md and on the
// server as COMMENT ON, and nothing described is missing: a new catalogue and an upgraded one.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include <map>
#include <set>

#include "library/library_schema_doc.h"
#include "tests/library/library_downgrade.h"
#include "tests/library/library_json.h"

namespace kov::test {
namespace {

using Columns = std::map<std::string, std::set<std::string>>;  // relation -> columns

class LibrarySchemaDoc : public LibraryBackendTest {
protected:
    // The live catalogue's relations and columns, with the server's comments ("" for none).
    void Live(Columns* columns, std::map<std::string, std::string>* comments) {
        library::SqlConnection c;
        QString error;
        ASSERT_TRUE(c.Open(QString::fromStdString(location_), &error)) << error.toStdString();
        QSqlQuery q;
        if (c.dialect() == library::Dialect::Sqlite) {
            ASSERT_TRUE(c.Exec(q, QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'view')"
                                                 " AND name NOT LIKE 'sqlite_%' AND name NOT LIKE 'route_rtree_%'"),
                               {}, &error));
            std::vector<std::string> names;
            while (q.next()) names.push_back(q.value(0).toString().toStdString());
            for (const std::string& n : names) {
                ASSERT_TRUE(c.Exec(q, QStringLiteral("PRAGMA table_info(%1)").arg(QString::fromStdString(n)), {}, &error));
                while (q.next()) (*columns)[n].insert(q.value(1).toString().toStdString());
            }
            return;
        }
        ASSERT_TRUE(c.Exec(q, QStringLiteral(
                                  "SELECT cl.relname, a.attname, COALESCE(col_description(cl.oid, a.attnum), ''),"
                                  " COALESCE(obj_description(cl.oid, 'pg_class'), '')"
                                  " FROM pg_class cl JOIN pg_namespace n ON n.oid = cl.relnamespace"
                                  " JOIN pg_attribute a ON a.attrelid = cl.oid"
                                  " WHERE n.nspname = current_schema() AND cl.relkind IN ('r', 'v')"
                                  " AND a.attnum > 0 AND NOT a.attisdropped"),
                           {}, &error))
            << error.toStdString();
        while (q.next()) {
            const std::string rel = q.value(0).toString().toStdString(), col = q.value(1).toString().toStdString();
            (*columns)[rel].insert(col);
            (*comments)[rel + "." + col] = q.value(2).toString().toStdString();
            (*comments)[rel] = q.value(3).toString().toStdString();
        }
    }

    void ExpectDescribed() {
        Columns live, documented;
        std::map<std::string, std::string> comments, texts;
        Live(&live, &comments);
        const bool server = GetParam() != "sqlite", postgis = GetParam() == "postgis";
        for (const library::RelationDoc& r : library::SchemaDocs()) {
            if (r.only && (std::string(r.only) == "postgres") != server) continue;
            texts[r.name] = r.text;
            for (const library::ColumnDoc& c : r.columns) {
                if (c.postgis && !postgis) continue;
                documented[r.name].insert(c.name);
                texts[std::string(r.name) + "." + c.name] = c.text;
            }
        }
        EXPECT_EQ(live, documented);
        if (server) {
            for (const auto& [what, text] : texts) EXPECT_EQ(comments[what], text) << what;
        }
    }
};
KOV_LIBRARY_BACKENDS(LibrarySchemaDoc);

TEST_P(LibrarySchemaDoc, EveryTableViewAndColumnIsDescribed) {
    { ASSERT_TRUE(open()); }
    ExpectDescribed();
    // The same after an upgrade from an earlier catalogue.
    TempDir card;
    make_record(card, small_record(calendar_time(2026, 12, 18, 8, 0, 0)));
    ASSERT_EQ(kovtool_library({"import", card.path()}).exit_code, 0);
    downgrade_catalogue(location_, 3);
    { ASSERT_TRUE(open()); }
    ExpectDescribed();
}

TEST(LibrarySchemaDocFile, IsTheGeneratedOne) {
    const std::string file = std::string(KOV_SOURCE_DIR) + "/docs/library-schema.md";
    EXPECT_EQ(read_text_file(file), library::SchemaMarkdown())
        << "bring it up to date: kovtool library schema > docs/library-schema.md";
    const RunResult r = run_program({kovtool_path(), "library", "schema"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, library::SchemaMarkdown());
}

}  // namespace
}  // namespace kov::test
