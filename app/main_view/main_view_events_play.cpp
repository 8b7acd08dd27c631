// An event played inside its trip: the trip's records as the play list (as the TRIPS view plays
// a trip), started at the picture 5 s before the event.
#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include "app/main_view/main_view_events.h"
#include "app/main_view/view_host.h"
#include "library/trips.h"
#include "text/text_table.h"

namespace kov {

CMainViewEvents::Start CMainViewEvents::StartBefore(const library::FleetEvent& e,
                                                    const std::vector<library::TripPiece>& pieces, size_t own,
                                                    int64_t lead_ms) {
    // The record's own picture rate back from the event's first picture.
    const double rate = e.record_seconds > 0 ? double(e.record_pictures) / double(e.record_seconds) : 30.0;
    const int64_t lead = std::llround(rate * double(lead_ms) / 1000.0);
    const int64_t at = e.hit.event.picture_index;
    if (at >= lead) return {own, at - lead};
    if (own == 0 || own >= pieces.size()) return {own, 0};
    // Before the record's start: the picture of the record before at that moment, where the
    // record before holds it (a gap between the records leaves the own record's start).
    const library::TripPiece& before = pieces[own - 1];
    const int64_t moment = e.hit.event.time - lead_ms;
    if (moment >= before.end || before.pictures <= 0 || before.end <= before.start) return {own, 0};
    const int64_t picture = std::max<int64_t>(0, moment - before.start) * before.pictures / (before.end - before.start);
    return {own - 1, std::clamp<int64_t>(picture, 0, before.pictures - 1)};
}

void CMainViewEvents::PlayEvent(int row) {
    if (row < 0 || size_t(row) >= m_events.size()) return;
    const library::FleetEvent& e = m_events[size_t(row)];
    const QString path = QString::fromStdString(e.hit.path);
    if (!QFileInfo::exists(path)) {
        m_message(m_view, GetLangText(lang::INVALID_FILE) + u'\n' + path);
        return;
    }
    // Its trip as the TRIPS view makes it; the record alone when the library cannot say.
    library::Trip trip;
    std::vector<library::TripPiece> pieces;
    QString error;
    if (!m_library) m_library = library::OpenLibrary(m_location, &error, library::Access::Read);
    if (!m_library || e.record_start == library::kNoTime ||
        !library::FindTripOf(*m_library, e.source, e.record_start, e.record_id, library::kDefaultTripGapMs, &trip,
                             &pieces, &error))
        pieces.clear();
    // The records of the trip still there (a card taken out leaves the rest).
    std::vector<library::TripPiece> there;
    size_t own = 0;
    for (const library::TripPiece& p : pieces) {
        if (p.id == e.record_id) own = there.size();
        if (p.id == e.record_id || QFileInfo::exists(QString::fromStdString(p.path))) there.push_back(p);
    }
    if (there.empty() || there[own].id != e.record_id) {
        const Start start = StartBefore(e, {}, 0, kLeadMs);
        m_host.PlayRecord(path);
        if (m_host.CurrentRecord() == path) m_host.SeekToPictureIndex(int(start.picture));
        return;
    }
    // The event's own record by the path found there (its copy in the archive or the original).
    QStringList list;
    for (const library::TripPiece& p : there) list << (p.id == e.record_id ? path : QString::fromStdString(p.path));
    const Start start = StartBefore(e, there, own, kLeadMs);
    m_host.PlayRecords(list, int(start.record), int(start.picture));
}

}  // namespace kov
