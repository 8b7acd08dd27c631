#include "ui/widgets/picture_rows.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KOV_HAVE_X86_PATHS 1
#endif

namespace kov {

namespace {

RowsPath Resolve(RowsPath path) {
    if (path != RowsPath::kBest) return path;
    if (RowsPathAvailable(RowsPath::kAvx2)) return RowsPath::kAvx2;
    if (RowsPathAvailable(RowsPath::kSsse3)) return RowsPath::kSsse3;
    return RowsPath::kPlain;
}

void EnsureImage(int w, int h, QImage* out) {
    if (out->width() != w || out->height() != h || out->format() != QImage::Format_RGB32 ||
        !out->isDetached())
        *out = QImage(w, h, QImage::Format_RGB32);
}

// --- turning and widening ------------------------------------------------------------------

void WidenPlain(const uint8_t* s, uint32_t* d, int from, int w) {
    for (int x = from; x < w; ++x)
        d[x] = 0xFF000000u | uint32_t(s[3 * x + 2]) << 16 | uint32_t(s[3 * x + 1]) << 8 | s[3 * x];
}

// --- stretching ----------------------------------------------------------------------------
// Weights are in 1/128: a pixel is (near * g + far * f + 64) >> 7 with g + f = 128. The vector
// kernels get the same sums from an unsigned-by-signed byte multiply-add on pixels moved to
// signed by flipping their top bit (the sum then lacks 128 * 128, added back with the rounding);
// their mixed row is kept in that signed form, so the column step reads it as it is. `flip`
// says which form a row has (0 plain, 0x80 signed).

void MixRowsPlain(const uint8_t* s0, const uint8_t* s1, unsigned f, uint8_t* m, size_t from,
                  size_t n, uint8_t flip) {
    const unsigned g = 128 - f;
    for (size_t i = from; i < n; ++i) m[i] = uint8_t(((s0[i] * g + s1[i] * f + 64) >> 7) ^ flip);
}

void MixColumnsPlain(const uint8_t* m, const int* xa, const uint8_t* xw, uint32_t* d, int from,
                     int dw, uint8_t flip) {
    for (int x = from; x < dw; ++x) {
        const uint8_t* p = m + xa[x];
        const unsigned g = xw[8 * x], f = xw[8 * x + 1];
        auto mix = [&](int c) { return (unsigned(p[c] ^ flip) * g + unsigned(p[c + 3] ^ flip) * f + 64) >> 7; };
        d[x] = 0xFF000000u | mix(2) << 16 | mix(1) << 8 | mix(0);
    }
}

#ifdef KOV_HAVE_X86_PATHS
constexpr short kBias = 128 * 128 + 64;

// Four pixels a step: 12 bytes B,G,R to 16 bytes B,G,R,FF (Format_RGB32 in memory). The last
// step of a row would load past its end, so rows end in the plain loop.
__attribute__((target("ssse3"))) void WidenSsse3(const uint8_t* s, uint32_t* d, int w) {
    const __m128i shuffle = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    int x = 0;
    for (; x + 6 <= w; x += 4) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x),
                         _mm_or_si128(_mm_shuffle_epi8(in, shuffle), alpha));
    }
    WidenPlain(s, d, x, w);
}

// Eight pixels a step, four from each 16-byte load.
__attribute__((target("avx2"))) void WidenAvx2(const uint8_t* s, uint32_t* d, int w) {
    const __m256i shuffle = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
                                             0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
    int x = 0;
    for (; x + 10 <= w; x += 8) {
        const __m256i in = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * x))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * x + 12)), 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x),
                            _mm256_or_si256(_mm256_shuffle_epi8(in, shuffle), alpha));
    }
    _mm256_zeroupper();  // the compiler leaves it out before a tail call
    WidenPlain(s, d, x, w);
}

