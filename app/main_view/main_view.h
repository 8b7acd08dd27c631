// The main form: the skin picture with every control of the window on it, the two video
// windows, the G-sensor chart, the map page and the record file list, and the one player.
//
// Input arrives as it does for a form view: button clicks as commands by dialog id
// (OnCommand), posted window messages by their numbers (OnMessage), window timers by their ids
// (OnTimer). Each command and message has one handler.
#pragma once

#include <QElapsedTimer>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "app/main_view/view_host.h"
#include "engine/client_site.h"
#include "engine/engine_types.h"

class QCheckBox;

namespace kov {

class CBitmapSlider;
class CLabel;
class CMainViewBookmarks;
class CMainViewEvents;
class CMainViewExport;
class CMainViewTrips;
class CMirnChart;
class CPositionScrub;
class CNoticeBar;
class CSpeedMarks;
class CRecordFileList;
class CRowPreview;
class CUITrackLookButton;
class CVideoWnd;
class GoogleMap;

class C_mirn_eye_player_exe_view : public QWidget, public IViewHost {
    Q_OBJECT
public:
    // Builds the whole window and lists `record_folder`; without one, the folder given on the
    // command line, else the program's own folder.
    explicit C_mirn_eye_player_exe_view(QWidget* parent = nullptr,
                                        const QString& record_folder = QString());
    ~C_mirn_eye_player_exe_view() override;

    // Rebuilds the record file list from a folder (a trailing '/' is added when missing).
    void Fill(const QString& folder);

    // Shows the first picture of a record file in the preview window.
    void Preview(const QString& path);
    // A selected row while nothing is loaded for playback: what was loaded is let go and the
    // row's record is previewed (loaded, nothing played).
    void PreviewRecord(const QString& path);

    // Loads a record and plays it forward, as a double click on its row does (the play list is
    // emptied, so playback stops at its last picture).
    void PlayRecord(const QString& path) override;
    // Loads the first of `paths` and plays them on as one play list (as ADD does).
    void PlayRecords(const QStringList& paths, int first = 0, int picture = -1) override;
    // Loads a record for playback: the player opens it, the position slider gets its range,
    // the G-sensor values are loaded, the first picture is shown. False when it cannot be
    // played (nothing is left open then).
    bool LoadRecord(const QString& path);

    // For keys and other callers: plays forward from picture `index` of the loaded record (an
    // index into FramePositions(); past the end means the last picture), as releasing the
    // position slider there does. Nothing happens while no record is loaded for playback.
    void SeekToPictureIndex(int index) override;
    // PAUSE, and BACK STEP (direction < 0) or PLAY STEP, as their buttons do.
    void Pause() override;
    void StepPicture(int direction) override;
    // A click on the G-sensor chart at a fraction of its width: the picture under it.
    void OnChartClicked(double fraction);
    // For keys and other callers: moves the speed slider to the mark nearest `value` (0 .. 40;
    // 0 quarter, 10 half, 20 normal, 30 double, 40 fourfold speed) and sets that speed when a
    // record is open, as releasing the speed slider there does.
    void SetSpeedMark(int value);
    // The speed slider's mark for a value, and the player's speed code of a mark.
    static int SnapSpeedMark(int value);
    static int SpeedCodeOfMark(int mark);

    // A key of the window (main_view_keys.cpp): Space play/pause, Left/Right a picture back or
    // forward while paused, Shift+Left/Right 10 s, Home/End first/last picture, +/- speed,
    // Up/Down volume, Ctrl+O/S/P/B open, capture, print, backup, F11 full screen (Esc leaves),
    // F1 the list of keys, B / [ / ] / F2 bookmarks. A key acts only where the button it stands for is enabled. False
    // for a key that is not one of these.
    bool OnKey(int key, Qt::KeyboardModifiers modifiers);
    // The main video window alone on the whole screen, or back in its place.
    void SetVideoFullScreen(bool on);
    bool IsVideoFullScreen() const { return m_pFullScreenHost != nullptr; }
    // Sound (main_view_volume.cpp): M mutes and unmutes; the volume slider's left end is
    // silence. What the player is given: the slider's value, or silence.
    void ToggleMute();
    bool IsMuted() const { return m_bMuted; }
    int EffectiveVolume() const;
    // The small window listing the keys (F1); made when first shown.
    void ShowKeys();
    QWidget* KeysWindow() const { return m_pKeysWindow; }

    // Dropped files and folders (main_view_drop.cpp): a folder is listed (as OPEN); record
    // files list their folder, are checked and played as a play list (as ADD). False when
    // nothing dropped could be used.
    bool OpenDropped(const QList<QUrl>& urls);

