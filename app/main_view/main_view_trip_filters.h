// The TRIPS view's filters in the title bar while the trips are shown: the recorder's days from
// and to ("any" at either end) and a vehicle of the library ("all vehicles").
#pragma once

#include <QObject>
#include <QString>

class QComboBox;
class QDateEdit;
class QWidget;

namespace kov {

class IViewHost;
class CMainViewTrips;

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