// Rows come out signed: (sum + 64) >> 7 of the signed sum is the plain result less 128.
__attribute__((target("ssse3"))) void MixRowsSsse3(const uint8_t* s0, const uint8_t* s1,
                                                   unsigned f, uint8_t* m, size_t n) {
    const __m128i weights = _mm_set1_epi16(short((128 - f) | f << 8));
    const __m128i flip = _mm_set1_epi8(char(0x80)), half = _mm_set1_epi16(64);
    size_t i = 0;
    if (f == 64) {
        for (; i + 16 <= n; i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s0 + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s1 + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(m + i), _mm_xor_si128(_mm_avg_epu8(a, b), flip));
        }
    }
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s0 + i)), flip);
        const __m128i b = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s1 + i)), flip);
        const __m128i lo = _mm_srai_epi16(_mm_add_epi16(_mm_maddubs_epi16(weights, _mm_unpacklo_epi8(a, b)), half), 7);
        const __m128i hi = _mm_srai_epi16(_mm_add_epi16(_mm_maddubs_epi16(weights, _mm_unpackhi_epi8(a, b)), half), 7);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(m + i), _mm_packs_epi16(lo, hi));
    }
    MixRowsPlain(s0, s1, f, m, i, n, 0x80);
}

// The unpacks and the pack work within each 16-byte half alike, so bytes keep their order.
__attribute__((target("avx2"))) void MixRowsAvx2(const uint8_t* s0, const uint8_t* s1,
                                                 unsigned f, uint8_t* m, size_t n) {
    const __m256i weights = _mm256_set1_epi16(short((128 - f) | f << 8));
    const __m256i flip = _mm256_set1_epi8(char(0x80)), half = _mm256_set1_epi16(64);
    size_t i = 0;
    if (f == 64) {
        // Halfway between two rows (every row of a halving): the rounded average is the same sum.
        for (; i + 32 <= n; i += 32) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s0 + i));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s1 + i));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(m + i), _mm256_xor_si256(_mm256_avg_epu8(a, b), flip));
        }
    }
    for (; i + 32 <= n; i += 32) {
        const __m256i a = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s0 + i)), flip);
        const __m256i b = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s1 + i)), flip);
        const __m256i lo = _mm256_srai_epi16(
            _mm256_add_epi16(_mm256_maddubs_epi16(weights, _mm256_unpacklo_epi8(a, b)), half), 7);
        const __m256i hi = _mm256_srai_epi16(
            _mm256_add_epi16(_mm256_maddubs_epi16(weights, _mm256_unpackhi_epi8(a, b)), half), 7);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(m + i), _mm256_packs_epi16(lo, hi));
    }
    _mm256_zeroupper();  // the compiler leaves it out before a tail call
    MixRowsPlain(s0, s1, f, m, i, n, 0x80);
}

// Columns: each pixel's two neighbours paired per colour (B B' G G' R R' and two spare lanes
// that weigh 0 and come out 128, which the alpha covers), then weighed in one multiply-add.
// Two neighbouring pixels usually lie within 16 bytes of the row: one read and one shuffle
// of the plan's mask fetch both pairs. Wider steps (shrinking more than threefold) read each
// pixel's 8 bytes on their own. The mixed row has spare bytes for reads past its end.
__attribute__((target("ssse3"))) inline __m128i WeighSsse3(__m128i pairs, const uint8_t* w) {
    const __m128i sum = _mm_maddubs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w)), pairs);
    return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(kBias)), 7);
}

__attribute__((target("ssse3"))) inline __m128i PairsSsse3(const uint8_t* m, const StretchColumns& c,
                                                           int x) {
    if (c.near) {
        const __m128i both = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + c.base[size_t(x / 2)]));
        return _mm_shuffle_epi8(both, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&c.mask[size_t(x) * 8])));
    }
    const __m128i both =
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m + c.at[size_t(x)])),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(m + c.at[size_t(x) + 1])));
    return _mm_shuffle_epi8(both, _mm_setr_epi8(0, 3, 1, 4, 2, 5, -1, -1, 8, 11, 9, 12, 10, 13, -1, -1));
}

