// The map's whole route for what is loaded (the record, or every record of the play list), and
// seeking to the picture of a point clicked on it.
#include "app/main_view/main_view.h"

#include <QFile>

#include "ui/widgets/google_map.h"

namespace kov {
namespace {

constexpr double kKnotsToKmh = 1.852;

}  // namespace

void C_mirn_eye_player_exe_view::UpdateMapRoute() {
    std::vector<MapRoutePoint> points;
    m_secondStarts.clear();
    const QStringList records = m_playList.isEmpty() ? QStringList{m_strCurrentRecord} : m_playList;
    for (const QString& record : records) {
        // Only the loaded record's points lead to its pictures; the others are drawn.
        const bool loaded = record == m_strCurrentRecord;
        for (const RouteSecond& s : RouteOf(record)) {
            if (loaded) m_secondStarts.push_back(s.first_picture);
            points.push_back({s.latitude, s.longitude, s.speed * kKnotsToKmh,
                              loaded ? static_cast<int>(s.first_picture) : -1});
        }
        // Records are drawn as lines of their own.
        points.push_back({-9, -9, 0, -1});
    }
    m_pMap->SetRoute(points, m_nPositionCount);
}

}  // namespace kov
