// The trip exports in the main window: the record file list's context menu (route, data,
// video clip, evidence pack), the clip's in and out marks on the position slider (I, O), and
// the driving events of the loaded record on the G-sensor chart with N / P to jump to the next / previous
// one. Exports run on the progress dialog's worker and can be stopped there.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

#include "trip/driving_events.h"
#include "features/export/evidence_report_text.h"
#include "features/export/export_jobs.h"

class QMenu;
class QUrl;
class QWidget;

namespace kov {

struct EvidenceRequest;
class CBitmapSlider;
class CLabel;
class CMirnChart;
class CRecordFileList;
class CRecorderClockLabel;
class CSliderMarks;
class IBookmarkStore;
class IViewHost;

// The notice after a pack or clip is written: `text` (with where it went), an information or,
// for `fault`, a warning box with an "Open folder" button; true when that button was pressed.
bool AskOpenWrittenFolder(QWidget* owner, const QString& text, bool fault);

// The tip of an event's mark on the chart (its kind's text: EventKindText).
QString EventTip(const DrivingEvent& e);

class CMainViewExport : public QObject {
    Q_OBJECT
public:
    // The widgets it works on: the list its menu belongs to, the position slider its marks
    // stand on, the chart its events are drawn on, the GPS indicator its clock's tooltip goes
    // to; `bookmarks` lends the store the exports read.
    struct Parts {
        CRecordFileList* list = nullptr;
        CBitmapSlider* position = nullptr;
        CMirnChart* chart = nullptr;
        CLabel* gps_indicator = nullptr;
        std::function<IBookmarkStore&()> bookmarks;
    };
    CMainViewExport(IViewHost& host, Parts parts);

    // The dialogs an export asks; tests replace them. The defaults are the system's save-file
    // dialog and message boxes with the MESSAGE_TITLE caption.
    using SaveChooser = std::function<QString(QWidget* owner, const QString& suggested,
                                              const QString& filter)>;
    using Question = std::function<bool(QWidget* owner, const QString& text)>;
    using Message = std::function<void(QWidget* owner, const QString& text)>;
    // What is chosen is remembered: the next export suggests the same folder.
    void SetSaveChooser(SaveChooser c) { m_chooser = Remembering(std::move(c)); }
    void SetQuestion(Question q) { m_question = std::move(q); }
    void SetMessage(Message m) { m_message = std::move(m); }
    // The evidence pack's folder: the system's folder chooser, which can pick an existing empty
    // folder or make a new one. What is chosen is remembered as a save's is.
    using FolderChooser = std::function<QString(QWidget* owner, const QString& suggested)>;
    void SetFolderChooser(FolderChooser c) { m_folder_chooser = std::move(c); }
    // After a pack or clip is written (AskOpenWrittenFolder), and how a folder is opened then
    // (the desktop's file manager through QDesktopServices).
    using WrittenNotice = std::function<bool(QWidget* owner, const QString& text, bool fault)>;
    void SetWrittenNotice(WrittenNotice n) { m_written = std::move(n); }
    using FolderOpener = std::function<bool(const QUrl& folder)>;
    void SetFolderOpener(FolderOpener o) { m_open_folder = std::move(o); }
    // How evidence packs are signed and time-stamped (asked once, kept); tests replace it.
    using SealAsker = std::function<bool(QWidget* owner, EvidenceRequest* request)>;
    void SetSealAsker(SealAsker a) { m_seal = std::move(a); }

    // After the view loaded a record for playback: its events, no marks.
    void OnRecordLoaded(const QString& path);

    // The records an export takes: the checked rows when the menu was opened on one of them
    // (or on no row), else the right-clicked row; without a click, the selected row.
    QStringList ExportRecords() const;
    // The list's context menu for a right click on `clicked_row` (-1: none): a first line
    // saying how many records it will use, then its three actions (disabled without records).
    QMenu* MakeContextMenu(QWidget* parent, int clicked_row = -1);
    // The record of `records` whose pictures are of another size than the first one's, which
    // one clip cannot join; empty when they all match.
    static QString MismatchedPictureSize(const QStringList& records);
    void ExportRoute();
    void ExportData();
    void ExportClip();
    // The evidence pack into a new folder (the chooser's name).
    void ExportEvidence();

    // Keys I, O, N, P.
    void MarkIn();
    void MarkOut();
    void NextEvent();
    void PreviousEvent();

    const std::vector<DrivingEvent>& Events() const { return m_events; }
    int InMark() const { return m_in; }
    int OutMark() const { return m_out; }
    CSliderMarks* SliderMarks() const { return m_marks; }
    CRecorderClockLabel* ClockLabel() const { return m_clock; }

private:
    using Job = std::function<ExportOutcome(const std::atomic<bool>& stop,
                                            const ExportProgress& progress)>;
    ExportOutcome Run(const Job& job);
    // `text` and where it was `written` (a file or a folder); opens that folder when asked to.
    void TellWritten(const QString& text, const QString& written, bool fault);
    // The record's name in the last export folder, else the user's Videos folder, else home;
    // never the record's own folder (on a recorder, the card).
    QString Suggested(const QStringList& records, const char* extension) const;
    QString SuggestedFolder() const;
    SaveChooser Remembering(SaveChooser c);
    // The record the events and marks belong to is loaded for playback.
    bool Playing() const;
    int CurrentPicture() const;
    void JumpToEvent(size_t index);
    // Past the record's last event (direction > 0) or before its first: the play list's next
    // record with an event, or a notice that there is none.
    void CrossToEvent(int direction);
    void ShowMarks();

    IViewHost& m_host;
    QWidget* m_view;  // the owner of its dialogs
    Parts m_parts;
    CSliderMarks* m_marks = nullptr;
    CRecorderClockLabel* m_clock = nullptr;
    QString m_record;  // the loaded record the events and marks belong to
    int m_clicked_row = -1;  // the row the context menu was opened on
    std::vector<DrivingEvent> m_events;
    int m_frames_per_second = 30;
    int m_in = -1, m_out = -1;
    int m_last_event = -1;  // the event jumped to last
    SaveChooser m_chooser;
    QString m_lastFolder;  // where the last export went
    Question m_question;
    Message m_message;
    FolderChooser m_folder_chooser;
    WrittenNotice m_written;
    FolderOpener m_open_folder;
    SealAsker m_seal;
};

}  // namespace kov
