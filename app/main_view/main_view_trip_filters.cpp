#include "app/main_view/main_view_trip_filters.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>

#include <set>

#include "app/main_view/view_host.h"
#include "app/main_view/main_view_trips.h"
#include "library/fleet.h"
#include "text/text_table.h"

namespace kov {

namespace {

constexpr QRect kFromRect(520, 23, 92, 17);
constexpr QRect kToRect(616, 23, 92, 17);
constexpr QRect kVehicleRect(712, 23, 96, 17);
const QDate kAny(2000, 1, 1);  // the edits' lowest day, shown as "any"

}  // namespace

QDateEdit* MakeDayEdit(QWidget* parent, const QRect& rect, const char* name) {
    auto* e = new QDateEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(rect);
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    e->setCalendarPopup(true);
    e->setMinimumDate(kAny);
    e->setSpecialValueText(GetLangText(lang::FILTER_ANY_DAY));
    e->setDate(kAny);
    e->setFocusPolicy(Qt::ClickFocus);
    e->hide();
    return e;
}

library::TimeRange DaysRange(const QDateEdit* from, const QDateEdit* to) {
    library::TimeRange range;
    // The recorder's days: from the first day's start to the last day's end.
    if (from->date() != kAny) range.from = QDateTime(from->date(), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    if (to->date() != kAny)
        range.to = QDateTime(to->date(), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() + 86400000 - 1;
    return range;
}

QComboBox* MakeVehicleBox(QWidget* parent, const QRect& rect, const char* name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(rect);
    box->setFocusPolicy(Qt::NoFocus);
    box->addItem(GetLangText(lang::FILTER_ALL_VEHICLES), QString());
    box->hide();
    return box;
}

void FillVehicleBox(QComboBox* box, library::Fleet& fleet) {
    std::vector<library::CardRow> cards;
    QString error;
    if (!fleet.Cards(&cards, &error)) return;  // the list says why the library is not there
    std::set<QString> names;
    for (const library::CardRow& c : cards)
        if (!c.vehicle.empty()) names.insert(QString::fromStdString(c.vehicle));
    const QString chosen = box->currentData().toString();
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItem(GetLangText(lang::FILTER_ALL_VEHICLES), QString());
    for (const QString& n : names) box->addItem(n, n);
    box->setCurrentIndex(std::max(0, box->findData(chosen)));
}

CMainViewTripFilters::CMainViewTripFilters(IViewHost& host, CMainViewTrips* trips)
    : QObject(host.Widget()), m_view(host.Widget()), m_trips(trips) {
    QWidget* view = m_view;
    setObjectName(QStringLiteral("tripFilters"));
    m_from = MakeDayEdit(view, kFromRect, "tripFrom");
    m_to = MakeDayEdit(view, kToRect, "tripTo");
    m_vehicle = MakeVehicleBox(view, kVehicleRect, "tripVehicle");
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
    if (const auto fleet = library::Fleet::Open(location, library::Access::Read, &error))
        FillVehicleBox(m_vehicle, *fleet);  // else the trips say why the library is not there
}

void CMainViewTripFilters::Apply() {
    m_trips->SetFilter(DaysRange(m_from, m_to), m_vehicle->currentData().toString().toStdString());
}

}  // namespace kov
