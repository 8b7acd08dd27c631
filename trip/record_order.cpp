#include "trip/record_order.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace kov {

std::vector<size_t> order_by_utc_start(const std::vector<TripRecord>& trips,
                                       const std::vector<RecorderClock>& clocks) {
    std::vector<int64_t> start(trips.size(), std::numeric_limits<int64_t>::max());
    for (size_t i = 0; i < trips.size(); ++i) {
        if (trips[i].seconds.empty()) continue;
        const int64_t local = calendar_to_epoch_ms(trips[i].seconds.front().time);
        start[i] = i < clocks.size() ? clocks[i].utc_ms(local) : local;
    }
    std::vector<size_t> order(trips.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return start[a] < start[b]; });
    return order;
}

}  // namespace kov
