// The library's driving events in the main window: an EVENTS view in place of the record file
// list, newest first, with each event's small key picture, time, vehicle, kind, peak and review
// status; filters by status, vehicle, kind and the recorder's days. Enter or a double click
// plays the event's trip from 5 s before the event (main_view_events_play.cpp); keys set the
// status (N new, V reviewed, D dismissed, C needs coaching, K coached; T asks a note and keeps
// the status with it). What another desk changes shows at once on PostgreSQL (the server's
// notice), within two seconds on SQLite (a look at the review stamp).
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/fleet.h"

class QComboBox;
class QDateEdit;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace kov {

class CEventPictures;
class CLabel;
class CMainViewTrips;
class CRecordFileList;
class IViewHost;

namespace library {
class Library;
}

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
    // The days edited in From() and To() (read again when either changes).
    void ApplyDays();
    // Reads the list again when another desk changed it since (the timer's look, the notice's).
    void LookForChanges();
    // Whether another desk's changes arrive as the server's notices (PostgreSQL) rather than
    // through the two-second look.
    bool Notified() const { return m_notified; }

    QTreeWidget* EventList() const { return m_list; }
    QPushButton* ToggleButton() const { return m_toggle; }
    QComboBox* StatusFilter() const { return m_filter; }
    QComboBox* VehicleFilter() const { return m_vehicleFilter; }
    QComboBox* KindFilter() const { return m_kindFilter; }
    QDateEdit* From() const { return m_from; }
    QDateEdit* To() const { return m_to; }
    CEventPictures* Pictures() const { return m_pictures; }
    const std::vector<library::FleetEvent>& ShownEvents() const { return m_events; }  // row order

    // Plays the event's trip from 5 s before it (main_view_events_play.cpp).
    void PlayEvent(int row);
    // false: refused (said)
    bool SetStatus(int row, const std::string& status, const std::string& note = {});

    // Where an event plays from: the record of `pieces` (its trip, in order; `own` is the
    // event's) and its picture, `lead_ms` before the event's picture. Within its own record
    // by its picture rate; before the record's start, in the record before where that one
    // holds the moment, else the own record's first picture.
    struct Start {
        size_t record = 0;
        int64_t picture = 0;
    };
    static Start StartBefore(const library::FleetEvent& e, const std::vector<library::TripPiece>& pieces,
                             size_t own, int64_t lead_ms);

    static constexpr int kShownAtMost = 500;  // the newest of them
    static constexpr int64_t kLeadMs = 5000;  // played from this long before the event

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void FitColumns();


signals:
    void eventsShown(bool on);

private:
    library::Fleet* Open();
    void Watch();
    bool Reload();
    void ReloadOrSay();
    void FillRow(QTreeWidgetItem* item, const library::FleetEvent& e);
    // Asks the pictures of the rows on screen (soon: once the list has settled).
    void WantVisiblePictures();
    void PictureMade(const QString& path, qint64 picture);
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
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QTreeWidget* m_list = nullptr;
    QTimer* m_watch = nullptr;
    QTimer* m_soon = nullptr;      // the notices of a burst of changes make one look
    QTimer* m_onScreen = nullptr;  // the pictures of the rows on screen, once scrolling rests
    CEventPictures* m_pictures = nullptr;
    QString m_location, m_error;
    std::unique_ptr<library::Fleet> m_fleet;
    std::unique_ptr<library::Library> m_library;  // the trips of the events played
    bool m_notified = false;
    std::vector<library::FleetEvent> m_events;
    std::string m_status, m_vehicle, m_kind, m_stamp;
    library::TimeRange m_days;
    Message m_message;
    NoteAsker m_ask_note;
};

}  // namespace kov
