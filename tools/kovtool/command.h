#pragma once
// kovtool's command registry: each command file registers one command at static initialisation.
#include <string>
#include <vector>

namespace kovtool {

// Exit codes shared by every command.
enum ExitCode { kOk = 0, kBadInput = 1, kUsage = 2 };

struct Command {
    const char* name;
    const char* summary;  // one line for `kovtool --help`
    const char* usage;    // full text for `kovtool NAME --help`
    int (*run)(const std::vector<std::string>& args);  // args exclude the command name
};

std::vector<Command>& commands();

struct Registrar {
    explicit Registrar(const Command& c) { commands().push_back(c); }
};

// True when args contain --help or -h; the caller then prints its usage and returns kOk.
bool wants_help(const std::vector<std::string>& args);

// Prints "kovtool NAME: message" and the usage to stderr; returns kUsage.
int usage_error(const Command& c, const std::string& message);

// Prints "kovtool: FILE: reason" to stderr; returns kBadInput.
int input_error(const std::string& file, const std::string& reason);

}  // namespace kovtool
