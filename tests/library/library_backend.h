#pragma once
// The library tests run once per backend: an SQLite file in a temporary folder, and a fresh
// schema on the PostgreSQL server named by KOV_TEST_PG_URI (skipped when it is not set).
#include <QCoreApplication>
#include <QString>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "library/library.h"
#include "library/sql_connection.h"
#include "tests/support/fixtures.h"

namespace kov::test {

inline QCoreApplication* library_app() {
    if (QCoreApplication::instance()) return QCoreApplication::instance();
    static int argc = 1;
    static char name[] = "test_library";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return &app;
}

inline std::string pg_base_uri() {
    const char* uri = std::getenv("KOV_TEST_PG_URI");
    return uri && *uri ? uri : "";
}

class LibraryBackendTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        library_app();
        if (GetParam() == "sqlite") {
            location_ = dir_.file("library.sqlite");
            return;
        }
        std::string base = pg_base_uri();
        if (base.empty()) GTEST_SKIP() << "KOV_TEST_PG_URI is not set: no PostgreSQL server";
        if (GetParam() == "postgis") {
            base = postgis_uri(base);
            if (base.empty()) GTEST_SKIP() << "the PostgreSQL server has no PostGIS";
        }
        // A schema of its own per test; the server's search path points the library at it
        // (and at public, where PostGIS is).
        const std::string schema =
            "t_" + QUuid::createUuid().toString(QUuid::Id128).toStdString();
        library::SqlConnection admin;
        QString error;
        ASSERT_TRUE(admin.Open(QString::fromStdString(base), &error)) << error.toStdString();
        ASSERT_TRUE(admin.Exec(QString::fromStdString("CREATE SCHEMA " + schema), &error))
            << error.toStdString();
        location_ = base + (base.find('?') == std::string::npos ? "?" : "&") +
                    "options=-csearch_path%3D" + schema + ",public";
    }

    // The server's database kov_postgis, with the extension made in it once; empty when the
    // server has no PostGIS.
    static std::string postgis_uri(const std::string& base) {
        const size_t slash = base.find('/', base.find("://") + 3), query = base.find('?');
        const std::string uri = base.substr(0, slash) + "/kov_postgis" +
                                (query == std::string::npos ? "" : base.substr(query));
        library::SqlConnection admin;
        QString error;
        if (!admin.Open(QString::fromStdString(base), &error)) return {};
        QSqlQuery q;
        if (!admin.Exec(q, QStringLiteral("SELECT 1 FROM pg_available_extensions WHERE name = 'postgis'"), {}, &error) ||
            !q.next())
            return {};
        // Tests running side by side may both make it: the one that loses finds it made.
        for (int attempt = 0; attempt < 100; ++attempt) {
            library::SqlConnection db;
            if (!db.Open(QString::fromStdString(uri), &error)) {
                admin.Exec(QStringLiteral("CREATE DATABASE kov_postgis"), &error);
            } else {
                db.Exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS postgis SCHEMA public"), &error);
                QSqlQuery there;
                if (db.Exec(there, QStringLiteral("SELECT 1 FROM pg_extension WHERE extname = 'postgis'"), {}, &error) &&
                    there.next())
                    return uri;
            }
            QThread::msleep(50);
        }
        return {};
    }

    std::unique_ptr<library::Library> open() {
        QString error;
        auto lib = library::OpenLibrary(QString::fromStdString(location_), &error);
        EXPECT_TRUE(lib) << error.toStdString();
        return lib;
    }

    // kovtool library --library LOCATION ARGS... (no shell between).
    RunResult kovtool_library(std::vector<std::string> args) {
        std::vector<std::string> argv = {kovtool_path(), "library", "--library", location_};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_program(argv);
    }

    TempDir dir_;
    std::string location_;
};

inline std::string backend_name(const ::testing::TestParamInfo<std::string>& info) {
    return info.param;
}

// postgres: the server without PostGIS in its database; postgis: with it.
#define KOV_LIBRARY_BACKENDS(suite)                                                          \
    INSTANTIATE_TEST_SUITE_P(Backends, suite, ::testing::Values("sqlite", "postgres", "postgis"), \
                             kov::test::backend_name)

// Lines of kovtool's output.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// A small record: fps 5, `seconds` long, starting at `start`.
inline SynthOptions small_record(const CalendarTime& start, int seconds = 6) {
    SynthOptions o;
    o.seconds = seconds;
    o.fps = 5;
    o.audio = false;
    o.start = start;
    return o;
}

}  // namespace kov::test
