// The library in the main window: a TRIPS view in place of the record file list (one row per
// trip, newest first; a double click plays the trip's records as one play list; selecting one
// draws its whole route on the map), importing a folder under the progress dialog (its context
// menu, or a folder dropped on it), and the map's "Recordings near here..." for a right-clicked
// place. The library is opened the first time it is needed: OPEN and the file list never need it.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/library.h"
#include "library/trips.h"

class QDialog;
class QMenu;
class QTimer;
class QPushButton;
class QTreeWidget;

namespace kov {

class CRecordFileList;
class GoogleMap;
class IViewHost;

inline constexpr double kNearRadiusMetres = 100;

class CMainViewTrips : public QObject {
    Q_OBJECT
public:
    // The trips take the place of `files` and its column `titles`; `map` (may be null) draws a
    // trip's route and offers its places' menu.
    CMainViewTrips(IViewHost& host, CRecordFileList* files, std::vector<QWidget*> titles,
                   GoogleMap* map);
    ~CMainViewTrips() override;

    // Dialogs a test replaces: the folder chooser of the import and the message box.
    using FolderChooser = std::function<QString(QWidget* owner)>;
    using Message = std::function<void(QWidget* owner, const QString& text)>;
    void SetFolderChooser(FolderChooser c) { m_chooser = std::move(c); }
    void SetMessage(Message m) { m_message = std::move(m); }
    // Another library than KOV_LIBRARY's or the data folder's (tests).
    void SetLocation(const QString& location);
    const QString& Location() const { return m_location; }

    // The header button: the trips in place of the file list, or back.
    void ShowTrips(bool on);
    bool TripsShown() const;
    // Reads the trips again (after an import).
    void Refresh();
    // The trips shown: those overlapping the range and with a record of the vehicle ("": all).
    void SetFilter(const library::TimeRange& range, const std::string& vehicle);
    const std::vector<std::string>& ShownVehicles() const { return m_vehicles; }  // in row order

    QTreeWidget* TripList() const { return m_list; }
    QPushButton* ToggleButton() const { return m_toggle; }
    const std::vector<library::Trip>& ShownTrips() const { return m_trips; }  // in row order

    void SelectTrip(int row);  // draws its route
    void PlayTrip(int row);
    // Imports a folder under the progress dialog; Esc stops before the next record.
    void ImportFolder(const QString& folder);
    void ChooseAndImport();

    // The place's menu and its dialog (the map's right click calls them).
    QMenu* MakePlaceMenu(double latitude, double longitude, QWidget* parent);
    // A dialog listing the passes near the place (or a message when none); null when none.
    QDialog* ShowRecordingsNear(double latitude, double longitude);
    // What a double click on a pass's row does: plays its record from that picture.
    void PlayPass(const library::Pass& pass);

signals:
    // The trips took the file list's place (or gave it back).
    void tripsShown(bool on);
    // An import wrote into the library (it may have made it).
    void libraryChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    library::Library* Open();
    void ShowLibraryError();
    // While the trips are shown: reads them again once another import has changed the records.
    void WatchForChanges();
    bool Reload(bool report);  // false when the library could not be read (said when `report`)

    IViewHost& m_host;
    QWidget* m_view;  // the owner of its widgets and dialogs
    CRecordFileList* m_files;
    std::vector<QWidget*> m_titles;
    GoogleMap* m_map;
    QPushButton* m_toggle = nullptr;
    QTreeWidget* m_list = nullptr;
    QString m_location;
    std::unique_ptr<library::Library> m_library;
    QString m_error;
    std::vector<library::Trip> m_trips;
    std::vector<std::string> m_vehicles;  // each shown trip's
    library::TimeRange m_range;
    std::string m_vehicle;
    QTimer* m_watch = nullptr;
    std::string m_stamp;  // the records as the list shows them
    FolderChooser m_chooser;
    Message m_message;
};

}  // namespace kov
