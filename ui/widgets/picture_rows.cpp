#include "ui/widgets/picture_rows.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define KOV_HAVE_SSSE3_PATH 1
#endif

namespace kov {

namespace {

void RowScalar(const uint8_t* s, uint32_t* d, int from, int w) {
    for (int x = from; x < w; ++x)
        d[x] = 0xFF000000u | uint32_t(s[3 * x + 2]) << 16 | uint32_t(s[3 * x + 1]) << 8 | s[3 * x];
}

#ifdef KOV_HAVE_SSSE3_PATH
// Four pixels a step: 12 bytes B,G,R to 16 bytes B,G,R,FF (Format_RGB32 in memory). The last
// step of a row would load past its end, so rows end in the scalar loop.
__attribute__((target("ssse3"))) void RowSsse3(const uint8_t* s, uint32_t* d, int w) {
    const __m128i shuffle = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    int x = 0;
    for (; x + 6 <= w; x += 4) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x),
                         _mm_or_si128(_mm_shuffle_epi8(in, shuffle), alpha));
    }
    RowScalar(s, d, x, w);
}
#endif

}  // namespace

void BottomUpBgrToRgb32(const uint8_t* bgr, int w, int h, QImage* out) {
    if (out->width() != w || out->height() != h || out->format() != QImage::Format_RGB32 ||
        !out->isDetached())
        *out = QImage(w, h, QImage::Format_RGB32);
#ifdef KOV_HAVE_SSSE3_PATH
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
#else
    constexpr bool ssse3 = false;
#endif
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = bgr + size_t(h - 1 - y) * size_t(w) * 3;
        auto* d = reinterpret_cast<uint32_t*>(out->scanLine(y));
#ifdef KOV_HAVE_SSSE3_PATH
        if (ssse3) {
            RowSsse3(s, d, w);
            continue;
        }
#endif
        RowScalar(s, d, 0, w);
    }
}

namespace {

// Source position of destination pixel i: its centre mapped back, in 1/256 of a source pixel,
// clamped to the picture; `at` the first of the two neighbours, `weight` the second's share.
void Taps(int src, int dst, std::vector<int>* at, std::vector<int>* weight) {
    at->resize(size_t(dst));
    weight->resize(size_t(dst));
    for (int i = 0; i < dst; ++i) {
        const int64_t pos = ((2 * int64_t(i) + 1) * src * 256) / (2 * int64_t(dst)) - 128;
        int a = int(pos >> 8), f = int(pos & 255);
        if (pos < 0) a = 0, f = 0;
        if (a >= src - 1) a = src - 1, f = 0;
        (*at)[size_t(i)] = a;
        (*weight)[size_t(i)] = f;
    }
}


void MixRowsScalar(const uint8_t* s0, const uint8_t* s1, unsigned fy, uint8_t* m, size_t n) {
    const unsigned gy = 256 - fy;
    for (size_t i = 0; i < n; ++i) m[i] = uint8_t((s0[i] * gy + s1[i] * fy + 128) >> 8);
}

void MixColumnsScalar(const uint8_t* m, const int* xa, const int* xf, uint32_t* d, int dw) {
    for (int x = 0; x < dw; ++x) {
        const uint8_t* p = m + xa[x];
        const unsigned fx = unsigned(xf[x]), gx = 256 - fx;
        const unsigned b = (p[0] * gx + p[3] * fx + 128) >> 8;
        const unsigned g = (p[1] * gx + p[4] * fx + 128) >> 8;
        const unsigned r = (p[2] * gx + p[5] * fx + 128) >> 8;
        d[x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
}

#ifdef KOV_HAVE_SSSE3_PATH
__attribute__((target("ssse3"))) void MixRowsSsse3(const uint8_t* s0, const uint8_t* s1,
                                                   unsigned fy, uint8_t* m, size_t n) {
    const __m128i wy = _mm_set1_epi16(short(256 - fy)), wf = _mm_set1_epi16(short(fy));
    const __m128i half = _mm_set1_epi16(128), zero = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s0 + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s1 + i));
        auto mix = [&](__m128i x, __m128i y) {
            return _mm_srli_epi16(
                _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(x, wy), _mm_mullo_epi16(y, wf)), half), 8);
        };
        const __m128i lo = mix(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
        const __m128i hi = mix(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(m + i), _mm_packus_epi16(lo, hi));
    }
    MixRowsScalar(s0 + i, s1 + i, fy, m + i, n - i);
}

