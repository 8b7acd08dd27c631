#include "engine/color_converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

namespace kov {
namespace {

// ---- references, written from the formulas ----------------------------------------------------

using Bgr = std::array<uint8_t, 3>;

int sat16(int v) { return std::clamp(v, -32768, 32767); }
uint8_t sat8(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }
// Signed 16 x 16 multiply keeping the high 16 bits (rounds toward minus infinity).
int mul_high(int a, int b) {
    const int p = a * b;
    return p >= 0 ? p / 65536 : -((-p + 65535) / 65536);
}

Bgr vector_reference(int y, int cb, int cr) {
    const int yp = y > 16 ? y - 16 : 0;
    const int u = 8 * (cb - 128), v = 8 * (cr - 128);
    const int Y = mul_high(8 * yp, 9576);
    const int g = sat16(mul_high(u, -3218) + mul_high(v, -6686));
    return {sat8(sat16(Y + mul_high(u, 16591))), sat8(sat16(Y + g)), sat8(sat16(Y + mul_high(v, 13123)))};
}

// ---- pictures ----------------------------------------------------------------------------------

struct ConvertedPicture {
    int width, height, luma_stride, chroma_stride;
    std::vector<uint8_t> y, u, v;
    const uint8_t* planes[3];

    ConvertedPicture(int w, int h, int ls, int cs)
        : width(w), height(h), luma_stride(ls), chroma_stride(cs),
          y(static_cast<size_t>(ls) * h), u(static_cast<size_t>(cs) * ((h + 1) / 2)), v(u.size()),
          planes{y.data(), u.data(), v.data()} {}
    uint8_t& Y(int x, int r) { return y[static_cast<size_t>(r) * luma_stride + x]; }
    uint8_t& U(int x, int r) { return u[static_cast<size_t>(r / 2) * chroma_stride + x / 2]; }
    uint8_t& V(int x, int r) { return v[static_cast<size_t>(r / 2) * chroma_stride + x / 2]; }
    void randomize(uint32_t seed) {
        std::mt19937 rng(seed);
        for (auto* p : {&y, &u, &v})
            for (auto& b : *p)
                b = static_cast<uint8_t>(rng());
    }
};

// The output pixel of picture row r, column x (rows are stored bottom-up).
const uint8_t* out_pixel(const uint8_t* out, const ConvertedPicture& p, int x, int r) {
    return out + (static_cast<size_t>(p.height - 1 - r) * p.width + x) * 3;
}

using Reference = Bgr (*)(int, int, int);

// Compares columns [0, converted) of every row with the reference; returns the mismatch count
// and reports the first few.
int compare(const uint8_t* out, ConvertedPicture& p, int converted, Reference ref, const char* what) {
    int bad = 0;
    for (int r = 0; r < p.height; ++r)
        for (int x = 0; x < converted; ++x) {
            const Bgr want = ref(p.Y(x, r), p.U(x, r), p.V(x, r));
            const uint8_t* got = out_pixel(out, p, x, r);
            if (std::memcmp(got, want.data(), 3) != 0 && ++bad <= 5)
                ADD_FAILURE() << what << " at x=" << x << " row=" << r << " y=" << int(p.Y(x, r))
                              << " u=" << int(p.U(x, r)) << " v=" << int(p.V(x, r)) << ": got "
                              << int(got[0]) << "," << int(got[1]) << "," << int(got[2])
                              << " want " << int(want[0]) << "," << int(want[1]) << ","
                              << int(want[2]);
        }
    return bad;
}

struct KernelCase {
    VectorKernel kernel;
    const char* name;
};
const KernelCase kKernels[] = {{VectorKernel::Best, "best"},
                               {VectorKernel::Sse2, "sse2"},
                               {VectorKernel::Ssse3, "ssse3"},
                               {VectorKernel::Avx2, "avx2"},
                               {VectorKernel::Avx512, "avx512"},
                               {VectorKernel::Portable, "portable"}};

const CColorConverter::Routine kRoutines[] = {CColorConverter::Routine::Automatic,
                                              CColorConverter::Routine::Vector,
                                              CColorConverter::Routine::VectorPortable};

// Every (Y, U, V) triple, 16 pictures of 1024 x 1024: each 2 x 2 block carries one (U, V) pair
// and four luma values; 64 blocks give one pair all 256 luma values. The pairs are scrambled
// (an odd multiplier is a bijection mod 65536) so that neighbouring blocks differ in U and V.
// Every kernel this build has and every routine the converter can pick give the reference's bytes.
TEST(ColorVector, EveryPathMatchesTheFixedPointArithmeticForAllTriples) {
    constexpr int kSize = 1024, kBlocksPerRow = kSize / 2;
    ConvertedPicture p(kSize, kSize, kSize + 32, kSize / 2 + 48);  // padded strides, chroma not half
    std::vector<uint8_t> out(static_cast<size_t>(kSize) * kSize * 3);
    std::vector<uint8_t> want(out.size());
    CColorConverter converters[std::size(kRoutines)];
    for (size_t i = 0; i < std::size(kRoutines); ++i) {
        converters[i].force_routine(kRoutines[i]);
        ASSERT_TRUE(converters[i].init(kSize, kSize));
    }
    for (int picture = 0; picture < 16; ++picture) {
        for (int by = 0; by < kSize / 2; ++by)
            for (int bx = 0; bx < kBlocksPerRow; ++bx) {
                const int block = picture * (kBlocksPerRow * kSize / 2) + by * kBlocksPerRow + bx;
                const int pair = static_cast<int>((static_cast<uint32_t>(block) * 40503u) & 0xFFFFu);
                const int base = (block >> 16) * 4;
                p.U(2 * bx, 2 * by) = static_cast<uint8_t>(pair >> 8);
                p.V(2 * bx, 2 * by) = static_cast<uint8_t>(pair & 255);
                p.Y(2 * bx, 2 * by) = static_cast<uint8_t>(base);
                p.Y(2 * bx + 1, 2 * by) = static_cast<uint8_t>(base + 1);
                p.Y(2 * bx, 2 * by + 1) = static_cast<uint8_t>(base + 2);
                p.Y(2 * bx + 1, 2 * by + 1) = static_cast<uint8_t>(base + 3);
            }
        for (int r = 0; r < kSize; ++r)
            for (int x = 0; x < kSize; ++x) {
                const Bgr w = vector_reference(p.Y(x, r), p.U(x, r), p.V(x, r));
                std::memcpy(&want[(static_cast<size_t>(kSize - 1 - r) * kSize + x) * 3], w.data(), 3);
            }
        for (const KernelCase& k : kKernels) {
            std::fill(out.begin(), out.end(), 0xAB);
            if (!yuv420_to_bgr24_vector_kernel(k.kernel, p.planes, p.luma_stride, p.chroma_stride,
                                               kSize, kSize, out.data()))
                continue;  // not on this processor
            if (out != want) {
                compare(out.data(), p, kSize, vector_reference, k.name);
                FAIL() << k.name << " differs in picture " << picture;
            }
        }
        for (size_t i = 0; i < std::size(kRoutines); ++i) {
            const uint8_t* o = converters[i].convert(p.luma_stride, p.chroma_stride, p.planes, kSize, kSize);
            ASSERT_NE(o, nullptr);
            if (!std::equal(want.begin(), want.end(), o)) {
                compare(o, p, kSize, vector_reference, "converter");
                FAIL() << "converter routine " << static_cast<int>(kRoutines[i]) << " differs in picture "
                       << picture;
            }
        }
    }
}

TEST(ColorRoutines, KnownColours) {
    struct Case {
        uint8_t y, u, v;
        Bgr bgr;
    } cases[] = {
        {16, 128, 128, {0, 0, 0}},        // video black
        {235, 128, 128, {255, 255, 255}},  // video white
        {0, 128, 128, {0, 0, 0}},
        {255, 128, 128, {255, 255, 255}},
        {81, 90, 240, {0, 0, 254}},  // BT.601 red (worked by hand)
        {255, 255, 255, {255, 125, 255}},
        {0, 0, 0, {0, 154, 0}},
    };
    ConvertedPicture p(8, 2, 8, 4);
    for (const CColorConverter::Routine routine : kRoutines) {
        CColorConverter conv;
        conv.force_routine(routine);
        ASSERT_TRUE(conv.init(8, 2));
        for (const Case& c : cases) {
            std::fill(p.y.begin(), p.y.end(), c.y);
            std::fill(p.u.begin(), p.u.end(), c.u);
            std::fill(p.v.begin(), p.v.end(), c.v);
            const uint8_t* a = conv.convert(8, 4, p.planes, 8, 2);
            ASSERT_NE(a, nullptr);
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(Bgr({a[i * 3], a[i * 3 + 1], a[i * 3 + 2]}), c.bgr)
                    << "routine " << static_cast<int>(routine) << ": " << int(c.y) << "," << int(c.u)
                    << "," << int(c.v);
        }
    }
}

// Widths and heights of every remainder: whole groups of 8 columns are converted and the rest of
// each row is left as it was. Nothing is written past width x height x 3 bytes.
TEST(ColorRoutines, RemainderColumnsAndOddSizes) {
    for (int width = 1; width <= 130; ++width)  // every chain of 64, 32, 16 and 8 pixel steps
        for (int height : {1, 2, 3, 5, 6}) {
            ConvertedPicture p(width, height, width + 5, (width + 1) / 2 + 3);
            p.randomize(static_cast<uint32_t>(width * 16 + height));
            const size_t bytes = static_cast<size_t>(width) * height * 3;
            std::vector<uint8_t> out(bytes + 64);
            const int converted = width / 8 * 8;
            for (const KernelCase& k : kKernels) {
                std::fill(out.begin(), out.end(), 0xAB);
                if (!yuv420_to_bgr24_vector_kernel(k.kernel, p.planes, p.luma_stride,
                                                   p.chroma_stride, width, height, out.data()))
                    continue;
                ASSERT_EQ(compare(out.data(), p, converted, vector_reference, k.name), 0)
                    << k.name << " " << width << "x" << height;
                for (int r = 0; r < height; ++r)
                    for (int x = converted; x < width; ++x)
                        for (int c = 0; c < 3; ++c)
                            ASSERT_EQ(out_pixel(out.data(), p, x, r)[c], 0xAB)
                                << k.name << " wrote unconverted column " << x << " of " << width;
                for (size_t i = bytes; i < out.size(); ++i)
                    ASSERT_EQ(out[i], 0xAB) << k.name << " wrote past the picture, " << width << "x" << height;
            }
        }
}

TEST(ColorConverter, BufferSizeBottomRowFirstAndChromaStride) {
    CColorConverter conv;
    EXPECT_EQ(conv.routine(), CColorConverter::Routine::Vector);  // on every processor
    ConvertedPicture p(640, 480, 704, 0);
    p.chroma_stride = 352;  // what 0 stands for: half the luma stride
    p.u.assign(static_cast<size_t>(352) * 240, 128);
    p.v.assign(p.u.size(), 128);
    p.planes[1] = p.u.data();
    p.planes[2] = p.v.data();
    std::fill(p.y.begin(), p.y.end(), 16);
    for (int x = 0; x < 640; ++x)
        p.Y(x, 0) = 235;  // the top row is white, the rest black

    EXPECT_EQ(conv.convert(704, 0, p.planes, 640, 480), nullptr) << "no buffer before init";
    ASSERT_TRUE(conv.init(640, 480));
    EXPECT_EQ(conv.output_capacity(), 640u * 480 * 4 + 40);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(conv.output()) % 16, 0u);
    EXPECT_TRUE(std::all_of(conv.output(), conv.output() + 640 * 480 * 4, [](uint8_t b) { return b == 0; }));

