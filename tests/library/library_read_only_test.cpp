// A library that cannot be written (a read-only folder, a read-only file) is still read by the
// reading commands, which say once that they read it read-only.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/library/library_json.h"

namespace kov::test {
namespace {

// The reading commands as a user who cannot write the library: permissions do not hold for
// root, so then as nobody.
RunResult as_reader(std::vector<std::string> argv) {
    if (::geteuid() == 0)
        argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    return run_program(argv);
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(LibraryReadOnly, ReadingCommandsReadALibraryTheyCannotWrite) {
    library_app();
    if (::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "running as root without setpriv: no user that cannot write";
    struct Case {
        const char* what;
        mode_t folder, file;
    };
    for (const Case c : {Case{"read-only folder", 0555, 0644}, Case{"read-only file", 0777, 0444}}) {
        SCOPED_TRACE(c.what);
        TempDir dir, card;
        const std::string location = dir.file("library.sqlite");
        make_record(card, small_record(calendar_time(2026, 12, 18, 8, 0, 0)));
        ASSERT_EQ(::chmod(card.path().c_str(), 0755), 0);
        ASSERT_EQ(run_program({kovtool_path(), "library", "--library", location, "import", card.path()}).exit_code, 0);
        ASSERT_EQ(::chmod(location.c_str(), c.file), 0);
        ASSERT_EQ(::chmod(dir.path().c_str(), c.folder), 0);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"trips"}, {"verify"}, {"near", "0,0", "--radius", "20000000"}, {"events"}}) {
            std::vector<std::string> argv = {kovtool_path(), "library", "--library", location};
            argv.insert(argv.end(), args.begin(), args.end());
            const RunResult r = as_reader(argv);
            EXPECT_EQ(r.exit_code, 0) << args[0] << ": " << r.err;
            EXPECT_FALSE(r.out.empty()) << args[0];
            EXPECT_EQ(count_of(r.err, "read-only"), 1u) << args[0] << ": " << r.err;
        }
        // Writing is refused with the reason, and the file is as it was.
        make_record(card, small_record(calendar_time(2026, 12, 18, 9, 0, 0)));
        const RunResult w = as_reader({kovtool_path(), "library", "--library", location, "import", card.path()});
        EXPECT_EQ(w.exit_code, 1);
        EXPECT_NE(w.err.find("readonly database"), std::string::npos) << w.err;
        ::chmod(dir.path().c_str(), 0755);
        const RunResult trips = run_program({kovtool_path(), "library", "--library", location, "trips"});
        EXPECT_EQ(json_lines(trips.out).size(), 1u) << trips.err;
    }
}

}  // namespace
}  // namespace kov::test
