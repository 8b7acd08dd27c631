// The evidence report speaks the language the programs take from LANG: in Korean its texts,
// headings, tables and chart legend are the text table's Korean, its recorder times are in the
// file list's date format and its Hangul is drawn with an embedded font; in English it is as
// it always was. custody.json keeps its English in both.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/content_hash.h"
#include "tests/export/two_records_fixture.h"
#include "tests/support/fixtures.h"
#include "trip/bookmarks.h"

namespace kov {
namespace {

struct Pack {
    std::string report;   // pdftotext of report.pdf
    std::string fonts;    // pdffonts of report.pdf
    QJsonObject custody;
};

// The text with every run of blanks and line ends as one blank: wrapped lines read whole.
std::string one_line(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\f' || c == '\t';
        if (!blank) out += c;
        else if (!out.empty() && out.back() != ' ') out += ' ';
    }
    return out;
}

bool has_hangul(const std::string& utf8) {
    const QString s = QString::fromStdString(utf8);
    for (const QChar c : s)
        if (c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3) return true;
    return false;
}

class EvidenceReportLanguage : public test::TwoRecordsTest {
protected:
    void SetUp() override {
        test::TwoRecordsTest::SetUp();
        std::string error;
        ASSERT_TRUE(BookmarkStore().Save(*Sha256OfFile(second_), {{25, "kerb, left side"}}, &error)) << error;
    }
    // kovtool evidence as started from a shell whose LANG is `lang`.
    Pack Make(const std::string& lang, const std::string& name) {
        const std::string out = dir_.file(name);
        const test::RunResult r = test::run_program(
            {"/usr/bin/env", "-u", "LC_ALL", "-u", "LC_MESSAGES", "-u", "LC_TIME", "-u", "LC_NUMERIC",
             "-u", "LANGUAGE", "LANG=" + lang, test::kovtool_path(), "evidence", "--out", out, first_,
             second_});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        Pack p;
        p.report = one_line(test::run_program({"/usr/bin/pdftotext", out + "/report.pdf", "-"}).out);
        p.fonts = test::run_program({"/usr/bin/pdffonts", out + "/report.pdf"}).out;
        p.custody = QJsonDocument::fromJson(QByteArray::fromStdString(test::read_text_file(out + "/custody.json")))
                        .object();
        return p;
    }
};

// What custody.json says whatever the language.
void ExpectEnglishCustody(const QJsonObject& custody) {
    const QJsonObject made = custody["made"].toObject();
    EXPECT_EQ(made["options"].toObject()["range"].toString(), "the whole records");
    EXPECT_EQ(made["options"].toObject()["map tiles"].toString(), "none (a plain grid)");
    EXPECT_TRUE(made["system_clock"].toString().contains("synchronised (adjtimex"));
    bool clip_named = false;
    for (const QJsonValue& f : custody["files"].toArray())
        if (f.toObject()["name"] == "clip.mp4")
            clip_named = f.toObject()["kind"] == "processed working copy" &&
                         f.toObject()["description"].toString().startsWith("re-encoded H.264");
    EXPECT_TRUE(clip_named);
    EXPECT_TRUE(custody["records"].toArray()[0].toObject()["recorder_clock"].toString().startsWith(
        "UTC+09:00, drift +37.0 s (from"));
}

TEST_F(EvidenceReportLanguage, KoreanWhenTheWindowIsKoreanEnglishOtherwise) {
    const Pack ko = Make("ko_KR.UTF-8", "pack_ko");
    for (const char* want :
         {"증거 보고서", "녹화 파일 (원본: records/ 폴더에 바이트 단위로 그대로 복사)",
          "녹화기 시간: 2026. 12. 18. 08:30:00.000 ~ 2026. 12. 18. 08:30:23.900",
          "UTC: 2026-12-17T23:29:23.000Z ~", "first.doz의 시계: UTC+09:00, 시계 오차 +37.0 s",
          "주행 거리:", "최고 속도:", "GPS 튐으로 보고 제외했습니다", "이벤트 (", "책갈피 (1개)",
          "측정값: 이벤트 정점에서", "증거 자료의 파일", "SHA256SUMS에는 전자 서명이 없습니다.",
          "신뢰할 수 있는 시점 확인이 없습니다.", "주행 경로", "수집 경위", "records/second.doz (원본)",
          "시스템 시계", "녹화 파일 전체", "가공 작업본", "파생 데이터", "이벤트 1: 충격", "책갈피 B1",
          "녹화기 시간 2026. 12. 18. 08:30:04.000", "녹화 파일 first.doz, 프레임 40 (사진: 정점의 프레임 40)",
          "정점(y축): 측정값", "메모: kerb, left side", "x (좌우)", "z (상하)"})
        EXPECT_NE(ko.report.find(want), std::string::npos) << want << "\n" << ko.report;
    // Nothing of the English report is left (the record names and the note are the user's own).
    for (const char* english :
         {"Evidence report", "Recorder time", "Distance:", "Events (", "Acquisition", "(master)",
          "processed working copy", "not signed", "lateral", "Files of the pack", "picture"})
        EXPECT_EQ(ko.report.find(english), std::string::npos) << english << "\n" << ko.report;
    // The Hangul comes from an embedded font that has it.
    EXPECT_NE(ko.fonts.find("NanumGothic "), std::string::npos) << ko.fonts;
    ExpectEnglishCustody(ko.custody);

    const Pack en = Make("C.UTF-8", "pack_en");
    EXPECT_FALSE(has_hangul(en.report)) << en.report;
    for (const char* want :
         {"Evidence report", "Records (masters: byte-for-byte copies in records/)",
          "Recorder time: 2026-12-18 08:30:00.000 to 2026-12-18 08:30:23.900",
          "Clock of first.doz: UTC+09:00, drift +37.0 s (from", "Event 1: Impact", "Bookmark B1",
          "Record first.doz, picture 40 (shown: picture 40, at the peak)", "records/second.doz (master)",
          "processed working copy", "the whole records", "x (lateral)", "SHA256SUMS is not signed. The pack "
          "has no trusted time stamp. VERIFY.txt says how"})
        EXPECT_NE(en.report.find(want), std::string::npos) << want << "\n" << en.report;
    ExpectEnglishCustody(en.custody);
}

}  // namespace
}  // namespace kov
