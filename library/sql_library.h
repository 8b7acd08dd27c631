#pragma once
// The catalogue over Qt SQL: one implementation for both backends, the few places where the
// dialects differ asked of the connection.
#include <memory>

#include "library/library.h"

namespace kov::library {

std::unique_ptr<Library> OpenSqlLibrary(const QString& location, QString* error, Access access);

}  // namespace kov::library