    // The folder chooser of OPEN: returns the chosen folder, empty when cancelled. Tests
    // replace it; the default is the system's folder dialog.
    using FolderChooser = std::function<QString(QWidget* owner, const QString& title)>;
    void SetFolderChooser(FolderChooser chooser) { m_folderChooser = std::move(chooser); }

    // The mouse wheel at a global position: zooms the main video window when the position is
    // over it (delta > 0 in, otherwise out, never below 0). True when it zoomed.
    bool OnMouseWheel(const QPoint& global_position, int delta);

    // Commands by dialog id (buttons, the check-all box). False for a command not handled.
    bool OnCommand(int id);
    // Posted window messages by number. False for a message not handled.
    bool OnMessage(unsigned msg, quintptr wParam, qintptr lParam);
    // Window timers by id.
    void OnTimer(int id);

    QWidget* Widget() override { return this; }
    CClientSite& Player() override { return m_player; }
    // The trip exports: context menu, clip marks, driving events (main_view_export.h).
    CMainViewExport* Exports() const { return m_pExport; }
    // The library's trips beside the file list and the map's places (main_view_trips.h).
    CMainViewTrips* Trips() const { return m_pTrips; }
    // Bookmarks of the loaded record: B, [ ], F2 (main_view_bookmarks.h).
    CMainViewBookmarks* Bookmarks() const { return m_pBookmarks; }
    // A selected row's first picture while another record plays (row_preview.h).
    CRowPreview* RowPreview() const { return m_pRowPreview; }
    CVideoWnd* VideoWindow(int index) const { return m_pVideoWnd[index]; }  // 0 main, 1 preview
    CMirnChart* Chart() const { return m_pChart; }
    GoogleMap* MapPage() const { return m_pMap; }
    CRecordFileList* FileList() const { return m_pFileList; }
    // The short messages over the picture (main_view_feedback.cpp).
    CNoticeBar* Notice() const { return m_pNotice; }
    CSpeedMarks* SpeedMarks() const { return m_pSpeedMarks; }
    void ShowNotice(const QString& text, const QString& details = QString()) override;
    QCheckBox* CheckAllBox() const { return m_pCheckAll; }
    CUITrackLookButton* Button(int id) const;
    CBitmapSlider* Slider(int id) const;
    CLabel* Label(int id) const;

    const QString& CurrentRecord() const override { return m_strCurrentRecord; }
    const std::vector<uint32_t>& FramePositions() const override { return m_framePositions; }
    int SliderPicture() const override;
    const CPositionScrub* Scrub() const { return m_pScrub; }  // null before the first drag
    int PositionCount() const override { return m_nPositionCount; }
    const std::vector<double>& GSensorValues(int axis) const {
        return axis == 0 ? m_gsensorX : axis == 1 ? m_gsensorY : m_gsensorZ;
    }
    int32_t GpsFlag() const { return m_nGpsFlag; }
    double Latitude() const { return m_latitude; }
    double Longitude() const { return m_longitude; }
    bool IsMapShown() const { return m_bMapShown; }
    // The position last sent to the map page.
    double LastShownLatitude() const { return m_lastLatitude; }
    double LastShownLongitude() const { return m_lastLongitude; }
    // The three record times the 33 ms timer keeps (start, current picture, end).
    const CalendarTime& StartTime() const { return m_startTime; }
    const CalendarTime& CurrentTime() const { return m_currentTime; }
    const CalendarTime& EndTime() const { return m_endTime; }
    const QStringList& PlayList() const override { return m_playList; }
    void GoToPlayListRecord(const QString& path, int index) override;
    const QString& StartupFolder() const { return m_strStartupFolder; }
    bool IsTimerRunning(int id) const;

    // The open parameters for a record file.
    static OpenParams MakeOpenParams(const QString& path, void* window);

    // Told of every picture playback draws in the main window, on the engine's thread (during
    // the render callback: copy what is kept). Tests and tools; null for none.
    using PictureObserver = std::function<void(const FrameInfo& frame)>;
    void SetPictureObserver(PictureObserver observer);

    // Pictures of the preview playback: channels 0 and 1 go to the preview window.
    static void PreviewRenderCallback(const FrameInfo& frame, void* context);
    // Pictures of the playback: channel 0 to the main window, channel 1 to the preview window.
    static void PlaybackRenderCallback(const FrameInfo& frame, void* context);

signals:
    // Each command as it starts (a click, a key), with its dialog id.
    void commandStarted(int id);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void OnCreate();
    void OnInitialUpdate(const QString& record_folder);
    void CreateVideoWindows();
    void CreateButtons();
    void PlaceControls();
    void CreateSliders();
    void OnDestroy();

