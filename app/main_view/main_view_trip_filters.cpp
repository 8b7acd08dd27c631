#include "app/main_view/main_view_trip_filters.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>

#include <set>

#include "app/main_view/view_host.h"
#include "app/main_view/main_view_trips.h"
#include "library/fleet.h"

namespace kov {

namespace {

constexpr QRect kFromRect(520, 23, 92, 17);
constexpr QRect kToRect(616, 23, 92, 17);
constexpr QRect kVehicleRect(712, 23, 96, 17);
const QDate kAny(2000, 1, 1);  // the edits' lowest day, shown as "any"

QDateEdit* DayEdit(QWidget* parent, const QRect& rect, const char* name) {
    auto* e = new QDateEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(rect);
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    e->setCalendarPopup(true);
    e->setMinimumDate(kAny);
    e->setSpecialValueText(QStringLiteral("any"));
    e->setDate(kAny);
    e->setFocusPolicy(Qt::ClickFocus);
    e->hide();
    return e;
}

}  // namespace

CMainViewTripFilters::CMainViewTripFilters(IViewHost& host, CMainViewTrips* trips)
    : QObject(host.Widget()), m_view(host.Widget()), m_trips(trips) {
    QWidget* view = m_view;
    setObjectName(QStringLiteral("tripFilters"));
    m_from = DayEdit(view, kFromRect, "tripFrom");
    m_to = DayEdit(view, kToRect, "tripTo");
    m_vehicle = new QComboBox(view);
    m_vehicle->setObjectName(QStringLiteral("tripVehicle"));
    m_vehicle->setGeometry(kVehicleRect);
    m_vehicle->setFocusPolicy(Qt::NoFocus);
    m_vehicle->addItem(QStringLiteral("all vehicles"), QString());
    m_vehicle->hide();
    connect(m_from, &QDateEdit::dateChanged, this, &CMainViewTripFilters::Apply);
    connect(m_to, &QDateEdit::dateChanged, this, &CMainViewTripFilters::Apply);
    connect(m_vehicle, &QComboBox::currentIndexChanged, this, &CMainViewTripFilters::Apply);
    connect(trips->ToggleButton(), &QPushButton::toggled, this, &CMainViewTripFilters::Show);
}

void CMainViewTripFilters::Show(bool on) {
    if (on) FillVehicles(m_trips->Location());
    for (QWidget* w : {static_cast<QWidget*>(m_from), static_cast<QWidget*>(m_to), static_cast<QWidget*>(m_vehicle)}) {
        w->setVisible(on);
        if (on) w->raise();
    }
}

void CMainViewTripFilters::FillVehicles(const QString& location) {
    QString error;
    const auto fleet = library::Fleet::Open(location, library::Access::Read, &error);
    std::vector<library::CardRow> cards;
    if (!fleet || !fleet->Cards(&cards, &error)) return;  // the trips say why the library is not there
    std::set<QString> names;
    for (const library::CardRow& c : cards)
        if (!c.vehicle.empty()) names.insert(QString::fromStdString(c.vehicle));
    const QString chosen = m_vehicle->currentData().toString();
    const QSignalBlocker quiet(m_vehicle);
    m_vehicle->clear();
    m_vehicle->addItem(QStringLiteral("all vehicles"), QString());
    for (const QString& n : names) m_vehicle->addItem(n, n);
    m_vehicle->setCurrentIndex(std::max(0, m_vehicle->findData(chosen)));
}

void CMainViewTripFilters::Apply() {
    library::TimeRange range;
    // The recorder's days: from the first day's start to the last day's end.
    if (m_from->date() != kAny)
        range.from = QDateTime(m_from->date(), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    if (m_to->date() != kAny)
        range.to = QDateTime(m_to->date(), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() + 86400000 - 1;
    m_trips->SetFilter(range, m_vehicle->currentData().toString().toStdString());
}

}  // namespace kov
