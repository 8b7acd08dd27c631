// The EVENTS view over a large catalogue (made by bench/scripts/library_review_queue.sh, or any
// catalogue given): the first page shown from the switch's click (the catalogue opened, the
// newest 500 read, listed and painted), the view shown again, and a change of each filter, each
// against the same question asked of the catalogue alone in the same run, and against its
// budget (300 ms for the first page, 200 ms for a filter). On PostgreSQL also another desk's
// status change: from its review to the row showing it, through the server's notice.
// Usage: bench_events_view LOCATION [ROUNDS]
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/main_view/main_view.h"
#include "app/main_view/main_view_events.h"
#include "bench/gui/window_bench.h"
#include "library/fleet.h"
#include "text/text_table.h"

namespace {

using Steady = std::chrono::steady_clock;

double ms_since(Steady::time_point t0) { return std::chrono::duration<double, std::milli>(Steady::now() - t0).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The list painted now, as the next frame would show it.
void paint(QTreeWidget* list) {
    list->viewport()->repaint();
    QCoreApplication::processEvents();
}

// `reference` names what `reference_ms` timed alone.
void line(const char* what, double view_ms, double reference_ms, double budget_ms,
          const char* reference = "the query alone") {
    std::printf("%s: view %.1f ms, %s %.1f ms (ratio %.2f); budget %.0f ms: %.2f of it (%s)\n", what, view_ms,
                reference, reference_ms, reference_ms > 0 ? view_ms / reference_ms : 0.0, budget_ms,
                view_ms / budget_ms, view_ms <= budget_ms ? "holds" : "over");
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kov;
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_events_view LOCATION [ROUNDS]\n");
        return 2;
    }
    bench::prepare_window_bench();
    QApplication app(argc, argv);
    bench::quiet_window_bench();
    const QString location = QString::fromLocal8Bit(argv[1]);
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QString error;
    const auto desk = library::Fleet::Open(location, library::Access::ReadWrite, &error);
    if (!desk) {
        std::fprintf(stderr, "bench_events_view: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    // The same page asked of the catalogue alone.
    auto query_ms = [&](const library::EventQuery& base) {
        std::vector<double> t;
        for (int i = 0; i < rounds; ++i) {
            library::EventQuery q = base;
            q.limit = CMainViewEvents::kShownAtMost;
            std::vector<library::FleetEvent> out;
            const auto t0 = Steady::now();
            if (!desk->Events(q, &out, &error)) std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
            t.push_back(ms_since(t0));
        }
        return median(t);
    };

    const QString empty = QDir::tempPath() + QStringLiteral("/kov_bench_events_view");
    QDir().mkpath(empty);
    SetLangFile(empty + QStringLiteral("/kov_lang.ini"));
    C_mirn_eye_player_exe_view view(nullptr, empty);
    view.show();
    QCoreApplication::processEvents();
    auto* events = view.findChild<CMainViewEvents*>(QStringLiteral("mainViewEvents"));
    events->SetLocation(location);
    events->SetMessage([](QWidget*, const QString& text) { std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData()); });
    QTreeWidget* list = events->EventList();

    library::EventQuery queue;
    queue.status = "new";
    auto t0 = Steady::now();
    events->ToggleButton()->click();
    paint(list);
    const double first = ms_since(t0);
    std::printf("events view over %s: %d rows listed, notices: %s\n", desk->Describe().toLocal8Bit().constData(),
                list->topLevelItemCount(), events->Notified() ? "yes" : "no (a look every 2 s)");
    line("first page (catalogue opened)", first, query_ms(queue), 300);
    std::vector<double> again;
    for (int i = 0; i < rounds; ++i) {
        events->ToggleButton()->click();  // back to the files
        t0 = Steady::now();
        events->ToggleButton()->click();
        paint(list);
        again.push_back(ms_since(t0));
    }
    line("first page (shown again)", median(again), query_ms(queue), 300);

    // Each from the view as it stood before (`before`, not timed): one reload is timed.
    struct Filter {
        const char* name;
        std::function<void()> before, set;
        library::EventQuery query;
    };
    library::EventQuery all, braking, van, day, reviewed;
    braking.kind = "braking";
    van.vehicle = "Van 3";
    reviewed.status = "reviewed";
    const QDate last = QDate(2027, 1, 10);  // the catalogue's events run on to late January
    day.range.to = QDateTime(last, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() + 86400000 - 1;
    auto queue_only = [&] { events->SetStatusFilter("new"); };
    auto every_status = [&] { events->SetStatusFilter(""); };
    const Filter filters[] = {
        {"filter: new to all statuses", queue_only, [&] { events->SetStatusFilter(""); }, all},
        {"filter: new to reviewed", queue_only, [&] { events->SetStatusFilter("reviewed"); }, reviewed},
        {"filter: all to kind braking", every_status, [&] { events->SetKindFilter("braking"); }, braking},
        {"filter: all to vehicle Van 3", every_status, [&] { events->SetVehicleFilter("Van 3"); }, van},
        {"filter: all to the days up to one", every_status, [&] { events->To()->setDate(last); }, day},
    };
    for (const Filter& f : filters) {
        std::vector<double> t;
        for (int i = 0; i < rounds; ++i) {
            f.before();
            paint(list);
            t0 = Steady::now();
            f.set();
            paint(list);
            t.push_back(ms_since(t0));
            events->SetKindFilter("");
            events->SetVehicleFilter("");
            events->To()->setDate(events->To()->minimumDate());
        }
        line(f.name, median(t), query_ms(f.query), 200);
    }

    // Another desk's status change, seen in the view.
    if (events->Notified()) {
        const auto other = library::Fleet::Open(location, library::Access::ReadWrite, &error);
        events->SetStatusFilter("");
        std::vector<double> seen, review;
        const char* statuses[] = {"dismissed", "coached"};
        for (int i = 0; i < rounds && other; ++i) {
            const int64_t id = events->ShownEvents().at(0).id;
            const std::string status = statuses[i % 2];
            library::ReviewRow row;
            t0 = Steady::now();
            if (!other->Review(id, status, "", library::CurrentActor(), &row, &error)) break;
            review.push_back(ms_since(t0));
            while (events->ShownEvents().empty() || events->ShownEvents()[0].id != id ||
                   events->ShownEvents()[0].status != status) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                if (ms_since(t0) > 30000) break;
            }
            paint(list);
            seen.push_back(ms_since(t0));
        }
        line("another desk's change seen", median(seen), median(review), 2000, "its review alone");
    }
    return 0;
}
