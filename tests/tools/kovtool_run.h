#pragma once
// Runs the built kovtool as a program and keeps what it printed and its exit status.
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/engine/record_bytes.h"

namespace kov::test {

struct ToolRun {
    int status = -1;
    std::string out, err;
};

// `args` go through the shell; stderr is kept in a file of `dir`.
inline ToolRun kovtool(const test_bytes::ScratchDir& dir, const std::string& args) {
    const std::string err_path = dir.file("stderr.txt");
    const std::string cmd = std::string(KOV_BIN_DIR) + "/kovtool " + args + " 2>" + err_path;
    ToolRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::ifstream e(err_path);
    std::stringstream ss;
    ss << e.rdbuf();
    r.err = ss.str();
    return r;
}

}  // namespace kov::test
