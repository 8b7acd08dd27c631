// The main form: the skin picture with every control of the window on it, the two video
// windows, the G-sensor chart, the map page and the record file list, and the one player.
//
// Input arrives as it does for a form view: button clicks as commands by dialog id
// (OnCommand), posted window messages by their numbers (OnMessage), window timers by their ids
// (OnTimer). Each command and message has one handler.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/client_site.h"
#include "engine/engine_types.h"

class QCheckBox;

namespace kov {

class CBitmapSlider;
class CLabel;
class CMirnChart;
class CRecordFileList;
class CUITrackLookButton;
class CVideoWnd;
class GoogleMap;

class C_mirn_eye_player_exe_view : public QWidget {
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

    // Commands by dialog id (buttons, the check-all box). False for a command not handled.
    bool OnCommand(int id);
    // Posted window messages by number. False for a message not handled.
    bool OnMessage(unsigned msg, quintptr wParam, qintptr lParam);
    // Window timers by id.
    void OnTimer(int id);

    CClientSite& Player() { return m_player; }
    CVideoWnd* VideoWindow(int index) const { return m_pVideoWnd[index]; }  // 0 main, 1 preview
    CMirnChart* Chart() const { return m_pChart; }
    GoogleMap* MapPage() const { return m_pMap; }
    CRecordFileList* FileList() const { return m_pFileList; }
    QCheckBox* CheckAllBox() const { return m_pCheckAll; }
    CUITrackLookButton* Button(int id) const;
    CBitmapSlider* Slider(int id) const;
    CLabel* Label(int id) const;

    const QString& CurrentRecord() const { return m_strCurrentRecord; }
    const QStringList& PlayList() const { return m_playList; }
    const QString& StartupFolder() const { return m_strStartupFolder; }
    bool IsTimerRunning(int id) const;

    // The open parameters for a record file.
    static OpenParams MakeOpenParams(const QString& path, void* window);

    // Pictures of the preview playback: channels 0 and 1 go to the preview window.
    static void PreviewRenderCallback(const FrameInfo& frame, void* context);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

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

    // Qt's ids of the two window timers (0 when not running).
    int m_frameTimer = 0;
    int m_secondTimer = 0;
};

}  // namespace kov
