// The library's driving events in the main window: an EVENTS view in place of the record file
// list, newest first, with each event's vehicle, kind, peak and review status; filters by status,
// vehicle and kind;
// Enter or a double click plays the record from 5 s before the event; keys set the status
// (N new, V reviewed, D dismissed, C needs coaching, K coached; T asks a note and keeps the
// status with it). What another desk changes shows at the next look, every two seconds.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/fleet.h"

class QComboBox;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace kov {

class CLabel;
class CMainViewTrips;
class CRecordFileList;
class IViewHost;

class CMainViewEvents : public QObject {
    Q_OBJECT
public:
    // The list takes the file list's place, its title labels stepping aside; the trips and the
    // events are shown one at a time.
    CMainViewEvents(IViewHost& host, CRecordFileList* files, CMainViewTrips* trips,
                    std::vector<CLabel*> titles);
    ~CMainViewEvents() override;

    using Message = std::function<void(QWidget* owner, const QString& text)>;
    void SetMessage(Message m) { m_message = std::move(m); }
    // Asks the note (T); false: cancelled. Tests replace it.
    using NoteAsker = std::function<bool(QWidget* owner, QString* note)>;
    void SetNoteAsker(NoteAsker a) { m_ask_note = std::move(a); }
    void SetLocation(const QString& location);  // another library than the user's (tests)

    void ShowEvents(bool on);
    bool EventsShown() const;
    // The status shown ("" all); reads the list again.
    void SetStatusFilter(const std::string& status);
    void SetVehicleFilter(const std::string& vehicle);  // "" all
    void SetKindFilter(const std::string& kind);        // "" all
    // Reads the list again when another desk changed it since (the timer's look).
    void LookForChanges();

    QTreeWidget* EventList() const { return m_list; }
    QPushButton* ToggleButton() const { return m_toggle; }
    QComboBox* StatusFilter() const { return m_filter; }
    QComboBox* VehicleFilter() const { return m_vehicleFilter; }
    QComboBox* KindFilter() const { return m_kindFilter; }
    const std::vector<library::FleetEvent>& ShownEvents() const { return m_events; }  // row order

    void PlayEvent(int row);
    // false: refused (said)
    bool SetStatus(int row, const std::string& status, const std::string& note = {});

    static constexpr int kShownAtMost = 500;  // the newest of them
    static constexpr int64_t kLeadMs = 5000;  // played from this long before the event

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    library::Fleet* Open();
    bool Reload();
    void ReloadOrSay();
    void FillVehicles();
    static void Choose(QComboBox* box, const std::string& value);

    IViewHost& m_host;
    QWidget* m_view;  // the owner of the list, its switch and dialogs
    CRecordFileList* m_files;
    CMainViewTrips* m_trips;
    std::vector<CLabel*> m_titles;
    QPushButton* m_toggle = nullptr;
    QComboBox* m_filter = nullptr;
    QComboBox* m_vehicleFilter = nullptr;
    QComboBox* m_kindFilter = nullptr;
    QTreeWidget* m_list = nullptr;
    QTimer* m_watch = nullptr;
    QString m_location, m_error;
    std::unique_ptr<library::Fleet> m_fleet;
    std::vector<library::FleetEvent> m_events;
    std::string m_status, m_vehicle, m_kind, m_stamp;
    Message m_message;
    NoteAsker m_ask_note;
};

}  // namespace kov
