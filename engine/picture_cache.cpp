/*
 * Fills picture entries and keeps them in a byte-bounded queue. Both add paths build the entry
 * first, by copying planes or by sharing their owner, then pass it to insert(), which alone takes
 * the lock, so lookups never wait for a plane copy. The running byte total changes together with
 * the queue, under that same lock.
 */
#include "engine/picture_cache.h"

#include <algorithm>
#include <cstring>

namespace kov {

bool OwnedPicture::copy(const FrameInfo& from) {
    info = from;
    held.reset();
    held_bytes = 0;
    // Negative strides or heights count as zero. With strides 1280 and 640 and height 1024, luma
    // is 1310720 bytes and each chroma plane 640 * 512 = 327680.
    const size_t luma = size_t(std::max(from.luma_stride, 0)) * size_t(std::max(from.height, 0));
    const size_t chroma =
        size_t(std::max(from.chroma_stride, 0)) * size_t(std::max(from.height, 0) / 2);
    // Buffers of the right size are reused (a ring of pictures of one size).
    if ((y.size() != luma && !y.allocate(luma)) || (u.size() != chroma && !u.allocate(chroma)) ||
        (v.size() != chroma && !v.allocate(chroma)))
        return false;
    if (from.planes) {
        if (from.planes[0]) std::memcpy(y.data(), from.planes[0], luma);
        if (from.planes[1]) std::memcpy(u.data(), from.planes[1], chroma);
        if (from.planes[2]) std::memcpy(v.data(), from.planes[2], chroma);
    }
    // The info copied above still points at the source's planes; redirect it to this object's own
    // array.
    planes[0] = y.data();
    planes[1] = u.data();
    planes[2] = v.data();
    info.planes = planes;
    return true;
}

void OwnedPicture::hold(const FrameInfo& from, std::shared_ptr<const void> owner) {
    info = from;
    y.reset();
    u.reset();
    v.reset();
    held = std::move(owner);
    const size_t height = size_t(std::max(from.height, 0));
    held_bytes = size_t(std::max(from.luma_stride, 0)) * height +
                 2 * size_t(std::max(from.chroma_stride, 0)) * (height / 2);
    // The pointer array is copied too, since the owner keeps the planes alive but not necessarily
    // the caller's array.
    for (int i = 0; i < 3; ++i) planes[i] = from.planes ? from.planes[i] : nullptr;
    info.planes = planes;
}

void PictureCache::add(const FrameInfo& info) {
    auto entry = std::make_shared<OwnedPicture>();
    if (!entry->copy(info)) return;
    insert(std::move(entry));
}

void PictureCache::add_held(const FrameInfo& info, std::shared_ptr<const void> owner) {
    auto entry = std::make_shared<OwnedPicture>();
    entry->hold(info, std::move(owner));
    insert(std::move(entry));
}

void PictureCache::insert(std::shared_ptr<OwnedPicture> entry) {
    const FrameInfo& info = entry->info;
    const size_t bytes = entry->bytes();
    std::lock_guard<std::mutex> g(m_lock);
    // The replaced entry leaves first, so its bytes do not push out other pictures.
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if ((*it)->info.chunk_position == info.chunk_position) {
            m_bytes -= (*it)->bytes();
            m_entries.erase(it);
            break;
        }
    }
    // At 1966080 bytes a picture, the default budget of 50331648 holds 25; adding another drops
    // the front one.
    while (!m_entries.empty() && m_bytes + bytes > m_budget) {
        m_bytes -= m_entries.front()->bytes();
        m_entries.pop_front();
    }
    // A picture bigger than the whole budget is not kept, and the loop has emptied the queue by
    // then.
    if (bytes > m_budget) return;
    m_bytes += bytes;
    m_entries.push_back(std::move(entry));
}

bool PictureCache::contains(int64_t chunk_position) const {
    std::lock_guard<std::mutex> g(m_lock);
    for (const auto& e : m_entries)
        if (e->info.chunk_position == chunk_position) return true;
    return false;
}

std::shared_ptr<const OwnedPicture> PictureCache::find(int64_t chunk_position) const {
    std::lock_guard<std::mutex> g(m_lock);
    for (const auto& e : m_entries)
        if (e->info.chunk_position == chunk_position) return e;
    return nullptr;
}

void PictureCache::clear() {
    std::lock_guard<std::mutex> g(m_lock);
    m_entries.clear();
    m_bytes = 0;
}

size_t PictureCache::bytes() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_bytes;
}

size_t PictureCache::count() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_entries.size();
}

}  // namespace kov