    // Handlers.
    void OnRecordItemChanged(const QString& selected_path);
    void OnCheckAll();
    void OnVideoClick();
    void OnRecordDoubleClicked(const QString& path);

    // Sliders (main_view_sliders.cpp).
    void OnSliderDrag(int id);
    // `released`: where the thumb was let go (-1: where it stands now).
    void OnSliderDragEnd(int id, int released = -1);
    // The picture a dragged thumb shows: the first of its second (a key picture, quick to show).
    int ScrubPictureFor(int index);
    void OnHScroll(quintptr wParam, qintptr lParam);
    // Status panel (main_view_status_panel.cpp).
    void OnVideoSpeed(quintptr wParam, qintptr lParam);
    void OnVideoStatus(qintptr lParam);
    void OnVideoPosition(quintptr wParam, qintptr lParam);
    void OnVideoFrame();
    void OnFrameTimer();
    // What timer 1024 shows: position slider, record times, elapsed time, G values.
    void UpdatePositionPanel();
    void OnSecondTimer();
    // Latitude and longitude of the picture drawn last on the panel; the map moves there too
    // when `move_map`.
    void ShowPosition(bool move_map);
    // After a record's last picture (forward) or first (backward): the play list's next or
    // previous record, loaded at once and played on from its first / last picture one picture
    // interval after the one shown.
    void ScheduleCrossing(bool forward);
    void StepIntoNextRecord(int interval_ms);
    void StepIntoPreviousRecord(int interval_ms);
    void PlayOnAfterInterval(int interval_ms, int index, PlayState state);
    // The play list's record that play in this direction goes on into, handed to the player to
    // prepare (opened and walked ahead, then played on into without a break); none at the
    // list's end.
    void PrepareNeighbour(bool forward);
    // Once the player has gone on into the prepared record (its first picture shown), the view
    // takes it up as loaded, before the reports of that picture are shown.
    void FollowPlayedOnRecord();
    // What loading sets from the player's open record: positions, slider, map, chart, GPS,
    // buttons, the list's mark. `played_on`: the player went on into it while playing (nothing
    // is reopened, paused or cleared; the chart is drawn from the walk done ahead).
    void TakeOpenRecord(const QString& path, bool played_on);
    // A record's route, read once per file version (the map's route of a play list).
    const std::vector<RouteSecond>& RouteOf(const QString& path);
    // A freshly loaded record put in a play state (forward or backward) at the speed slider's
    // speed, its buttons set; its pictures come with the next seek.
    void SetPlayState(PlayState state);
    // A record cut short while loaded (main_view_cut_short.cpp): true once it was found cut;
    // the positions, slider and length then end at its last whole picture.
    bool CheckCutShort();
    void ShowCutShortNotice();
    // A seek to `index` of a record cut short before it: refused, with the notice.
    bool RefuseSeekPast(int index);
    // The G-sensor loading of a freshly opened record (main_view_gsensor.cpp).
    void RunGSensorLoading();
    // The chart and G values of a record played on into, from its walk done ahead (no dialog).
    void DrawWalkedGSensor();
    // Keys (main_view_keys.cpp): tooltips naming them, and key presses of the children.
    void InstallKeys();
    bool FilterKeys(QObject* watched, QEvent* e);
    // Text fields and widgets marked with kOwnKeysProperty keep the player's keys.
    static bool TakesOwnKeys(const QWidget* w);
    void StepVolume(int step);
    void SeekSeconds(int seconds);
    // The map's route of the loaded record or play list (main_view_map.cpp).
    void UpdateMapRoute();
    // Feedback (main_view_feedback.cpp). Nothing of a closed record stays shown: its reports
    // still queued are dropped (its position kept only when `next_path` is the same record)
    // and the panel's figures go back to their first texts.
    void ClearRecordPanel(const QString& next_path);
    // The skin's captions in the user's language (FOLDER, PLAY LIST, GPS MAP).
    void CreateCaptions();
    // The record loaded for playback: its row marked, named in the title and the list's
    // header; empty for none.
    void SetPlayingRecord(const QString& path);
    // Loads the first playable entry of the play list from `at` on as the current record;
    // each one that cannot be played is named in a notice and skipped. False when none could.
    bool LoadPlayListFrom(qsizetype at);
    // The six playback buttons and CAPTURE, PRINT, BACKUP after a playback command.
    void SetPlaybackButtons(bool pause_enabled);

