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

// A picture with its own copy of the planes (the decoder's are valid only until its next call).
struct OwnedPicture {
    FrameInfo info;
    AlignedBuffer y, u, v;
    const uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    // Copies `from`; false when memory runs out.
    bool copy(const FrameInfo& from);
    size_t bytes() const { return y.size() + u.size() + v.size(); }
};

class PictureCache {
public:
    // About 24 pictures of 1280 x 1024; a whole group of 640 x 480.
    static constexpr size_t kDefaultBudget = size_t(48) << 20;

    explicit PictureCache(size_t budget = kDefaultBudget) : m_budget(budget) {}

    // Keeps a copy of the picture (planes and data); replaces one at the same position.
    void add(const FrameInfo& info);
    bool contains(int64_t chunk_position) const;
    // Copies the kept picture into `out` (its buffers reused); false when it is not kept.
    bool copy_out(int64_t chunk_position, OwnedPicture* out) const;
    void clear();
    size_t bytes() const;
    size_t count() const;

private:
    mutable std::mutex m_lock;
    std::deque<std::unique_ptr<OwnedPicture>> m_entries;  // in the order they were added
    size_t m_bytes = 0;
    size_t m_budget;
};

}  // namespace kov
