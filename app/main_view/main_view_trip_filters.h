// The TRIPS view's filters in the title bar while the trips are shown: the recorder's days from
// and to ("any" at either end) and a vehicle of the library ("all vehicles"); the day edits and
// the vehicle box are made here for the EVENTS view too.
#pragma once

#include <QObject>
#include <QString>

#include "library/library.h"

class QComboBox;
class QDateEdit;
class QRect;
class QWidget;

namespace kov {

namespace library {
class Fleet;
}

class IViewHost;
class CMainViewTrips;

// A day of the recorder's clock, hidden until shown; its lowest day reads "any".
QDateEdit* MakeDayEdit(QWidget* parent, const QRect& rect, const char* name);
// From the first day's start to the last day's end; "any" leaves that side open.
library::TimeRange DaysRange(const QDateEdit* from, const QDateEdit* to);
// A box of "all vehicles" (data "") and the library's vehicles (data their names), hidden.
QComboBox* MakeVehicleBox(QWidget* parent, const QRect& rect, const char* name);
// Lists the fleet's vehicles again, keeping the one chosen where it is still there.
void FillVehicleBox(QComboBox* box, library::Fleet& fleet);

class CMainViewTripFilters : public QObject {
    Q_OBJECT
public:
    CMainViewTripFilters(IViewHost& host, CMainViewTrips* trips);

    QDateEdit* From() const { return m_from; }
    QDateEdit* To() const { return m_to; }
    QComboBox* Vehicle() const { return m_vehicle; }
    // The vehicles listed again from the library (when the trips are shown).
    void FillVehicles(const QString& location);
    void Apply();  // the filters to the trips

private:
    void Show(bool on);

    QWidget* m_view;  // the filters' owner
    CMainViewTrips* m_trips;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QComboBox* m_vehicle = nullptr;
};

}  // namespace kov
