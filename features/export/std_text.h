#pragma once
// Text of the engine's std::string in Qt's strings (UTF-8 both ways).
#include <QString>

#include <string>

namespace kov {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace kov
