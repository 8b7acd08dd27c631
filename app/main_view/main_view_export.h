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
#include "features/export/export_jobs.h"

class QMenu;
class QWidget;

namespace kov {

class C_mirn_eye_player_exe_view;
struct EvidenceRequest;
class CRecorderClockLabel;
class CSliderMarks;

// An event's kind in the user's language, and the tip of its mark on the chart.
QString EventKindText(EventKind kind);
QString EventTip(const DrivingEvent& e);

class CMainViewExport : public QObject {
    Q_OBJECT
public:
    explicit CMainViewExport(C_mirn_eye_player_exe_view* view);

    // The dialogs an export asks; tests replace them. The defaults are the system's save-file
    // dialog and message boxes with the MESSAGE_TITLE caption.
    using SaveChooser = std::function<QString(QWidget* owner, const QString& suggested,
                                              const QString& filter)>;
    using Question = std::function<bool(QWidget* owner, const QString& text)>;
    using Message = std::function<void(QWidget* owner, const QString& text)>;
    void SetSaveChooser(SaveChooser c) { m_chooser = std::move(c); }
    void SetQuestion(Question q) { m_question = std::move(q); }
    void SetMessage(Message m) { m_message = std::move(m); }
    void SetNotice(Message m) { m_notice = std::move(m); }  // news that is no fault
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
    void Run(const Job& job);
    QString Suggested(const QStringList& records, const char* extension) const;
    // The record the events and marks belong to is loaded for playback.
    bool Playing() const;
    int CurrentPicture() const;
    void JumpToEvent(size_t index);
    void ShowMarks();

    C_mirn_eye_player_exe_view* m_view;
    CSliderMarks* m_marks = nullptr;
    CRecorderClockLabel* m_clock = nullptr;
    QString m_record;  // the loaded record the events and marks belong to
    int m_clicked_row = -1;  // the row the context menu was opened on
    std::vector<DrivingEvent> m_events;
    int m_frames_per_second = 30;
    int m_in = -1, m_out = -1;
    int m_last_event = -1;  // the event jumped to last
    SaveChooser m_chooser;
    Question m_question;
    Message m_message, m_notice;
    SealAsker m_seal;
};

}  // namespace kov
