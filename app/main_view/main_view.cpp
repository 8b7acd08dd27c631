#include "app/main_view/main_view.h"

#include <QMetaObject>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTimer>
#include <QTimerEvent>
#include <QWheelEvent>

#include <mutex>

#include "text/text_table.h"
#include "platform/qt/posted_message.h"
#include "platform/qt/skin_image.h"
#include "ui/controls/bitmap_slider.h"
#include "ui/controls/dlg_item.h"
#include "ui/controls/gdi_font.h"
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
#include "ui/widgets/google_map.h"
#include "ui/widgets/mirn_chart.h"
#include "ui/widgets/speed_marks.h"
#include "ui/widgets/video_wnd.h"

namespace kov {
namespace {

// How long a preview waits for its first picture before it shows the idle picture.
constexpr int kPreviewPictureWaitMs = 500;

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

C_mirn_eye_player_exe_view::~C_mirn_eye_player_exe_view() { OnDestroy(); }

void C_mirn_eye_player_exe_view::OnCreate() {
    // The skin is the whole window: no border, no scrolling, nothing erased before a paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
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
        return m_bLoading || !m_player.is_open() || m_player.get_state() == 0 ? QString()
                                                                              : m_strCurrentRecord;
    });
    m_pExport = new CMainViewExport(this);
    m_pTrips = new CMainViewTrips(this);
    new CMainViewTripFilters(this, m_pTrips);  // the trips' days and vehicle, owned as a child
    m_pBookmarks = new CMainViewBookmarks(this);
    new CMainViewPrivacy(this);  // the blur review (key R), owned as a child
    new CMainViewEvents(this);   // the library's events and their review, owned as a child

    m_frameTimer = startTimer(kFrameTimerMs, Qt::PreciseTimer);
    m_secondTimer = startTimer(kSecondTimerMs);

    m_pPositionSlider->Enable(false);
    m_pPositionSlider->update();

    InstallKeys();

    // The folder given to the view (the command line's), when there is one; else the program's own.
    Fill(record_folder.isEmpty() ? m_strStartupFolder : record_folder);
}

void C_mirn_eye_player_exe_view::CreateVideoWindows() {
    static const QString kTitles[2] = {QStringLiteral("Video Window"),
                                       QStringLiteral("Preview Window")};
    for (int i = 0; i < 2; ++i) {
        auto* wnd = new CVideoWnd(kTitles[i], this);
        // Both windows carry the control id; their titles tell them apart.
        wnd->setProperty("dlgCtrlId", idc::kVideoWindow);
        wnd->Open(0, this);
        m_pVideoWnd[i] = wnd;
    }
    m_pVideoWnd[0]->setGeometry(kVideoRect);
    m_pVideoWnd[1]->setGeometry(kPreviewRect);
    // The wheel over the main video window zooms it.
    m_pVideoWnd[0]->installEventFilter(this);
    for (CVideoWnd* wnd : m_pVideoWnd) {
        wnd->show();
        wnd->Redraw();
    }
}

void C_mirn_eye_player_exe_view::CreateButtons() {
    for (const MainButton& b : kMainButtons) {
        auto* button = new CUITrackLookButton(this, b.id);
        button->setText(QString::fromLatin1(b.caption));
        button->SetBitmaps(b.normal, b.hover, b.disabled, b.pressed);
        const int id = b.id;
        connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
        m_buttons.push_back(button);
    }
    // LAST exists but is hidden and never placed.
    auto* last = new CUITrackLookButton(this, idc::kLast);
    last->setText(QStringLiteral("LAST"));
    last->hide();
    connect(last, &QAbstractButton::clicked, this, [this] { OnCommand(idc::kLast); });
    m_buttons.push_back(last);
}

