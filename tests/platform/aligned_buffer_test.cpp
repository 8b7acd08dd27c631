/*
 * Allocates buffers from zero to 921600 bytes and checks alignment, reported size and spare room,
 * then fills each one to its whole capacity so that a short allocation shows.
 */
#include "platform/aligned_buffer.h"

#include <gtest/gtest.h>

namespace kov {

TEST(AlignedBuffer, StartIsAlignedAndSpareBytesAreWritable) {
    for (size_t size : {size_t{0}, size_t{1}, size_t{7}, size_t{4096}, size_t{921600}}) {
        AlignedBuffer b(size);
        ASSERT_TRUE(b);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data()) % AlignedBuffer::kAlignment, 0u);
        EXPECT_EQ(b.size(), size);
        EXPECT_GE(b.capacity(), size + AlignedBuffer::kSpare);
        std::memset(b.data(), 0xAB, b.capacity());  // ASan catches a short allocation
    }
}

}  // namespace kov
