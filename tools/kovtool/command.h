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

// "--" ends the options of every command: returns the arguments before it, and puts those
// after it into `operands` as they are (a file may be named "-x.doz").
std::vector<std::string> options_part(const std::vector<std::string>& args,
                                      std::vector<std::string>* operands);

// True when args contain --help or -h before any "--"; the caller then prints its usage and
// returns kOk.
bool wants_help(const std::vector<std::string>& args);

// Prints "kovtool NAME: message" and the usage to stderr; returns kUsage.
int usage_error(const Command& c, const std::string& message);

// Prints "kovtool: FILE: reason" to stderr; returns kBadInput.
int input_error(const std::string& file, const std::string& reason);

}  // namespace kovtool
