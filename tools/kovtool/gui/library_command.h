#pragma once
// The subcommands of `kovtool library`, each given the opened location and its own arguments.
#include <QString>

#include <string>
#include <vector>

#include "library/fleet.h"
#include "library/library.h"

namespace kovtool::library_cmd {

int import(const QString& location, const std::vector<std::string>& args);
int verify(const QString& location, const std::vector<std::string>& args);
int trips(const QString& location, const std::vector<std::string>& args);
int near(const QString& location, const std::vector<std::string>& args);
int events(const QString& location, const std::vector<std::string>& args);
int info(const QString& location, const std::vector<std::string>& args);
int vehicle(const QString& location, const std::vector<std::string>& args);
int review(const QString& location, const std::vector<std::string>& args);
int history(const QString& location, const std::vector<std::string>& args);
int audit(const QString& location, const std::vector<std::string>& args);
int init_roles(const QString& location, const std::vector<std::string>& args);
// Whether the library opens and this desk's role may import into it; else says why.
bool may_import(const QString& location);
int schema();

// Prints the usage error of `kovtool library`; returns kUsage.
int usage(const std::string& message);
// Opens the library or prints why not (null then). For reading, a library this process cannot
// write is opened read-only, said once on stderr.
std::unique_ptr<kov::library::Library> open(const QString& location,
                                            kov::library::Access access = kov::library::Access::ReadWrite);
std::unique_ptr<kov::library::Fleet> open_fleet(const QString& location, kov::library::Access access);
// --from / --to values: "YYYY-MM-DD hh:mm:ss" or a date (a day's start, for --to its end), in
// the recorder's clock, or UTC with a trailing Z or an offset.
bool parse_range(const std::vector<std::pair<std::string, std::string>>& options,
                 kov::library::TimeRange* range, std::string* error);
// A local time as JSON: "YYYY-MM-DD hh:mm:ss" or null.
std::string time_json(kov::library::LocalMs t);
// A UTC time as JSON: "YYYY-MM-DDThh:mm:ss.mmmZ" or null.
std::string utc_json(int64_t utc_ms);

}  // namespace kovtool::library_cmd