__attribute__((target("ssse3"))) void MixColumnsSsse3(const uint8_t* m, const StretchColumns& c,
                                                      uint32_t* d, int dw) {
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    const uint8_t* w = c.weight.data();
    int x = 0;
    for (; x + 4 <= dw; x += 4) {
        const __m128i px = _mm_packus_epi16(WeighSsse3(PairsSsse3(m, c, x), w + 8 * x),
                                            WeighSsse3(PairsSsse3(m, c, x + 2), w + 8 * x + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_or_si128(px, alpha));
    }
    MixColumnsPlain(m, c.at.data(), w, d, x, dw, 0x80);
}

__attribute__((target("avx2"))) void MixColumnsAvx2(const uint8_t* m, const StretchColumns& c,
                                                    uint32_t* d, int dw) {
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u)), bias = _mm256_set1_epi16(kBias);
    const uint8_t* w = c.weight.data();
    const int* base = c.base.data();
    const int8_t* mask = c.mask.data();
    auto read2 = [m](int a, int b) __attribute__((target("avx2"))) {
        return _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m + a))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + b)), 1);
    };
    auto weigh = [&](__m256i pairs, int at) __attribute__((target("avx2"))) {
        const __m256i sum = _mm256_maddubs_epi16(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + 8 * at)), pairs);
        return _mm256_srli_epi16(_mm256_add_epi16(sum, bias), 7);
    };
    int x = 0;
    if (c.near) {
        for (; x + 8 <= dw; x += 8) {
            const int k = x / 2;
            const __m256i p0 = _mm256_shuffle_epi8(
                read2(base[k], base[k + 1]), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + 16 * k)));
            const __m256i p1 = _mm256_shuffle_epi8(
                read2(base[k + 2], base[k + 3]), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + 16 * k + 32)));
            // Packing works per half: pixels 0 1 4 5 | 2 3 6 7, put in order by 8-byte moves.
            const __m256i px = _mm256_permute4x64_epi64(_mm256_packus_epi16(weigh(p0, x), weigh(p1, x + 4)), 0xD8);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), _mm256_or_si256(px, alpha));
        }
    } else {
        const __m256i order = _mm256_setr_epi8(0, 3, 1, 4, 2, 5, -1, -1, 8, 11, 9, 12, 10, 13, -1, -1,
                                               0, 3, 1, 4, 2, 5, -1, -1, 8, 11, 9, 12, 10, 13, -1, -1);
        const int* at = c.at.data();
        auto pair = [&](int i) __attribute__((target("avx2"))) {
            return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m + at[i])),
                                      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(m + at[i + 1])));
        };
        auto four = [&](int i) __attribute__((target("avx2"))) {
            return _mm256_shuffle_epi8(
                _mm256_inserti128_si256(_mm256_castsi128_si256(pair(i)), pair(i + 2), 1), order);
        };
        for (; x + 8 <= dw; x += 8) {
            const __m256i px = _mm256_permute4x64_epi64(
                _mm256_packus_epi16(weigh(four(x), x), weigh(four(x + 4), x + 4)), 0xD8);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), _mm256_or_si256(px, alpha));
        }
    }
    _mm256_zeroupper();  // the compiler leaves it out before a tail call
    MixColumnsPlain(m, c.at.data(), w, d, x, dw, 0x80);
}
#endif

// Source position of destination pixel i: its centre mapped back, in 1/128 of a source pixel,
// clamped to the picture; `at` the first of the two neighbours, `weight` the second's share.
void Taps(int src, int dst, std::vector<int>* at, std::vector<int>* weight) {
    at->resize(size_t(dst));
    weight->resize(size_t(dst));
    for (int i = 0; i < dst; ++i) {
        const int64_t pos = ((2 * int64_t(i) + 1) * src * 128) / (2 * int64_t(dst)) - 64;
        int a = int(pos >> 7), f = int(pos & 127);
        if (pos < 0) a = 0, f = 0;
        if (a >= src - 1) a = src - 1, f = 0;
        (*at)[size_t(i)] = a;
        (*weight)[size_t(i)] = f;
    }
}

}  // namespace

bool RowsPathAvailable(RowsPath path) {
    switch (path) {
    case RowsPath::kBest:
    case RowsPath::kPlain:
        return true;
#ifdef KOV_HAVE_X86_PATHS
    case RowsPath::kSsse3: {
        static const bool has = __builtin_cpu_supports("ssse3");
        return has;
    }
    case RowsPath::kAvx2: {
        static const bool has = __builtin_cpu_supports("avx2");
        return has;
    }
#else
    default:
        return false;
#endif
    }
    return false;
}

