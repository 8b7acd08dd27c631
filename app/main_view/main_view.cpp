#include "app/main_view/main_view.h"

#include <QMetaObject>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QTimerEvent>
#include <QWheelEvent>

#include <algorithm>
#include <mutex>

#include "text/text_table.h"
#include "platform/qt/posted_message.h"
#include "platform/qt/skin_image.h"
#include "ui/controls/bitmap_slider.h"
#include "ui/controls/dlg_item.h"
#include "ui/controls/label.h"
#include "ui/controls/ui_track_look_button.h"
#include "app/main_view/main_view_bookmarks.h"
#include "app/main_view/main_view_export.h"
#include "app/main_view/main_view_privacy.h"
#include "app/main_view/main_view_events.h"
#include "app/main_view/main_view_trip_filters.h"
#include "app/main_view/main_view_trips.h"
#include "app/main_view/main_view_layout.h"
#include "app/main_view/hover_thumbnails.h"
#include "app/main_view/record_file_list.h"
#include "app/main_view/row_preview.h"
#include "ui/widgets/google_map.h"
#include "ui/widgets/mirn_chart.h"
#include "ui/widgets/speed_marks.h"
#include "ui/widgets/video_wnd.h"

namespace kov {
namespace {

// Adds a slash only where the last character is not one: "D:/rec" becomes "D:/rec/", while
// "D:/rec/" comes back unchanged. An empty string becomes "/", so a caller that means "no folder"
// must test for that first, as OnInitialUpdate does.
QString with_trailing_slash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

}  // namespace

C_mirn_eye_player_exe_view::C_mirn_eye_player_exe_view(QWidget* parent,
                                                       const QString& record_folder)
    : QWidget(parent) {
    OnCreate();
    OnInitialUpdate(record_folder);
}

// Runs before the members and the QWidget base are destroyed, so OnDestroy still finds the player
// and the child widgets alive.
C_mirn_eye_player_exe_view::~C_mirn_eye_player_exe_view() { OnDestroy(); }

void C_mirn_eye_player_exe_view::OnCreate() {
    // The skin is the whole window: no border, no scrolling, nothing erased before a paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // With both attributes set Qt paints nothing behind the form, so paintEvent has to supply the
    // background itself; that is why it falls back to black when there is no picture.
    setAttribute(Qt::WA_NoSystemBackground);
    // The controls are placed at absolute pixel positions, so the form keeps one size and nothing
    // is laid out again.
    setFixedSize(1024, 768);
}

void C_mirn_eye_player_exe_view::OnInitialUpdate(const QString& record_folder) {
    m_strStartupFolder = with_trailing_slash(QCoreApplication::applicationDirPath());

    CreateVideoWindows();
    CreateButtons();
    PlaceControls();

    // Single-window layout: the main video window alone, channel 0 only.
    m_pVideoWnd[0]->setGeometry(kVideoRect);
    m_pVideoWnd[0]->show();
    m_nWindowCount = 1;
    m_nWindowValue = 0;
    m_nFirstWindow = 0;
    m_player.set_channel_mask(1);

    m_pMap = new GoogleMap(this);
    SetDlgCtrlID(m_pMap, idc::kMapPage);
    m_pMap->hide();
    m_pMap->setGeometry(679, 252, m_nMapWidth, m_nMapHeight);
    m_pMap->OnInitialUpdate();
    connect(m_pMap, &GoogleMap::seekRequested, this, &C_mirn_eye_player_exe_view::SeekToPictureIndex);

    m_pChart = new CMirnChart(this);
    SetDlgCtrlID(m_pChart, idc::kChart);
    m_pChart->setGeometry(kChartRect);
    m_pChart->SetRange(0, kChartRangeMax);
    m_pChart->show();
    connect(m_pChart, &CMirnChart::clickedAt, this, &C_mirn_eye_player_exe_view::OnChartClicked);

    CreateSliders();
    new CHoverThumbnails(this, m_pPositionSlider, m_pChart, [this] {
        return m_bLoading || !m_player.is_open() || m_player.get_state() == PlayState::Idle ? QString()
                                                                              : m_strCurrentRecord;
    });
    m_pBookmarks = new CMainViewBookmarks(*this, m_pPositionSlider, m_pChart);
    m_pExport = new CMainViewExport(
        *this, {m_pFileList, m_pPositionSlider, m_pChart, Label(idc::kGpsIndicator),
                [this]() -> IBookmarkStore& { return m_pBookmarks->Store(); }});
    m_pTrips = new CMainViewTrips(
        *this, m_pFileList,
        {Label(idc::kDateTitle), Label(idc::kTimeTitle), Label(idc::kKindTitle)}, m_pMap);
    connect(m_pTrips, &CMainViewTrips::libraryChanged, m_pBookmarks, &CMainViewBookmarks::OnLibraryChanged);
    // The header names the trips while they stand in the file list's place.
    connect(m_pTrips, &CMainViewTrips::tripsShown, this, [this] {
        if (m_pFileList->playingPath().isEmpty()) SetPlayingRecord(QString());
    });
    new CMainViewTripFilters(*this, m_pTrips);  // the trips' days and vehicle, owned as a child
    // The library's events and their review, owned as a child.
    m_pEvents = new CMainViewEvents(
        *this, m_pFileList, m_pTrips,
        {Label(idc::kDateTitle), Label(idc::kTimeTitle), Label(idc::kKindTitle)});
    connect(m_pEvents, &CMainViewEvents::eventsShown, this, [this] {
        if (m_pFileList->playingPath().isEmpty()) SetPlayingRecord(QString());
    });
    new CMainViewPrivacy(*this, m_pVideoWnd[0]);  // the blur review (key R), owned as a child
    m_pRowPreview = new CRowPreview(m_pVideoWnd[1], this);

    m_frameTimer = startTimer(kFrameTimerMs, Qt::PreciseTimer);
    m_secondTimer = startTimer(kSecondTimerMs);

    m_pPositionSlider->Enable(false);
    m_pPositionSlider->update();

    InstallKeys();

    // The folder given to the view (the command line's), when there is one; else the program's own.
    Fill(record_folder.isEmpty() ? m_strStartupFolder : record_folder);
}

void C_mirn_eye_player_exe_view::OnDestroy() {
    QCoreApplication::instance()->removeEventFilter(this);
    if (m_frameTimer) killTimer(m_frameTimer);
    if (m_secondTimer) killTimer(m_secondTimer);
    m_frameTimer = m_secondTimer = 0;
    // Nothing of the list may reach the view while it goes.
    if (m_pFileList) m_pFileList->disconnect(this);

    // The engine's threads stop here: no picture reaches the windows after this.
    m_player.pause();
    m_player.close(false);
    // Its thread goes before the preview window it draws into.
    delete m_pRowPreview;
    m_pRowPreview = nullptr;

    for (CVideoWnd*& wnd : m_pVideoWnd) {
        if (!wnd) continue;
        wnd->Clear();
        wnd->Close();
        delete wnd;
        wnd = nullptr;
    }
    delete m_pMap;
    m_pMap = nullptr;
    // The row paths go with the list.
    delete m_pFileList;
    m_pFileList = nullptr;
}

void C_mirn_eye_player_exe_view::Fill(const QString& folder) {
    m_pFileList->fill(with_trailing_slash(folder));
}

void C_mirn_eye_player_exe_view::OnCheckAll() { m_pFileList->OnCheckAll(); }

void C_mirn_eye_player_exe_view::OnVideoClick() { m_pVideoWnd[0]->setFocus(); }

bool C_mirn_eye_player_exe_view::OnCommand(int id) {
    // Sent before any check, so listeners also hear of commands that are then refused during
    // loading or not known.
    emit commandStarted(id);
    switch (id) {
    case idc::kCheckAll:
        OnCheckAll();
        return true;
    case idc::kExit:
        // A close request to the frame, handled after this click returns.
        if (QWidget* frame = window()) QMetaObject::invokeMethod(frame, "close", Qt::QueuedConnection);
        return true;
    case idc::kMinimize:
        if (QWidget* frame = window()) frame->showMinimized();
        return true;
    default:
        break;
    }
    // While a record loads its loader has the player; the modal dialog keeps the user's clicks
    // away, this keeps other callers' commands away.
    if (m_bLoading) return false;
    switch (id) {
    // Playback (main_view_playback.cpp).
    case idc::kPlay: OnPlay(); return true;
    case idc::kBackPlay: OnBackPlay(); return true;
    case idc::kPause: OnPause(); return true;
    case idc::kFirst: OnFirst(); return true;
    case idc::kLast: OnLast(); return true;
    case idc::kBackStep: OnBackStep(); return true;
    case idc::kPlayStep: OnPlayStep(); return true;
    // Records (main_view_loading.cpp).
    case idc::kOpen: OnOpen(); return true;
    case idc::kAdd: OnAdd(); return true;
    // Outputs (main_view_output.cpp).
    case idc::kCapture: OnCapture(); return true;
    case idc::kPrint: OnPrint(); return true;
    case idc::kBackup: OnBackup(); return true;
    // The recorder's card (main_view_device.cpp).
    case idc::kSetup: OnSetup(); return true;
    default:
        return false;
    }
}

// Returning true for a dropped report means it counts as dealt with. With m_bKeepPosition set,
// position reports still reach their handler while speed, status and frame reports are discarded.
bool C_mirn_eye_player_exe_view::OnMessage(unsigned msg, quintptr wParam, qintptr lParam) {
    // A closed record's reports still queued: dropped (ClearRecordPanel).
    if (m_bDroppingReports &&
        (msg == WM_VIDEO_SPEED || msg == WM_VIDEO_STATUS || msg == WM_VIDEO_FRAME ||
         (msg == WM_VIDEO_POSITION && !m_bKeepPosition)))
        return true;
    switch (msg) {
    case WM_VIDEO_CLICK:
        OnVideoClick();
        return true;
    case WM_VIDEO_SPEED: OnVideoSpeed(wParam, lParam); return true;
    case WM_VIDEO_STATUS: OnVideoStatus(lParam); return true;
    case WM_VIDEO_POSITION: OnVideoPosition(wParam, lParam); return true;
    case WM_VIDEO_FRAME: OnVideoFrame(); return true;
    case WM_SLIDER_DRAG: OnSliderDrag(static_cast<int>(wParam)); return true;
    case WM_SLIDER_DRAG_END:
        OnSliderDragEnd(static_cast<int>(wParam), static_cast<int>(lParam));
        return true;
    case WM_HSCROLL: OnHScroll(wParam, lParam); return true;
    default:
        // WM_VIDEO_SIZE and WM_VIDEO_DBLCLK take the default processing.
        return false;
    }
}

void C_mirn_eye_player_exe_view::OnTimer(int id) {
    switch (id) {
    case kFrameTimerId: OnFrameTimer(); break;
    case kSecondTimerId: OnSecondTimer(); break;
    default: break;
    }
}

// Keys get the first look at every watched event. A wheel turn over the main video window is
// consumed here whether or not it changed the zoom, so the window itself does not see it.
bool C_mirn_eye_player_exe_view::eventFilter(QObject* watched, QEvent* e) {
    if (FilterKeys(watched, e)) return true;
    if (e->type() == QEvent::Wheel && watched == m_pVideoWnd[0]) {
        const auto* wheel = static_cast<QWheelEvent*>(e);
        OnMouseWheel(wheel->globalPosition().toPoint(), wheel->angleDelta().y());
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

// A posted message ends here even when OnMessage returns false; other events go on to QWidget.
bool C_mirn_eye_player_exe_view::event(QEvent* e) {
    if (const PostedMessageEvent* m = asPostedMessage(e)) {
        OnMessage(m->msg(), m->wParam(), m->lParam());
        return true;
    }
    return QWidget::event(e);
}

// Translates Qt's run-time timer ids into the fixed ids OnTimer switches on, so callers can
// trigger a tick by the fixed id without a real timer.
void C_mirn_eye_player_exe_view::timerEvent(QTimerEvent* e) {
    if (e->timerId() == m_frameTimer) {
        OnTimer(kFrameTimerId);
    } else if (e->timerId() == m_secondTimer) {
        OnTimer(kSecondTimerId);
    } else {
        QWidget::timerEvent(e);
    }
}

void C_mirn_eye_player_exe_view::paintEvent(QPaintEvent*) {
    if (!m_bBackgroundLoaded) {
        m_background = LoadSkinPixmap(kMainBackgroundId);
        // Set even when loading gave no picture, so a missing skin is tried once and not again at
        // every paint.
        m_bBackgroundLoaded = true;
    }
    QPainter p(this);
    if (m_background.isNull()) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    p.drawPixmap(0, 0, m_background);
}

int C_mirn_eye_player_exe_view::SliderPicture() const {
    if (!m_pPositionSlider || m_nPositionCount <= 0) return -1;
    return std::clamp(m_pPositionSlider->GetPosition(), 0, m_nPositionCount - 1);
}

void C_mirn_eye_player_exe_view::Pause() { OnCommand(idc::kPause); }

void C_mirn_eye_player_exe_view::StepPicture(int direction) {
    OnCommand(direction < 0 ? idc::kBackStep : idc::kPlayStep);
}

bool C_mirn_eye_player_exe_view::IsTimerRunning(int id) const {
    if (id == kFrameTimerId) return m_frameTimer != 0;
    if (id == kSecondTimerId) return m_secondTimer != 0;
    return false;
}

}  // namespace kov