// Two pixels a step: each one's two neighbours (six bytes) paired per colour and weighted in
// one multiply-add. Reads 8 bytes from each pair: the mixed row has spare bytes at its end.
__attribute__((target("ssse3"))) void MixColumnsSsse3(const uint8_t* m, const int* xa,
                                                      const int* xf, uint32_t* d, int dw) {
    const __m128i pairs = _mm_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1);
    const __m128i pairs_high =
        _mm_setr_epi8(8, -1, 11, -1, 9, -1, 12, -1, 10, -1, 13, -1, -1, -1, -1, -1);
    const __m128i half = _mm_set1_epi32(128);
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    int x = 0;
    for (; x + 2 <= dw; x += 2) {
        const __m128i both = _mm_unpacklo_epi64(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(m + xa[x])),
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(m + xa[x + 1])));
        const int f0 = xf[x], f1 = xf[x + 1];
        const __m128i w0 = _mm_set1_epi32((f0 << 16) | (256 - f0));
        const __m128i w1 = _mm_set1_epi32((f1 << 16) | (256 - f1));
        __m128i s0 = _mm_madd_epi16(_mm_shuffle_epi8(both, pairs), w0);       // b, g, r, 0
        __m128i s1 = _mm_madd_epi16(_mm_shuffle_epi8(both, pairs_high), w1);  // b, g, r, 0
        s0 = _mm_srli_epi32(_mm_add_epi32(s0, half), 8);
        s1 = _mm_srli_epi32(_mm_add_epi32(s1, half), 8);
        __m128i px = _mm_packs_epi32(s0, s1);
        px = _mm_packus_epi16(px, px);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + x), _mm_or_si128(px, alpha));
    }
    MixColumnsScalar(m, xa + x, xf + x, d + x, dw - x);
}
#endif

}  // namespace

void StretchBottomUpBgrToRgb32(const uint8_t* bgr, int w, int h, int dw, int dh, QImage* out) {
    if (out->width() != dw || out->height() != dh || out->format() != QImage::Format_RGB32 ||
        !out->isDetached())
        *out = QImage(dw, dh, QImage::Format_RGB32);
    if (w <= 0 || h <= 0 || dw <= 0 || dh <= 0) return;
    std::vector<int> xa, xf, ya, yf;
    Taps(w, dw, &xa, &xf);
    Taps(h, dh, &ya, &yf);
    for (int& a : xa) a *= 3;
#ifdef KOV_HAVE_SSSE3_PATH
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
#else
    constexpr bool ssse3 = false;
#endif
    const size_t row_bytes = size_t(w) * 3;
    // Spare bytes: the last column's pair (its second pixel repeats the first) and the 8-byte
    // reads of the vector path.
    std::vector<uint8_t> mixed(row_bytes + 8);
    for (int y = 0; y < dh; ++y) {
        // Rows are bottom-up in the source; picture row r is memory row h - 1 - r.
        const int r0 = ya[size_t(y)], r1 = std::min(r0 + 1, h - 1);
        const uint8_t* s0 = bgr + size_t(h - 1 - r0) * row_bytes;
        const uint8_t* s1 = bgr + size_t(h - 1 - r1) * row_bytes;
        uint8_t* m = mixed.data();
        auto* d = reinterpret_cast<uint32_t*>(out->scanLine(y));
#ifdef KOV_HAVE_SSSE3_PATH
        if (ssse3) {
            MixRowsSsse3(s0, s1, unsigned(yf[size_t(y)]), m, row_bytes);
            std::memcpy(m + row_bytes, m + row_bytes - 3, 3);
            MixColumnsSsse3(m, xa.data(), xf.data(), d, dw);
            continue;
        }
#endif
        MixRowsScalar(s0, s1, unsigned(yf[size_t(y)]), m, row_bytes);
        std::memcpy(m + row_bytes, m + row_bytes - 3, 3);
        MixColumnsScalar(m, xa.data(), xf.data(), d, dw);
    }
}

}  // namespace kov
