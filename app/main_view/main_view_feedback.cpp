// What the window tells the user besides the picture: the notices over it, the record playing
// (its row, the title, the list's header), and a panel that shows nothing of a closed record.
#include "app/main_view/main_view.h"
#include "app/main_view/main_view_events.h"
#include "app/main_view/main_view_trips.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>

#include <algorithm>

#include "platform/qt/posted_message.h"
#include "text/text_table.h"
#include "ui/controls/engraved_caption.h"
#include "ui/controls/label.h"
#include "ui/controls/ui_track_look_button.h"
#include "ui/controls/path_text.h"
#include "app/main_view/main_view_layout.h"
#include "app/main_view/record_file_list.h"
#include "ui/widgets/notice_bar.h"
#include "ui/widgets/video_wnd.h"

namespace kov {
namespace {

// Over the bottom of the main video window.
constexpr QRect kNoticeRect(35, 508, 620, 26);

}  // namespace

void C_mirn_eye_player_exe_view::CreateCaptions() {
    // Where the skin leaves room for them: beside OPEN, before ADD, low in the map's area.
    const QColor grey(150, 150, 150);
    new CEngravedCaption(this, QRect(817, 58, 80, 16), GetLangText(lang::FOLDER_CAPTION), 9, 1.2,
                         grey, Qt::AlignLeft | Qt::AlignVCenter);
    new CEngravedCaption(this, QRect(880, 58, 78, 16), GetLangText(lang::PLAY_LIST_CAPTION), 9, 1.2,
                         grey, Qt::AlignRight | Qt::AlignVCenter);
    auto* map = new CEngravedCaption(this, QRect(679, 701, 320, 16), GetLangText(lang::GPS_MAP_CAPTION),
                                     11, 3.0, QColor(120, 120, 120), Qt::AlignHCenter);
    // Under the map page and the preview window, which cover it while they show.
    map->lower();
}

void C_mirn_eye_player_exe_view::ShowNotice(const QString& text, const QString& details) {
    if (!m_pNotice) {
        m_pNotice = new CNoticeBar(this);
        m_pNotice->setGeometry(kNoticeRect);
    }
    m_pNotice->Notify(text, details);
}

void C_mirn_eye_player_exe_view::ClearRecordPanel(const QString& next_path) {
    // The player is closed: its threads are joined, so what is queued is all that will come.
    m_bKeepPosition = !next_path.isEmpty() && next_path == m_strPositionRecord;
    m_bDroppingReports = true;
    QCoreApplication::sendPostedEvents(this, kPostedMessageEventType);
    m_bDroppingReports = false;
    if (!m_bKeepPosition) m_latitude = m_longitude = 0;
    m_bKeepPosition = false;
    m_strPositionRecord = next_path;

    m_startTime = m_currentTime = m_endTime = CalendarTime{};
    // Its pictures' positions and G values go with it: a preview of another record finds none.
    m_framePositions.clear();
    m_infoPositions.clear();
    m_gsensorX.clear();
    m_gsensorY.clear();
    m_gsensorZ.clear();
    for (int id : {idc::kElapsedTime, idc::kXValue, idc::kYValue, idc::kZValue, idc::kLatitude,
                   idc::kLongitude, idc::kGpsIndicator})
        Label(id)->SetText(QString());
    for (int id : {idc::kSpeedKmh, idc::kSpeedMph}) Label(id)->SetText(QStringLiteral("0.0"));
    Label(idc::kStatus)->SetText(QStringLiteral("0"));
    SetPlayingRecord(QString());
}

void C_mirn_eye_player_exe_view::SetPlayingRecord(const QString& path) {
    if (m_pFileList) m_pFileList->setPlayingPath(path);
    const QString title = GetLangText(lang::MESSAGE_TITLE);
    CLabel* header = Label(idc::kFileListTitle);
    if (path.isEmpty()) {
        window()->setWindowTitle(title);
        // The list in the header's place names itself: the trips, the events or the files.
        const bool trips = m_pTrips && m_pTrips->TripsShown();
        const bool events = m_pEvents && m_pEvents->EventsShown();
        header->SetText(GetLangText(trips    ? lang::TRIPS
                                    : events ? lang::TRIP_EVENTS
                                             : lang::FILE_LIST));
        header->setToolTip(QString());
        return;
    }
    const QString name = QFileInfo(path).fileName();
    window()->setWindowTitle(name + QStringLiteral(" - ") + title);
    // The header names the record without its extension, in the room up to the next control
    // on its row (the Trips switch, else OPEN), shortened in the middle when it needs more.
    int right = header->x() + header->width() + 2;
    if (CUITrackLookButton* open = Button(idc::kOpen)) right = std::max(right, open->x());
    for (QWidget* w : header->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w == header || !w->isVisible() || w->x() <= header->x()) continue;
        const bool same_row = w->y() < header->y() + header->height() &&
                              header->y() < w->y() + w->height();
        if (same_row) right = std::min(right, w->x());
    }
    header->resize(std::max(24, right - header->x() - 2), header->height());
    const QString shown = QStringLiteral("\u25B6 ") + QFileInfo(path).completeBaseName();
    header->SetText(QFontMetrics(header->font())
                        .elidedText(shown, Qt::ElideMiddle, header->width()));
    header->setToolTip(path);
}

bool C_mirn_eye_player_exe_view::LoadPlayListFrom(qsizetype at) {
    QStringList skipped;
    bool loaded = false;
    m_bPlayListLoad = m_playList.size() > 1;
    for (qsizetype i = at; i < m_playList.size(); ++i) {
        m_strCurrentRecord = m_playList[i];
        if (LoadRecord(m_strCurrentRecord)) {
            loaded = true;
            break;
        }
        skipped << m_strCurrentRecord;
        if (m_bPlayListLoad) {
            ShowNotice(GetLangText(lang::RECORD_SKIPPED)
                           .arg(QFileInfo(m_strCurrentRecord).fileName()),
                       m_strCurrentRecord);
        }
    }
    m_bPlayListLoad = false;
    return loaded;
}

}  // namespace kov
