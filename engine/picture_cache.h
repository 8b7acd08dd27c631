#pragma once
// Copies of decoded pictures kept by their picture position (chunk position), within a byte
// budget: the pictures of one group that a back step can show again without decoding the group
// from its key picture once more. The oldest copies go first when the budget is reached.
// Thread-safe: the decode thread adds and presents, the caller asks what is kept.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "engine/engine_types.h"
#include "platform/aligned_buffer.h"

namespace kov {

// A picture with its own copy of the planes (the decoder's are valid only until its next call),
// or holding a decoded picture whose buffers outlive its decoder.
struct OwnedPicture {
    FrameInfo info;
    AlignedBuffer y, u, v;
    std::shared_ptr<const void> held;  // set instead of the copies
    size_t held_bytes = 0;
    const uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    // Copies `from`; false when memory runs out.
    bool copy(const FrameInfo& from);
    // Points into `from`'s planes, which `owner` keeps alive.
    void hold(const FrameInfo& from, std::shared_ptr<const void> owner);
    size_t bytes() const { return held ? held_bytes : y.size() + u.size() + v.size(); }
};

class PictureCache {
public:
    // About 24 pictures of 1280 x 1024; a whole group of 640 x 480.
    static constexpr size_t kDefaultBudget = size_t(48) << 20;

    explicit PictureCache(size_t budget = kDefaultBudget) : m_budget(budget) {}

    // Keeps a copy of the picture (planes and data); replaces one at the same position.
    void add(const FrameInfo& info);
    // Keeps the picture without copying it: `owner` keeps its planes alive.
    void add_held(const FrameInfo& info, std::shared_ptr<const void> owner);
    bool contains(int64_t chunk_position) const;
    // The kept picture (shared, so that dropping it from the cache leaves it whole for whoever
    // shows it); null when it is not kept.
    std::shared_ptr<const OwnedPicture> find(int64_t chunk_position) const;
    void clear();
    size_t bytes() const;
    size_t count() const;

private:
    void insert(std::shared_ptr<OwnedPicture> entry);

    mutable std::mutex m_lock;
    std::deque<std::shared_ptr<OwnedPicture>> m_entries;  // in the order they were added
    size_t m_bytes = 0;
    size_t m_budget;
};

}  // namespace kov
