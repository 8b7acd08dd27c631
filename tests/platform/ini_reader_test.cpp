/*
 * Writes small INI files into a temporary folder and looks values up by section and key, comparing
 * each result with the expected text. The cases cover the matching rules, the encodings a file may
 * come in, and the cutting of long values to a capacity. Lookups go through a UTF-8 form and a
 * UTF-16 form of the same function; the latter is used where a value holds half a surrogate pair,
 * which valid UTF-8 cannot carry.
 */
#include "platform/ini_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/fixtures.h"

namespace kov {
namespace {

// Writes each UTF-16 unit low byte first, after the mark FF FE. A character beyond U+FFFF is
// already two units in the string, so it needs no special handling.
std::string utf16le_with_bom(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

std::string utf16be_with_bom(const std::u16string& text) {
    std::string bytes = "\xFE\xFF";
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c >> 8));
        bytes.push_back(static_cast<char>(c & 0xFF));
    }
    return bytes;
}

// The sample mixes line endings, puts blanks around names and values, and has a second [English]
// section, so that one file serves the whole table of cases below.
const char* const kSample =
    "; language file\r\n"
    "[English]\r\n"
    "MESSAGE_TITLE=KOV Manager\r\n"
    "KM/H = km/h \r\n"
    "EMPTY=\r\n"
    "QUOTED=\"  spaced  \"\r\n"
    "NOEQUALS\r\n"
    "[ Korean ]\n"
    "message_title=\xEC\xBC\x80\xEC\x9D\xB4\xEC\x98\xA4\xEB\xB8\x8C\n"
    "[English]\n"
    "LATER=not read\n";

struct Case {
    const char* name;
    const char* section;
    const char* key;
    const char* expected;
};

TEST(IniReader, LooksUpByTheReaderRules) {
    test::TempDir dir;
    const std::string path = dir.file("kov_lang.ini");
    test::write_text_file(path, kSample);
    // The default "dflt" tells two outcomes apart: an empty result means the key was found without
    // a value, while "dflt" means that nothing matched. NOEQUALS therefore counts as a key that is
    // present.
    const Case cases[] = {
        {"plain value", "English", "MESSAGE_TITLE", "KOV Manager"},
        {"keys ignore case", "english", "Message_Title", "KOV Manager"},
        {"slash in a key, blanks trimmed", "English", "KM/H", "km/h"},
        {"empty value", "English", "EMPTY", ""},
        {"quotes dropped, inner blanks kept", "English", "QUOTED", "  spaced  "},
        {"line without equals", "English", "NOEQUALS", ""},
        {"blanks in brackets, other section", "KOREAN", "MESSAGE_TITLE",
         "\xEC\xBC\x80\xEC\x9D\xB4\xEC\x98\xA4\xEB\xB8\x8C"},
        {"missing key", "English", "NOPE", "dflt"},
        {"missing section", "Japanese", "MESSAGE_TITLE", "dflt"},
        {"second section of a name is not read", "English", "LATER", "dflt"},
        {"empty key", "English", "", "dflt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read_private_profile_string(path, c.section, c.key, "dflt"), c.expected) << c.name;
    }
    EXPECT_EQ(read_private_profile_string(dir.file("absent.ini"), "English", "MESSAGE_TITLE", "dflt"),
              "dflt");
    EXPECT_EQ(read_private_profile_string(dir.path(), "English", "MESSAGE_TITLE", "dflt"), "dflt")
        << "a folder is not a file";
}

TEST(IniReader, ReadsUtf16AndUtf8WithByteOrderMarks) {
    test::TempDir dir;
    // Two Korean letters, a blank and an emoji: the emoji is a surrogate pair in UTF-16 and four
    // bytes in UTF-8, so decoding has to join the pair in either byte order.
    const std::u16string text = u"[Korean]\r\nOK=\uD655\uC778 \U0001F600\r\n";
    const std::string expected = "\xED\x99\x95\xEC\x9D\xB8 \xF0\x9F\x98\x80";
    test::write_text_file(dir.file("le.ini"), utf16le_with_bom(text));
    test::write_text_file(dir.file("be.ini"), utf16be_with_bom(text));
    test::write_text_file(dir.file("u8.ini"), "\xEF\xBB\xBF[Korean]\nOK=" + expected + "\n");
    for (const char* name : {"le.ini", "be.ini", "u8.ini"}) {
        EXPECT_EQ(read_private_profile_string(dir.file(name), "Korean", "OK", ""), expected) << name;
    }
    // Bytes that are not UTF-8 are read one by one as Latin-1 rather than lost.
    test::write_text_file(dir.file("latin1.ini"), "[German]\nK=Gr\xFC\xDF" "e\n");
    EXPECT_EQ(read_private_profile_string(dir.file("latin1.ini"), "German", "K", ""),
              "Gr\xC3\xBC\xC3\x9F" "e");
}

TEST(IniReader, CutsValuesAndDefaultsToCapacity) {
    test::TempDir dir;
    const std::string path = dir.file("long.ini");
    // The default capacity leaves room for 260 UTF-16 units. LONG has 300 and is cut to 260. EMOJI
    // has 259 letters and a pair, 261 units in all, so the cut falls inside the pair.
    test::write_text_file(path, "[English]\nLONG=" + std::string(300, 'x') + "\n"
                                "EMOJI=" + std::string(259, 'y') + "\xF0\x9F\x98\x80\n");
    EXPECT_EQ(read_private_profile_string(path, "English", "LONG", ""), std::string(260, 'x'));
    // The pair at 260/261 would be split: the half is dropped.
    EXPECT_EQ(read_private_profile_string(path, "English", "EMOJI", ""), std::string(259, 'y'));
    // A default is cut by the same limit as a value read from the file: 270 units become 260.
    EXPECT_EQ(read_private_profile_string(path, "English", "NONE", std::string(270, 'd')),
              std::string(260, 'd'));
    // The capacity counts a terminator, so 11 leaves 10 characters.
    EXPECT_EQ(read_private_profile_string(path, "English", "LONG", "", 11), std::string(10, 'x'));
    // A lone high surrogate that the file itself ends a value with is no cut pair: it stays.
    const std::string lone = dir.file("lone.ini");
    test::write_text_file(lone, utf16le_with_bom(u"[English]\r\nTITLE=ab\xD83D\r\n"));
    EXPECT_EQ(read_private_profile_string(lone, u"English", u"TITLE", u""), u"ab\xD83D");
    // Capacity 3 leaves two units, so here the lone surrogate, as the third, is cut off like any
    // other unit.
    EXPECT_EQ(read_private_profile_string(lone, u"English", u"TITLE", u"", 3), u"ab");
}

}  // namespace
}  // namespace kov
