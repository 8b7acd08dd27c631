#pragma once
// A heap byte buffer whose start is aligned (16 bytes by default) with spare bytes at the end,
// as picture and payload buffers need for vector loads and stores that run past the data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace kov {

class AlignedBuffer {
public:
    static constexpr size_t kAlignment = 16;
    static constexpr size_t kSpare = 24;

    AlignedBuffer() = default;
    // size bytes of data plus `spare` bytes; false-y (empty) when the allocation fails.
    explicit AlignedBuffer(size_t size, size_t spare = kSpare) { allocate(size, spare); }

    bool allocate(size_t size, size_t spare = kSpare) {
        const size_t total = (size + spare + kAlignment - 1) / kAlignment * kAlignment;
        data_.reset(static_cast<uint8_t*>(std::aligned_alloc(kAlignment, total ? total : kAlignment)));
        size_ = data_ ? size : 0;
        capacity_ = data_ ? total : 0;
        return data_ != nullptr;
    }
    void reset() { data_.reset(); size_ = capacity_ = 0; }

    uint8_t* data() { return data_.get(); }
    const uint8_t* data() const { return data_.get(); }
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, Free> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace kov