void BottomUpBgrToRgb32(const uint8_t* bgr, int w, int h, QImage* out, RowsPath path) {
    EnsureImage(w, h, out);
    path = Resolve(path);
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = bgr + size_t(h - 1 - y) * size_t(w) * 3;
        auto* d = reinterpret_cast<uint32_t*>(out->scanLine(y));
#ifdef KOV_HAVE_X86_PATHS
        if (path == RowsPath::kAvx2) {
            WidenAvx2(s, d, w);
            continue;
        }
        if (path == RowsPath::kSsse3) {
            WidenSsse3(s, d, w);
            continue;
        }
#endif
        WidenPlain(s, d, 0, w);
    }
}

void PictureStretch::Run(const uint8_t* bgr, int w, int h, int dw, int dh, QImage* out,
                         RowsPath path) {
    EnsureImage(dw, dh, out);
    if (w <= 0 || h <= 0 || dw <= 0 || dh <= 0) return;
    if (w != w_ || h != h_ || dw != dw_ || dh != dh_) {
        std::vector<int> xf;
        Taps(w, dw, &columns_.at, &xf);
        Taps(h, dh, &ya_, &yf_);
        columns_.weight.assign(size_t(dw) * 8, 0);
        for (int x = 0; x < dw; ++x) {
            columns_.at[size_t(x)] *= 3;
            for (int c = 0; c < 3; ++c) {
                columns_.weight[size_t(x) * 8 + 2 * c] = uint8_t(128 - xf[size_t(x)]);
                columns_.weight[size_t(x) * 8 + 2 * c + 1] = uint8_t(xf[size_t(x)]);
            }
        }
        // Pixel pairs whose neighbours lie within one 16-byte read: its start and the shuffle
        // that puts both pixels' pairs in place.
        const int pairs_count = (dw + 1) / 2;
        columns_.base.assign(size_t(pairs_count), 0);
        columns_.mask.assign(size_t(pairs_count) * 16, 0);
        columns_.near = true;
        for (int k = 0; k < pairs_count; ++k) {
            const int a0 = columns_.at[size_t(2 * k)];
            const int o = 2 * k + 1 < dw ? columns_.at[size_t(2 * k + 1)] - a0 : 0;
            if (o < 0 || o > 10) columns_.near = false;
            const int order[8] = {0, 3, 1, 4, 2, 5, -1, -1};
            for (int i = 0; i < 8; ++i) {
                columns_.mask[size_t(k) * 16 + i] = int8_t(order[i]);
                columns_.mask[size_t(k) * 16 + 8 + i] = int8_t(order[i] < 0 ? -1 : order[i] + o);
            }
            columns_.base[size_t(k)] = a0;
        }
        // Spare bytes: the last column's pair (its second pixel repeats the first) and the
        // 16-byte reads of the vector kernels.
        mixed_.assign(size_t(w) * 3 + 16, 0);
        w_ = w, h_ = h, dw_ = dw, dh_ = dh;
    }
    path = Resolve(path);
    const size_t row_bytes = size_t(w) * 3;
    uint8_t* m = mixed_.data();
    for (int y = 0; y < dh; ++y) {
        // Rows are bottom-up in the source; picture row r is memory row h - 1 - r.
        const int r0 = ya_[size_t(y)], r1 = std::min(r0 + 1, h - 1);
        const uint8_t* s0 = bgr + size_t(h - 1 - r0) * row_bytes;
        const uint8_t* s1 = bgr + size_t(h - 1 - r1) * row_bytes;
        const unsigned f = unsigned(yf_[size_t(y)]);
        auto* d = reinterpret_cast<uint32_t*>(out->scanLine(y));
#ifdef KOV_HAVE_X86_PATHS
        if (path == RowsPath::kAvx2) {
            MixRowsAvx2(s0, s1, f, m, row_bytes);
            std::memcpy(m + row_bytes, m + row_bytes - 3, 3);
            MixColumnsAvx2(m, columns_, d, dw);
            continue;
        }
        if (path == RowsPath::kSsse3) {
            MixRowsSsse3(s0, s1, f, m, row_bytes);
            std::memcpy(m + row_bytes, m + row_bytes - 3, 3);
            MixColumnsSsse3(m, columns_, d, dw);
            continue;
        }
#endif
        MixRowsPlain(s0, s1, f, m, 0, row_bytes, 0);
        std::memcpy(m + row_bytes, m + row_bytes - 3, 3);
        MixColumnsPlain(m, columns_.at.data(), columns_.weight.data(), d, 0, dw, 0);
    }
}

}  // namespace kov