void C_mirn_eye_player_exe_view::PlaceControls() {
    for (const MainButton& b : kMainButtons) {
        CUITrackLookButton* button = Button(b.id);
        button->setGeometry(b.rect);
        button->SetWindowRegion(QRegion(0, 0, b.rect.width(), b.rect.height()));
        button->setEnabled(b.enabled);
        button->show();
    }

    m_pFileList = new CRecordFileList(this);
    SetDlgCtrlID(m_pFileList, idc::kFileList);
    m_pFileList->setGeometry(kFileListRect);
    // The dialog's own font, as the list control of a form has: the dates fit their column.
    m_pFileList->setFont(MakeFont(DefaultGuiLogFont()));
    connect(m_pFileList, &CRecordFileList::recordItemChanged, this,
            &C_mirn_eye_player_exe_view::OnRecordItemChanged);
    connect(m_pFileList, &CRecordFileList::recordDoubleClicked, this,
            &C_mirn_eye_player_exe_view::OnRecordDoubleClicked);

    m_pCheckAll = new QCheckBox(this);
    SetDlgCtrlID(m_pCheckAll, idc::kCheckAll);
    m_pCheckAll->setGeometry(kCheckAllRect);
    m_pCheckAll->setChecked(false);
    m_pCheckAll->setFocusPolicy(Qt::NoFocus);
    // Drawn like the rows' own boxes in the list below it.
    m_pCheckAll->setAttribute(Qt::WA_TranslucentBackground);
    connect(m_pCheckAll, &QCheckBox::clicked, this, [this] { OnCommand(idc::kCheckAll); });

    for (const MainLabel& l : kMainLabels) {
        auto* label = new CLabel(this, l.id);
        label->setGeometry(l.rect);
        label->SetTextColor(QColor::fromRgb(l.text_colour));
        if (l.transparent) {
            label->SetTransparent(true);
        } else {
            label->SetBkColor(QColor::fromRgb(l.back_colour));
        }
        if (l.face) {
            label->SetFontName(QString::fromLatin1(l.face));
            label->SetFontSize(l.height);
            label->SetFontBold(l.bold);
        }
        label->SetText(l.lang ? GetLangText(*l.lang) : QString::fromUtf8(l.text));
        label->show();
        m_labels.push_back(label);
    }
    // The column titles stand centred over their centred columns; the check-all box sits in
    // front of the first one.
    for (int id : {idc::kDateTitle, idc::kTimeTitle, idc::kKindTitle})
        Label(id)->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // A click on a column title sorts by it.
    m_pFileList->attachSortTitle(Label(idc::kDateTitle), 0);
    m_pFileList->attachSortTitle(Label(idc::kTimeTitle), 1);
    m_pFileList->attachSortTitle(Label(idc::kKindTitle), 2);
    m_pCheckAll->raise();

    m_pVideoWnd[1]->setGeometry(kPreviewRect);
    m_pVideoWnd[1]->show();
    CreateCaptions();
}

void C_mirn_eye_player_exe_view::CreateSliders() {
    for (const MainSlider& s : kMainSliders) {
        auto* slider = new CBitmapSlider(this, s.id);
        slider->setGeometry(s.rect);
        slider->SetChannelBitmaps(s.channel, s.active_channel);
        slider->SetThumbBitmaps(s.thumb, s.active_thumb);
        slider->show();
        if (s.id == idc::kPositionSlider) m_pPositionSlider = slider;
        if (s.id == idc::kSpeedSlider) m_pSpeedSlider = slider;
        if (s.id == idc::kVolumeSlider) m_pVolumeSlider = slider;
    }
    struct Start {
        CBitmapSlider* slider;
        int minimum, maximum, position;
    };
    // Clicked sliders take the keys (arrows) but draw no dotted focus frame on the skin.
    for (CBitmapSlider* slider : {m_pPositionSlider, m_pSpeedSlider, m_pVolumeSlider})
        slider->DrawFocusRect(false);
    m_pSpeedMarks = new CSpeedMarks(m_pSpeedSlider);
    for (const Start& s : {Start{m_pSpeedSlider, kSpeedMin, kSpeedMax, kSpeedNormal},
                           Start{m_pVolumeSlider, kVolumeMin, kVolumeMax, kVolumeStart}}) {
        s.slider->SetRange(s.minimum, s.maximum);
        s.slider->SetMarginLeft(0);
        s.slider->SetMarginRight(0);
        s.slider->Enable(true);
        s.slider->SetPosition(s.position);
        s.slider->update();
    }
}

