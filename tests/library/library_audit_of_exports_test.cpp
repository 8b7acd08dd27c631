// With a library in use, what kovtool writes from a record (a still, a print, a clip, an
// evidence pack) is in the audit log by the record's hash, and an evidence pack's custody record
// carries the record's audit lines.
#include <gtest/gtest.h>

#include <QFile>

#include <cstdlib>

#include "platform/content_hash.h"
#include "tests/library/library_json.h"

namespace kov::test {
namespace {

class LibraryAuditOfExports : public LibraryBackendTest {
protected:
    void SetUp() override {
        LibraryBackendTest::SetUp();
        if (IsSkipped()) return;
        setenv("KOV_LIBRARY", location_.c_str(), 1);
    }
    void TearDown() override { unsetenv("KOV_LIBRARY"); }
};
KOV_LIBRARY_BACKENDS(LibraryAuditOfExports);

TEST_P(LibraryAuditOfExports, ExportsAreLoggedAndTheCustodyRecordCarriesTheLog) {
    TempDir card, out;
    const std::string rec = make_record(card, small_record(calendar_time(2026, 12, 18, 8, 0, 0), 6));
    ASSERT_EQ(kovtool_library({"import", card.path()}).exit_code, 0);
    const std::string hash = Sha256OfFile(rec).value();

    const RunResult still = run_program({kovtool_path(), "still", rec, "--frame", "3", out.file("s.jpg")});
    ASSERT_EQ(still.exit_code, 0) << still.err;
    const RunResult print =
        run_program({kovtool_path(), "print", rec, "--frame", "4", "--pdf", out.file("p.pdf"), "--dpi", "100"});
    ASSERT_EQ(print.exit_code, 0) << print.err;
    const RunResult clip = run_program({kovtool_path(), "clip", "--out", out.file("c.mp4"), rec});
    ASSERT_EQ(clip.exit_code, 0) << clip.err;
    const RunResult pack = run_program({kovtool_path(), "evidence", "--out", out.file("pack"), "--no-clip", rec});
    ASSERT_EQ(pack.exit_code, 0) << pack.err;

    const auto lines = json_lines(kovtool_library({"audit", "--record", hash}).out);
    ASSERT_EQ(lines.size(), 5u);
    const char* actions[] = {"imported", "exported_still", "printed", "exported_clip", "exported_evidence"};
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(str(lines[i], "action"), actions[i]) << i;
    EXPECT_EQ(lines[1].value("pictures").toArray().at(0).toInt(), 3);
    EXPECT_NE(str(lines[1], "detail").find("s.jpg"), std::string::npos);
    EXPECT_NE(str(lines[4], "detail").find("pack"), std::string::npos);

    // The custody record: the lines before the pack.
    QFile custody(QString::fromStdString(out.file("pack/custody.json")));
    ASSERT_TRUE(custody.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(custody.readAll()).object();
    const QJsonArray audit = root.value("records").toArray().at(0).toObject().value("library_audit").toArray();
    ASSERT_EQ(audit.size(), 4);
    for (int i = 0; i < audit.size(); ++i) {
        EXPECT_EQ(audit.at(i).toObject().value("action").toString().toStdString(), actions[i]) << i;
        EXPECT_EQ(audit.at(i).toObject().value("at_utc").toString().toStdString(), str(lines[size_t(i)], "at_utc"));
    }
}

}  // namespace
}  // namespace kov::test
