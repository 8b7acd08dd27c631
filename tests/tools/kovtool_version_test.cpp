// kovtool names its version (the project's, as the package does) without a display.
#include <gtest/gtest.h>

#include "platform/version.h"
#include "tests/support/fixtures.h"

namespace kov {
namespace {

TEST(KovtoolVersion, EveryFormPrintsTheProjectsVersion) {
    for (const char* form : {"--version", "-v", "version"}) {
        const test::RunResult r = test::kovtool({form});
        EXPECT_EQ(r.exit_code, 0) << form << ": " << r.err;
        EXPECT_EQ(r.out, std::string("kovtool ") + kProgramVersion + "\n") << form;
    }
    const test::RunResult help = test::kovtool({"--help"});
    EXPECT_NE(help.out.find("kovtool --version"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace kov