void C_mirn_eye_player_exe_view::OnDestroy() {
    if (m_frameTimer) killTimer(m_frameTimer);
    if (m_secondTimer) killTimer(m_secondTimer);
    m_frameTimer = m_secondTimer = 0;
    // Nothing of the list may reach the view while it goes.
    if (m_pFileList) m_pFileList->disconnect(this);

    // The engine's threads stop here: no picture reaches the windows after this.
    m_player.pause();
    m_player.close(false);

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

OpenParams C_mirn_eye_player_exe_view::MakeOpenParams(const QString& path, void* window) {
    OpenParams params;
    params.request_kind = 2;
    params.path = QFile::encodeName(path).toStdString();
    params.file_marker = -1;
    params.source_kind = 2;
    params.clock = nullptr;  // the player's own clock
    params.window = window;
    return params;
}

void C_mirn_eye_player_exe_view::Preview(const QString& path) {
    m_pPositionSlider->Enable(false);
    m_pPositionSlider->update();

    m_player.pause();
    m_player.close(true);

    OpenParams params = MakeOpenParams(path, this);
    CVideoWnd* main = m_pVideoWnd[0];
    {
        std::lock_guard<std::mutex> lock(main->WindowLock());
        main->SetZoom(main->ZoomAmount(), 0, 0);
    }

    m_player.pause();
    m_player.close(true);
    main->Clear();
    ClearRecordPanel(path);

    if (!m_player.open(&params, &C_mirn_eye_player_exe_view::PreviewRenderCallback, this, false))
        return;

    m_pMap->hide();
    m_pVideoWnd[1]->setGeometry(kPreviewRect);
    CVideoWnd* preview = m_pVideoWnd[1];
    const uint64_t frames_before = preview->FramesRendered();
    m_player.play(7);
    // The previous picture stays until this record's first one replaces it; a record that
    // gives none must not go on showing another record's picture.
    QTimer::singleShot(kPreviewPictureWaitMs, preview, [preview, frames_before] {
        if (preview->FramesRendered() == frames_before) preview->Clear();
    });

    for (int id : {idc::kPlay, idc::kFirst, idc::kPause}) Button(id)->setEnabled(false);
    m_pChart->ResetBackground();
    if (m_pBookmarks) m_pBookmarks->OnRecordLoaded(QString());  // nothing loaded for playback
}

void C_mirn_eye_player_exe_view::PreviewRenderCallback(const FrameInfo& frame, void* context) {
    auto* view = static_cast<C_mirn_eye_player_exe_view*>(context);
    if (frame.channel != 0 && frame.channel != 1) return;
    CVideoWnd* wnd = view->m_pVideoWnd[1];
    std::lock_guard<std::mutex> lock(wnd->WindowLock());
    CVideoWnd::RenderFrame(wnd, &frame, 1);
}

void C_mirn_eye_player_exe_view::OnRecordItemChanged(const QString& selected_path) {
    for (int id : {idc::kLatitude, idc::kLongitude}) Label(id)->SetText(QString());
    if (selected_path.isEmpty()) return;
    m_strCurrentRecord = selected_path;
    m_playList.clear();
    Preview(m_strCurrentRecord);
    // A preview is nothing loaded for playback.
    m_player.set_state(0);
}

void C_mirn_eye_player_exe_view::OnCheckAll() { m_pFileList->OnCheckAll(); }

void C_mirn_eye_player_exe_view::OnVideoClick() { m_pVideoWnd[0]->setFocus(); }

bool C_mirn_eye_player_exe_view::OnCommand(int id) {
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

bool C_mirn_eye_player_exe_view::eventFilter(QObject* watched, QEvent* e) {
    if (FilterKeys(watched, e)) return true;
    if (e->type() == QEvent::Wheel && watched == m_pVideoWnd[0]) {
        const auto* wheel = static_cast<QWheelEvent*>(e);
        OnMouseWheel(wheel->globalPosition().toPoint(), wheel->angleDelta().y());
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

bool C_mirn_eye_player_exe_view::event(QEvent* e) {
    if (const PostedMessageEvent* m = asPostedMessage(e)) {
        OnMessage(m->msg(), m->wParam(), m->lParam());
        return true;
    }
    return QWidget::event(e);
}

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
        m_bBackgroundLoaded = true;
    }
    QPainter p(this);
    if (m_background.isNull()) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    p.drawPixmap(0, 0, m_background);
}

bool C_mirn_eye_player_exe_view::IsTimerRunning(int id) const {
    if (id == kFrameTimerId) return m_frameTimer != 0;
    if (id == kSecondTimerId) return m_secondTimer != 0;
    return false;
}

CUITrackLookButton* C_mirn_eye_player_exe_view::Button(int id) const {
    for (CUITrackLookButton* b : m_buttons)
        if (GetDlgCtrlID(b) == id) return b;
    return nullptr;
}

CBitmapSlider* C_mirn_eye_player_exe_view::Slider(int id) const {
    for (CBitmapSlider* s : {m_pPositionSlider, m_pSpeedSlider, m_pVolumeSlider})
        if (s && GetDlgCtrlID(s) == id) return s;
    return nullptr;
}

CLabel* C_mirn_eye_player_exe_view::Label(int id) const {
    for (CLabel* l : m_labels)
        if (GetDlgCtrlID(l) == id) return l;
    return nullptr;
}

}  // namespace kov
