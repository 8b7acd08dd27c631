#pragma once
// A small RFC 4180 reader for the tests: quoted fields, doubled quotes, CRLF records. Written
// apart from the exporter so that the tests read its files as another program would.
#include <string>
#include <vector>

namespace kov::test {

// False when the text is not well-formed (a stray quote, a bare LF, no CRLF at the end).
inline bool read_csv(const std::string& text, std::vector<std::vector<std::string>>* rows) {
    rows->clear();
    std::vector<std::string> row;
    std::string field;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"' && field.empty()) {
            ++i;
            while (true) {
                if (i >= text.size()) return false;
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
            if (i < text.size() && text[i] != ',' && text[i] != '\r') return false;
            continue;
        }
        if (text[i] == ',') {
            row.push_back(field);
            field.clear();
            ++i;
        } else if (text[i] == '\r') {
            if (i + 1 >= text.size() || text[i + 1] != '\n') return false;
            row.push_back(field);
            field.clear();
            rows->push_back(row);
            row.clear();
            i += 2;
        } else if (text[i] == '\n' || text[i] == '"') {
            return false;
        } else {
            field += text[i++];
        }
    }
    return row.empty() && field.empty();
}

}  // namespace kov::test
