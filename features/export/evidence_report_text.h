#pragma once
// The evidence report's texts in the window's language (the text table), the same texts in
// English for the pack's data files (custody.json), and the recorder's times as the report
// shows them.
#include <QString>

#include "platform/calendar_time.h"
#include "text/text_table.h"
#include "trip/driving_events.h"

namespace kov {

// Where a text goes: shown to people (the report) or kept as data (custody.json, in English).
enum class TextUse { Shown, Data };

QString TextOf(const LangText& text, TextUse use);
inline QString ShownText(const LangText& text) { return TextOf(text, TextUse::Shown); }

// "Impact", "충격": the kind of a driving event in the window's language.
QString EventKindText(EventKind kind);

// A recorder time with its milliseconds: "2026-12-18 08:30:04.000" in English; in another
// language the date as the file list writes it (the system locale's short date, widened) and
// the time on the 24-hour clock: "2026. 12. 18. 08:30:04.000".
QString ReportTimeText(const CalendarTime& t);

}  // namespace kov