    const uint8_t* out = conv.convert(704, 0, p.planes, 640, 480);
    ASSERT_EQ(out, conv.output());
    const size_t bytes = 921600;  // 640 x 480 x 3
    // The last row in memory is the picture's top row.
    EXPECT_TRUE(std::all_of(out + bytes - 640 * 3, out + bytes, [](uint8_t b) { return b == 255; }));
    EXPECT_TRUE(std::all_of(out, out + bytes - 640 * 3, [](uint8_t b) { return b == 0; }));
    // Rows are packed: nothing beyond width x height x 3 is touched.
    EXPECT_TRUE(std::all_of(out + bytes, out + 640 * 480 * 4, [](uint8_t b) { return b == 0; }));

    // Explicit chroma stride differing from half the luma stride is honoured by every routine.
    ConvertedPicture q(32, 4, 32, 40);
    q.randomize(3);
    for (const CColorConverter::Routine r : kRoutines) {
        CColorConverter c;
        c.force_routine(r);
        ASSERT_TRUE(c.init(32, 4));
        const uint8_t* o = c.convert(32, 40, q.planes, 32, 4);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(compare(o, q, 32, vector_reference, "converter"), 0);
    }

    // A picture larger than the size given to init is refused; a smaller one is converted.
    EXPECT_EQ(conv.convert(704, 0, p.planes, 648, 480), nullptr);
    EXPECT_NE(conv.convert(704, 0, p.planes, 320, 240), nullptr);
    EXPECT_FALSE(conv.init(0, 480));
    EXPECT_EQ(conv.convert(704, 0, p.planes, 320, 240), nullptr) << "a failed init leaves no buffer";
}

TEST(ColorConverter, ProcessorProbe) {
    const CMMXSupport::Features& f = CMMXSupport::features();
#if defined(__x86_64__) && !defined(KOV_PORTABLE_ONLY)
    // Every x86-64 processor has MMX, SSE and SSE2; SSE implies the MMX extensions.
    EXPECT_TRUE(f.mmx);
    EXPECT_TRUE(f.sse);
    EXPECT_TRUE(f.sse2);
    EXPECT_TRUE(f.mmx_ext);
    EXPECT_TRUE(CMMXSupport::has_mmx());
#elif !defined(__i386__) || defined(KOV_PORTABLE_ONLY)
    EXPECT_FALSE(f.mmx);  // not an x86 processor
#endif
}

}  // namespace
}  // namespace kov