    // Playback commands (main_view_playback.cpp).
    void OnPlay();
    void OnBackPlay();
    void OnPause();
    void OnFirst();
    void OnLast();
    void OnBackStep();
    void OnPlayStep();
    // Records (main_view_loading.cpp).
    void OnOpen();
    void OnAdd();
    // Outputs (main_view_output.cpp).
    void OnCapture();
    void OnPrint();
    void OnBackup();
    // The recorder's card (main_view_device.cpp).
    void OnSetup();

    QString m_strCurrentRecord;
    QStringList m_playList;
    CMirnChart* m_pChart = nullptr;
    CPositionScrub* m_pScrub = nullptr;  // made with the first drag; the view owns it
    CClientSite m_player;
    // One value per picture of the loaded record; filled by the G-sensor loading.
    std::vector<double> m_gsensorX, m_gsensorY, m_gsensorZ;
    int32_t m_nGpsFlag = 0;
    std::array<CVideoWnd*, 2> m_pVideoWnd{nullptr, nullptr};
    int32_t m_nWindowCount = -1;
    int32_t m_nWindowValue = 0;
    int32_t m_nFirstWindow = 0;
    bool m_bMapShown = false;
    CalendarTime m_startTime, m_currentTime, m_endTime;
    std::vector<CUITrackLookButton*> m_buttons;
    QPixmap m_background;  // loaded on the first paint
    bool m_bBackgroundLoaded = false;
    CBitmapSlider* m_pPositionSlider = nullptr;
    QString m_strStartupFolder;
    CRecordFileList* m_pFileList = nullptr;
    std::vector<uint32_t> m_framePositions;
    std::vector<uint32_t> m_infoPositions;  // asked once: the player stops reading to answer
    int32_t m_nPositionCount = 620;
    GoogleMap* m_pMap = nullptr;
    double m_latitude = 0, m_longitude = 0;
    double m_lastLatitude = 0, m_lastLongitude = 0;
    int32_t m_nMapWidth = 320;
    int32_t m_nMapHeight = 494;
    std::vector<CLabel*> m_labels;
    CBitmapSlider* m_pSpeedSlider = nullptr;
    CBitmapSlider* m_pVolumeSlider = nullptr;
    QCheckBox* m_pCheckAll = nullptr;
    FolderChooser m_folderChooser;
    // Set while a record is being loaded: its modal G-sensor dialog lets timers and posted
    // reports through, which must not touch the player or start another load meanwhile.
    bool m_bLoading = false;
    bool m_bDoubleClickWaiting = false;  // a row double-clicked while a load ran
    // Pictures reported since timer 1024's last tick.
    int m_nFramesSinceTick = 0;

    CMainViewExport* m_pExport = nullptr;
    CMainViewTrips* m_pTrips = nullptr;
    CMainViewEvents* m_pEvents = nullptr;
    CNoticeBar* m_pNotice = nullptr;
    CSpeedMarks* m_pSpeedMarks = nullptr;
    // The record the latitude and longitude were reported for.
    QString m_strPositionRecord;
    // While a closed record's queued reports are dropped; while the play list loads (a record
    // that cannot be played is named in a notice, not a message box).
    bool m_bDroppingReports = false;
    bool m_bKeepPosition = false;
    bool m_bPlayListLoad = false;
    // While a play list crosses into its next record: the picture shown stays, the record
    // loads without showing its own first picture.
    bool m_bKeepPicture = false;
    bool m_bCrossing = false;
    // The loaded record's size at load (or at the last cut found), whether it was cut short
    // and its last second then.
    qint64 m_nLoadedFileSize = 0;
    bool m_bCutShort = false;
    CalendarTime m_cutEndTime;
    QElapsedTimer m_crossingClock;
    uint32_t m_nRecordSerial = 0;  // the player's record the view has loaded
    struct CachedRoute {
        qint64 size = -1;
        qint64 modified = 0;
        std::vector<RouteSecond> seconds;
    };
    std::map<QString, CachedRoute> m_routes;
    QElapsedTimer m_mapClock;  // since the map last moved  // since the last picture of the record before
    PictureObserver m_pictureObserver;  // under the main window's lock
    bool m_bMuted = false;
    CMainViewBookmarks* m_pBookmarks = nullptr;
    // A selected row's first picture while another record plays.
    CRowPreview* m_pRowPreview = nullptr;

    // The first picture of every second of the loaded record (for the map and the 10 s keys).
    std::vector<uint32_t> m_secondStarts;

    // The top-level window holding the main video window while it is full screen.
    QWidget* m_pFullScreenHost = nullptr;
    QWidget* m_pKeysWindow = nullptr;

    // Qt's ids of the two window timers (0 when not running).
    int m_frameTimer = 0;
    int m_secondTimer = 0;
};

}  // namespace kov
