/*
 * Lets the tests check kovtool's output field by field: json_lines splits the text with lines_of
 * and parses each line, and str reads one text field of an object.
 */
#pragma once
// kovtool's JSON lines as objects.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <string>
#include <vector>

#include "tests/library/library_backend.h"

namespace kov::test {

inline std::vector<QJsonObject> json_lines(const std::string& text) {
    std::vector<QJsonObject> out;
    for (const std::string& line : lines_of(text)) {
        QJsonParseError e;
        const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(line), &e);
        EXPECT_EQ(e.error, QJsonParseError::NoError) << line;
        // A line that does not parse fails the test and still adds an empty object, so counts
        // match the lines.
        out.push_back(d.object());
    }
    return out;
}

// A missing key or a value that is not a string gives an empty string.
inline std::string str(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toString().toStdString();
}

}  // namespace kov::test
