#include "tools/kovtool/command.h"
#include "platform/version.h"
#include "tools/kovtool/output.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kovtool {

// A static inside the function is built on the first call, so static initializers of other files
// may use it whatever order they run in.
std::vector<Command>& commands() {
    static std::vector<Command> all;
    return all;
}

std::vector<std::string> options_part(const std::vector<std::string>& args,
                                      std::vector<std::string>* operands) {
    const auto end = std::find(args.begin(), args.end(), "--");
    if (operands && end != args.end()) operands->insert(operands->end(), end + 1, args.end());
    return {args.begin(), end};
}

bool wants_help(const std::vector<std::string>& args) {
    const std::vector<std::string> options = options_part(args, nullptr);
    return std::any_of(options.begin(), options.end(),
                       [](const std::string& a) { return a == "--help" || a == "-h"; });
}

int usage_error(const Command& c, const std::string& message) {
    std::fprintf(stderr, "kovtool %s: %s\n\n%s\n", c.name, message.c_str(), c.usage);
    return kUsage;
}

int input_error(const std::string& file, const std::string& reason) {
    std::fprintf(stderr, "kovtool: %s: %s\n", file.c_str(), reason.c_str());
    return kBadInput;
}

}  // namespace kovtool

static void print_overview() {
    auto cmds = kovtool::commands();
    std::sort(cmds.begin(), cmds.end(),
              [](const auto& a, const auto& b) { return std::strcmp(a.name, b.name) < 0; });
    kovtool::outf("usage: kovtool COMMAND [ARGS...]\n       kovtool --version\n\ncommands:\n");
    for (const auto& c : cmds) kovtool::outf("  %-10s %s\n", c.name, c.summary);
    kovtool::outf("\n'kovtool COMMAND --help' describes one command.\n");
}

int main(int argc, char** argv) {
    kovtool::watch_output();
    if (argc < 2) {
        print_overview();
        return kovtool::kUsage;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        print_overview();
        return kovtool::finish_output(kovtool::kOk);
    }
    if (name == "--version" || name == "-v" || name == "version") {
        kovtool::outf("kovtool %s\n", kov::kProgramVersion);
        return kovtool::finish_output(kovtool::kOk);
    }
    for (const auto& c : kovtool::commands()) {
        if (name == c.name) {
            std::vector<std::string> args(argv + 2, argv + argc);
            if (kovtool::wants_help(args)) {
                kovtool::outf("%s\n", c.usage);
                return kovtool::finish_output(kovtool::kOk);
            }
            return kovtool::finish_output(c.run(args));
        }
    }
    std::fprintf(stderr, "kovtool: unknown command '%s'\n\n", name.c_str());
    print_overview();
    return kovtool::kUsage;
}
