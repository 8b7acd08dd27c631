#include "engine/color_converter.h"

#include <algorithm>
#include <cstring>
#include <mutex>

// KOV_PORTABLE_ONLY builds the code of processors other than x86 (for checking it on x86).
#if (defined(__x86_64__) || defined(__i386__)) && !defined(KOV_PORTABLE_ONLY)
#include <cpuid.h>
// This covers more builds than KOV_X86 below: a 32-bit build without SSE2 still asks the processor
// for its features, but has no vector kernels except the portable one.
#define KOV_X86_PROBE 1
#endif
#if (defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))) && !defined(KOV_PORTABLE_ONLY)
#include <emmintrin.h>
#include <immintrin.h>
#define KOV_X86 1  // SSE2 is part of the build; SSSE3 and AVX2 are chosen at run time
#endif

namespace kov {

// ---- processor probe ---------------------------------------------------------------------------

namespace {

CMMXSupport::Features probe_features() {
    CMMXSupport::Features f;
#ifdef KOV_X86_PROBE
    __builtin_cpu_init();
    f.mmx = __builtin_cpu_supports("mmx");
    f.sse = __builtin_cpu_supports("sse");
    f.sse2 = __builtin_cpu_supports("sse2");
    unsigned a = 0, b = 0, c = 0, d = 0;
    // Leaf 0x80000000 returns the highest extended leaf in a, so leaf 0x80000001 is read only
    // where it exists. After the second call d holds the feature bits tested below.
    if (__get_cpuid(0x80000000u, &a, &b, &c, &d) && a >= 0x80000001u &&
        __get_cpuid(0x80000001u, &a, &b, &c, &d)) {
        f.amd_3dnow = (d >> 31) & 1;
        f.amd_3dnow_ext = (d >> 30) & 1;
        f.mmx_ext = (d >> 22) & 1;
    }
    // SSE brought the extra integer MMX instructions with it, and a processor with SSE need not
    // report them in the extended leaf.
    if (f.sse)
        f.mmx_ext = true;
#endif
    return f;
}

#ifdef KOV_X86
// The lambda runs on the first call and its answer is kept, so asking again for each picture costs
// next to nothing. The two probes below work the same way.
bool has_ssse3() {
    static const bool yes = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return yes;
}
bool has_avx2() {
    static const bool yes = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return yes;
}
bool has_avx512() {  // the byte and word instructions and byte permutes
    static const bool yes = [] {
        __builtin_cpu_init();
        // AVX2 is asked for as well because the AVX-512 path hands its leftover groups to
        // convert_rows_avx2().
        return has_avx2() && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
    }();
    return yes;
}
#endif

inline uint8_t clamp255(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// ---- vector arithmetic, portable ---------------------------------------------------------------

constexpr int16_t kYMul = 9576, kRV = 13123, kGU = -3218, kGV = -6686, kBU = 16591;

// The high 16 bits of the product, as _mm_mulhi_epi16 gives them. Inputs arrive multiplied by 8,
// so a multiplier m stands for m / 8192: kRV = 13123 is about 1.602. The shift rounds downwards,
// also for negative products.
inline int16_t mulhi(int32_t a, int32_t b) { return static_cast<int16_t>((a * b) >> 16); }
inline int16_t adds16(int32_t a, int32_t b) {
    return static_cast<int16_t>(std::clamp(a + b, -32768, 32767));
}

// A chroma stride of 0 means half the luma stride, so 1280 gives 640. Any other value is used as
// it is.
inline int chroma_stride_of(int luma_stride, int chroma_stride) {
    return chroma_stride ? chroma_stride : luma_stride / 2;
}

#ifdef KOV_X86

// The chroma terms of 8 chroma samples, widened to the 16 pixels they cover (lo: 0..7, hi: 8..15).
struct ChromaTerms {
    // Signed 16-bit lanes, ready to be added to the scaled luma. When only 4 chroma samples were
    // loaded, the lo halves are the ones that matter.
    __m128i r_lo, r_hi, g_lo, g_hi, b_lo, b_hi;
};

// Reads the low 8 bytes of u8 and v8. The vector counterpart of the r, gu, gv and b tables in
// VectorTerms; a change to one must be made in the other, and in the AVX2 and AVX-512 loops.
inline ChromaTerms chroma_terms(__m128i u8, __m128i v8) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bias = _mm_set1_epi16(128);
    // Centred on 0 and multiplied by 8, a sample lies in -1024..1016, far inside 16 bits. The
    // factor 8 keeps three more bits of precision through the high-half multiply.
    const __m128i u = _mm_slli_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(u8, zero), bias), 3);
    const __m128i v = _mm_slli_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(v8, zero), bias), 3);
    const __m128i r = _mm_mulhi_epi16(v, _mm_set1_epi16(kRV));
    const __m128i g = _mm_adds_epi16(_mm_mulhi_epi16(u, _mm_set1_epi16(kGU)),
                                     _mm_mulhi_epi16(v, _mm_set1_epi16(kGV)));
    const __m128i b = _mm_mulhi_epi16(u, _mm_set1_epi16(kBU));
    // Unpacking a register with itself doubles each term, c0 c0 c1 c1 and so on, so two
    // neighbouring pixels share one chroma sample without interpolation.
    return {_mm_unpacklo_epi16(r, r), _mm_unpackhi_epi16(r, r), _mm_unpacklo_epi16(g, g),
            _mm_unpackhi_epi16(g, g), _mm_unpacklo_epi16(b, b), _mm_unpackhi_epi16(b, b)};
}

// 16 luma samples with their chroma terms -> B, G, R bytes of 16 pixels.
inline void pixels16(__m128i y8, const ChromaTerms& t, __m128i* b, __m128i* g, __m128i* r) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i mul = _mm_set1_epi16(kYMul);
    // The saturating subtraction turns luma below 16 into 0 instead of wrapping round to a bright
    // value.
    const __m128i yp = _mm_subs_epu8(y8, _mm_set1_epi8(16));
    // For Y = 235 this is (219 * 8 * 9576) >> 16 = 255. Brighter luma goes beyond 255 here and is
    // cut back by the unsigned pack at the end, after the chroma term is added.
    const __m128i ylo = _mm_mulhi_epi16(_mm_slli_epi16(_mm_unpacklo_epi8(yp, zero), 3), mul);
    const __m128i yhi = _mm_mulhi_epi16(_mm_slli_epi16(_mm_unpackhi_epi8(yp, zero), 3), mul);
    *b = _mm_packus_epi16(_mm_adds_epi16(ylo, t.b_lo), _mm_adds_epi16(yhi, t.b_hi));
    *g = _mm_packus_epi16(_mm_adds_epi16(ylo, t.g_lo), _mm_adds_epi16(yhi, t.g_hi));
    *r = _mm_packus_epi16(_mm_adds_epi16(ylo, t.r_lo), _mm_adds_epi16(yhi, t.r_hi));
}

// Four B G R 0 pixels (32-bit lanes) -> 12 packed bytes at the bottom of the register.
inline __m128i pack4(__m128i x) {
    // Selects 32-bit lanes 0 and 2, the first pixel of each 64-bit half.
    const __m128i lo32 = _mm_set_epi32(0, -1, 0, -1);
    // The second pixel of each half moves down one byte, onto the zero byte of the first: B0 G0 R0
    // 0 B1 G1 R1 0 becomes B0 G0 R0 B1 G1 R1 0 0. The fourth byte of a pixel must be 0, or the OR
    // would mix it into the next blue.
    const __m128i pairs = _mm_or_si128(_mm_and_si128(x, lo32), _mm_srli_epi64(_mm_andnot_si128(lo32, x), 8));
    // The upper half's 6 bytes land at byte 6, straight after the lower half's. The top 4 bytes
    // end up 0, which lets the callers OR the next group in there.
    return _mm_or_si128(_mm_move_epi64(pairs), _mm_slli_si128(_mm_srli_si128(pairs, 8), 6));
}

// SSE2: interleave 16 pixels into 48 bytes.
inline void store48_sse2(uint8_t* out, __m128i b, __m128i g, __m128i r) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bg_lo = _mm_unpacklo_epi8(b, g), bg_hi = _mm_unpackhi_epi8(b, g);
    // Pairing R with zero supplies the empty fourth byte pack4() relies on.
    const __m128i r0_lo = _mm_unpacklo_epi8(r, zero), r0_hi = _mm_unpackhi_epi8(r, zero);
    const __m128i c0 = pack4(_mm_unpacklo_epi16(bg_lo, r0_lo));
    const __m128i c1 = pack4(_mm_unpackhi_epi16(bg_lo, r0_lo));
    const __m128i c2 = pack4(_mm_unpacklo_epi16(bg_hi, r0_hi));
    const __m128i c3 = pack4(_mm_unpackhi_epi16(bg_hi, r0_hi));
    __m128i* o = reinterpret_cast<__m128i*>(out);
    // Four groups of 12 bytes fill three registers of 16: c0 with the first 4 bytes of c1, then
    // the other 8 of c1 with 8 of c2, then the last 4 of c2 with the whole of c3.
    _mm_storeu_si128(o, _mm_or_si128(c0, _mm_slli_si128(c1, 12)));
    _mm_storeu_si128(o + 1, _mm_or_si128(_mm_srli_si128(c1, 4), _mm_slli_si128(c2, 8)));
    _mm_storeu_si128(o + 2, _mm_or_si128(_mm_srli_si128(c2, 8), _mm_slli_si128(c3, 4)));
}

// SSE2: the first 8 pixels of b, g, r into exactly 24 bytes.
inline void store24_sse2(uint8_t* out, __m128i b, __m128i g, __m128i r) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bg = _mm_unpacklo_epi8(b, g);
    const __m128i r0 = _mm_unpacklo_epi8(r, zero);
    const __m128i c0 = pack4(_mm_unpacklo_epi16(bg, r0));
    const __m128i c1 = pack4(_mm_unpackhi_epi16(bg, r0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(c0, _mm_slli_si128(c1, 12)));
    // Stores 8 bytes, not 16. Rows are written from the bottom of the buffer up, so the bytes past
    // the end of a full row belong to a picture row that is already converted.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm_srli_si128(c1, 4));
}

// A storing policy for convert_rows(), chosen at compile time: s48 writes 16 pixels, s24 the last
// 8 of a row. A replacement must write exactly 48 and 24 bytes.
struct Sse2Store {
    static void s48(uint8_t* o, __m128i b, __m128i g, __m128i r) { store48_sse2(o, b, g, r); }
    static void s24(uint8_t* o, __m128i b, __m128i g, __m128i r) { store24_sse2(o, b, g, r); }
};

// SSSE3: byte shuffles place B, G and R directly. Mask v*3+ch picks channel ch of the pixels
// whose bytes land in output vector v (bytes 16v..16v+15 of the 48 of 16 pixels).
struct ShuffleMasks {
    // The aligned loads in interleave_ssse3() and convert_rows_avx2() depend on this alignment.
    alignas(32) uint8_t m[9][16];
};
constexpr ShuffleMasks make_shuffle_masks() {
    ShuffleMasks sm{};
    for (int v = 0; v < 3; ++v)
        for (int ch = 0; ch < 3; ++ch)
            for (int j = 0; j < 16; ++j) {
                const int k = v * 16 + j;  // output byte
                // For v = 1, j = 0 the output byte is k = 16: 16 % 3 = 1 is G and 16 / 3 = 5 its
                // pixel, so mask 4 holds 5 there while masks 3 and 5 hold 0x80. The shuffle writes
                // 0 for 0x80, so the three shuffled channels can simply be ORed.
                sm.m[v * 3 + ch][j] = (k % 3 == ch) ? static_cast<uint8_t>(k / 3) : 0x80;
            }
    return sm;
}
constexpr ShuffleMasks kShuffle = make_shuffle_masks();

// v must be 0, 1 or 2, the number of the 16-byte output vector. The three masks for that vector
// lie next to each other in kShuffle, in the order B, G, R.
__attribute__((target("ssse3"))) inline __m128i interleave_ssse3(int v, __m128i b, __m128i g, __m128i r) {
    const __m128i* m = reinterpret_cast<const __m128i*>(kShuffle.m[v * 3]);
    return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(b, _mm_load_si128(m)),
                                     _mm_shuffle_epi8(g, _mm_load_si128(m + 1))),
                        _mm_shuffle_epi8(r, _mm_load_si128(m + 2)));
}

struct Ssse3Store {
    __attribute__((target("ssse3"))) static void s48(uint8_t* o, __m128i b, __m128i g, __m128i r) {
        __m128i* p = reinterpret_cast<__m128i*>(o);
        _mm_storeu_si128(p, interleave_ssse3(0, b, g, r));
        _mm_storeu_si128(p + 1, interleave_ssse3(1, b, g, r));
        _mm_storeu_si128(p + 2, interleave_ssse3(2, b, g, r));
    }
    __attribute__((target("ssse3"))) static void s24(uint8_t* o, __m128i b, __m128i g, __m128i r) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), interleave_ssse3(0, b, g, r));
        // Output bytes 16..23 come from pixels 5 to 7, so the low half of vector 1 completes the 8
        // pixels and the upper half is not stored.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 16), interleave_ssse3(1, b, g, r));
    }
};

// Reads exactly 4 bytes, the chroma of 8 pixels, so the last group does not read beyond them;
// memcpy allows any alignment.
inline __m128i load4(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}

// One or two luma rows sharing one chroma row; n8 = width / 8 steps of 8 pixels.
template <class Store>
inline void convert_rows(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                         int n8, uint8_t* out0, uint8_t* out1, int i = 0) {
    // i counts groups of 8 pixels, hence the offsets of 8 luma, 4 chroma and 24 output bytes a
    // group. It starts where a wider kernel stopped, or at 0.
    for (; i + 2 <= n8; i += 2) {  // 16 pixels a step
        const ChromaTerms t = chroma_terms(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + i * 4)),
                                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + i * 4)));
        __m128i b, g, r;
        pixels16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y0 + i * 8)), t, &b, &g, &r);
        Store::s48(out0 + i * 24, b, g, r);
        // y1 is null for the last row of a picture with an odd height; out1 is then null too and
        // must not be touched.
        if (y1) {
            pixels16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y1 + i * 8)), t, &b, &g, &r);
            Store::s48(out1 + i * 24, b, g, r);
        }
    }
    // At most one group is left, when the number of groups still to do was odd. The 8-byte loads
    // and s24 keep within it.
    if (i < n8) {  // the last 8 pixels
        const ChromaTerms t = chroma_terms(load4(u + i * 4), load4(v + i * 4));
        __m128i b, g, r;
        pixels16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y0 + i * 8)), t, &b, &g, &r);
        Store::s24(out0 + i * 24, b, g, r);
        if (y1) {
            pixels16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y1 + i * 8)), t, &b, &g, &r);
            Store::s24(out1 + i * 24, b, g, r);
        }
    }
}

// AVX2: 32 pixels a step; each 128-bit lane works on 16 of them exactly as the SSE code does.
__attribute__((target("avx2"))) inline void convert_rows_avx2(const uint8_t* y0, const uint8_t* y1,
                                                              const uint8_t* u, const uint8_t* v,
                                                              int n8, uint8_t* out0, uint8_t* out1,
                                                              int* done) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i bias = _mm256_set1_epi16(128);
    const __m256i ymul = _mm256_set1_epi16(kYMul);
    const __m256i sixteen = _mm256_set1_epi8(16);
    __m256i mask[9];
    // The 16-byte masks are copied into both lanes, because the AVX2 shuffle picks bytes within
    // its own lane.
    for (int k = 0; k < 9; ++k)
        mask[k] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kShuffle.m[k])));
    // done is both input and result: the first group not yet converted, so kernels of falling
    // width can follow each other on the same rows.
    int i = *done;
    for (; i + 4 <= n8; i += 4) {
        // The widening load puts chroma samples 0..7 in the low lane and 8..15 in the high one.
        // After the unpacks below, each lane holds the chroma of the same 16 pixels as the luma
        // register does, and no lane crossing is needed before the store.
        const __m256i uu = _mm256_slli_epi16(
            _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i * 4))), bias), 3);
        const __m256i vv = _mm256_slli_epi16(
            _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i * 4))), bias), 3);
        const __m256i rt = _mm256_mulhi_epi16(vv, _mm256_set1_epi16(kRV));
        const __m256i gt = _mm256_adds_epi16(_mm256_mulhi_epi16(uu, _mm256_set1_epi16(kGU)),
                                             _mm256_mulhi_epi16(vv, _mm256_set1_epi16(kGV)));
        const __m256i bt = _mm256_mulhi_epi16(uu, _mm256_set1_epi16(kBU));
        const __m256i r_lo = _mm256_unpacklo_epi16(rt, rt), r_hi = _mm256_unpackhi_epi16(rt, rt);
        const __m256i g_lo = _mm256_unpacklo_epi16(gt, gt), g_hi = _mm256_unpackhi_epi16(gt, gt);
        const __m256i b_lo = _mm256_unpacklo_epi16(bt, bt), b_hi = _mm256_unpackhi_epi16(bt, bt);
        for (int row = 0; row < 2; ++row) {
            const uint8_t* yr = row ? y1 : y0;
            if (!yr)
                break;
            uint8_t* o = (row ? out1 : out0) + i * 24;
            const __m256i yp = _mm256_subs_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(yr + i * 8)), sixteen);
            const __m256i ylo = _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_unpacklo_epi8(yp, zero), 3), ymul);
            const __m256i yhi = _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_unpackhi_epi8(yp, zero), 3), ymul);
            const __m256i b = _mm256_packus_epi16(_mm256_adds_epi16(ylo, b_lo), _mm256_adds_epi16(yhi, b_hi));
            const __m256i g = _mm256_packus_epi16(_mm256_adds_epi16(ylo, g_lo), _mm256_adds_epi16(yhi, g_hi));
            const __m256i r = _mm256_packus_epi16(_mm256_adds_epi16(ylo, r_lo), _mm256_adds_epi16(yhi, r_hi));
            __m256i ov[3];
            for (int k = 0; k < 3; ++k)
                ov[k] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(b, mask[k * 3]),
                                                        _mm256_shuffle_epi8(g, mask[k * 3 + 1])),
                                        _mm256_shuffle_epi8(r, mask[k * 3 + 2]));
            // Lane 0 holds bytes 0..47, lane 1 bytes 48..95.
            __m256i* p = reinterpret_cast<__m256i*>(o);
            // ov[k] holds bytes 16k onward in its low lane and 48 + 16k onward in its high lane.
            // The selectors put them in order: 0x20 joins the low lanes of ov[0] and ov[1], 0x30
            // the low of ov[2] with the high of ov[0], and 0x31 the high lanes of ov[1] and ov[2].
            _mm256_storeu_si256(p, _mm256_permute2x128_si256(ov[0], ov[1], 0x20));
            _mm256_storeu_si256(p + 1, _mm256_permute2x128_si256(ov[2], ov[0], 0x30));
            _mm256_storeu_si256(p + 2, _mm256_permute2x128_si256(ov[1], ov[2], 0x31));
        }
    }
    *done = i;
}

// AVX-512 (BW + VBMI): 64 pixels a step; each 128-bit lane works on 16 of them as the SSE code
// does, and two byte permutes per 64 output bytes do the interleaving.
struct PermuteTables {
    alignas(64) uint8_t bg[3][64];  // byte k of output vector v: B or G index (bit 6: G)
    alignas(64) uint8_t r[3][64];   // R index for the R positions
    uint64_t r_mask[3];             // which bytes take R
};
constexpr PermuteTables make_permute_tables() {
    PermuteTables t{};
    for (int v = 0; v < 3; ++v) {
        t.r_mask[v] = 0;
        for (int j = 0; j < 64; ++j) {
            // For v = 1, j = 0, k is 64: pixel 21, channel 1, so the index is 64 + 21 = 85, the G
            // of pixel 21. Pixel numbers reach 63 at most, which leaves bit 6 free to tell G from
            // B.
            const int k = v * 64 + j, px = k / 3, ch = k % 3;  // output byte, its pixel, channel
            // R positions get a filler index of 0; the masked permute in the kernel overwrites
            // whatever it picks.
            t.bg[v][j] = static_cast<uint8_t>(ch == 0 ? px : ch == 1 ? 64 + px : 0);
            t.r[v][j] = static_cast<uint8_t>(px);
            if (ch == 2)
                t.r_mask[v] |= uint64_t{1} << j;
        }
    }
    return t;
}
constexpr PermuteTables kPermute = make_permute_tables();

__attribute__((target("avx512bw,avx512vbmi"))) inline void convert_rows_avx512(
    const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, int n8,
    uint8_t* out0, uint8_t* out1, int* done) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i bias = _mm512_set1_epi16(128);
    const __m512i ymul = _mm512_set1_epi16(kYMul);
    const __m512i sixteen = _mm512_set1_epi8(16);
    __m512i bg_index[3], r_index[3];
    __mmask64 r_mask[3];
    for (int k = 0; k < 3; ++k) {
        bg_index[k] = _mm512_load_si512(kPermute.bg[k]);
        r_index[k] = _mm512_load_si512(kPermute.r[k]);
        r_mask[k] = kPermute.r_mask[k];
    }
    int i = *done;
    // A step needs 8 whole groups. What remains, up to 7 groups a row, is left to the narrower
    // kernels through done.
    for (; i + 8 <= n8; i += 8) {
        const __m512i uu = _mm512_slli_epi16(
            _mm512_sub_epi16(_mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + i * 4))), bias), 3);
        const __m512i vv = _mm512_slli_epi16(
            _mm512_sub_epi16(_mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + i * 4))), bias), 3);
        const __m512i rt = _mm512_mulhi_epi16(vv, _mm512_set1_epi16(kRV));
        const __m512i gt = _mm512_adds_epi16(_mm512_mulhi_epi16(uu, _mm512_set1_epi16(kGU)),
                                             _mm512_mulhi_epi16(vv, _mm512_set1_epi16(kGV)));
        const __m512i bt = _mm512_mulhi_epi16(uu, _mm512_set1_epi16(kBU));
        const __m512i r_lo = _mm512_unpacklo_epi16(rt, rt), r_hi = _mm512_unpackhi_epi16(rt, rt);
        const __m512i g_lo = _mm512_unpacklo_epi16(gt, gt), g_hi = _mm512_unpackhi_epi16(gt, gt);
        const __m512i b_lo = _mm512_unpacklo_epi16(bt, bt), b_hi = _mm512_unpackhi_epi16(bt, bt);
        for (int row = 0; row < 2; ++row) {
            const uint8_t* yr = row ? y1 : y0;
            if (!yr)
                break;
            uint8_t* o = (row ? out1 : out0) + i * 24;
            const __m512i yp = _mm512_subs_epu8(_mm512_loadu_si512(yr + i * 8), sixteen);
            const __m512i ylo = _mm512_mulhi_epi16(_mm512_slli_epi16(_mm512_unpacklo_epi8(yp, zero), 3), ymul);
            const __m512i yhi = _mm512_mulhi_epi16(_mm512_slli_epi16(_mm512_unpackhi_epi8(yp, zero), 3), ymul);
            const __m512i b = _mm512_packus_epi16(_mm512_adds_epi16(ylo, b_lo), _mm512_adds_epi16(yhi, b_hi));
            const __m512i g = _mm512_packus_epi16(_mm512_adds_epi16(ylo, g_lo), _mm512_adds_epi16(yhi, g_hi));
            const __m512i r = _mm512_packus_epi16(_mm512_adds_epi16(ylo, r_lo), _mm512_adds_epi16(yhi, r_hi));
            for (int k = 0; k < 3; ++k) {
                // Unpacking and packing within lanes leaves b, g and r in plain pixel order 0..63.
                // These permutes reach across the whole register, so the pixel numbers serve
                // directly as indices and no lanes have to be rearranged as for AVX2.
                const __m512i bg = _mm512_permutex2var_epi8(b, bg_index[k], g);
                // Where r_mask is set the byte comes from r; elsewhere the B or G already in bg is
                // kept.
                _mm512_storeu_si512(o + k * 64, _mm512_mask_permutexvar_epi8(bg, r_mask[k], r_index[k], r));
            }
        }
    }
    *done = i;
}

// Walks the picture two rows at a time, since two luma rows share a chroma row. It must be inlined
// into a caller compiled for the instructions that Store and kWide need.
template <class Store, int kWide = 0>  // kWide: 0, or 256 / 512 for the wider kernels first
void convert_vector_x86(const uint8_t* const planes[3], int ls, int cs, int width, int height,
                        uint8_t* out) {
    // Only whole groups of 8 pixels are converted. With a width of 1284 that is 160 groups, and
    // the 12 bytes of the last 4 pixels in each row keep what they held.
    const int n8 = width / 8;
    if (n8 <= 0)
        return;
    // Output rows follow each other without padding, and the full width counts even where the last
    // columns are not converted.
    const size_t row_bytes = static_cast<size_t>(width) * 3;
    // Picture row r goes to output row height - 1 - r and uses chroma row r / 2.
    for (int r = 0; r < height; r += 2) {
        const uint8_t* y0 = planes[0] + static_cast<ptrdiff_t>(r) * ls;
        const bool pair = r + 1 < height;
        const uint8_t* y1 = pair ? y0 + ls : nullptr;
        const ptrdiff_t c = static_cast<ptrdiff_t>(r / 2) * cs;
        uint8_t* o0 = out + static_cast<size_t>(height - 1 - r) * row_bytes;
        // The second row of the pair lies one row lower in memory: with a height of 480, picture
        // rows 0 and 1 go to output rows 479 and 478.
        uint8_t* o1 = pair ? o0 - row_bytes : nullptr;
        // The kernels share this count. At a width of 1000 there are 125 groups: AVX-512 takes
        // 120, AVX2 the next 4, and convert_rows() the last one.
        int done = 0;
        if constexpr (kWide >= 512)
            convert_rows_avx512(y0, y1, planes[1] + c, planes[2] + c, n8, o0, o1, &done);
        if constexpr (kWide >= 256)
            convert_rows_avx2(y0, y1, planes[1] + c, planes[2] + c, n8, o0, o1, &done);
        convert_rows<Store>(y0, y1, planes[1] + c, planes[2] + c, n8, o0, o1, done);
    }
}

__attribute__((flatten)) void convert_vector_sse2(const uint8_t* const planes[3], int ls, int cs,
                                                  int width, int height, uint8_t* out) {
    convert_vector_x86<Sse2Store>(planes, ls, cs, width, height, out);
}

// flatten: the kernel and its stores are inlined here and compiled for SSSE3 as one piece.
__attribute__((target("ssse3"), flatten)) void convert_vector_ssse3(const uint8_t* const planes[3], int ls,
                                                           int cs, int width, int height,
                                                           uint8_t* out) {
    convert_vector_x86<Ssse3Store>(planes, ls, cs, width, height, out);
}

__attribute__((target("avx2"), flatten)) void convert_vector_avx2(const uint8_t* const planes[3], int ls,
                                                                 int cs, int width, int height,
                                                                 uint8_t* out) {
    convert_vector_x86<Ssse3Store, 256>(planes, ls, cs, width, height, out);
}

// The target list names avx2 too, because the 256-bit kernel is inlined here for the leftover
// groups.
__attribute__((target("avx2,avx512bw,avx512vbmi"), flatten)) void convert_vector_avx512(
    const uint8_t* const planes[3], int ls, int cs, int width, int height, uint8_t* out) {
    convert_vector_x86<Ssse3Store, 512>(planes, ls, cs, width, height, out);
}

#endif  // KOV_X86

}  // namespace

// ---- public routines ---------------------------------------------------------------------------

namespace {

// Clamping to 0..255 by lookup; covers every sum the portable code forms (-260..536).
struct ClampTable {
    // The real extremes lie well inside the table: the table routine forms -227..480 and the
    // vector routine -260..536.
    static constexpr int kOffset = 384;
    uint8_t v[1024];
    ClampTable() {
        for (int i = 0; i < 1024; ++i)
            v[i] = clamp255(i - kOffset);
    }
    // The index is not checked. If a multiplier or bias changes, work out the extreme sums again
    // before relying on the 1024 entries.
    uint8_t operator()(int x) const { return v[x + kOffset]; }
};
const ClampTable& clamp_table() {
    static const ClampTable t;
    return t;
}

// The vector arithmetic per input byte, worked out once: every term depends on one byte only.
struct VectorTerms {
    int16_t y[256], r[256], gu[256], gv[256], b[256];
    VectorTerms() {
        for (int c = 0; c < 256; ++c) {
            // Luma 16 and below gives 0, 235 gives 255 and 255 gives 279; the clamp cuts the
            // excess after chroma is added.
            y[c] = mulhi(std::max(c - 16, 0) * 8, kYMul);  // unsigned saturating y - 16
            // The downward rounding shows at the ends: c = 0 gives -206 and c = 255 gives 203. The
            // vector kernels round the same way, and equal results depend on it.
            r[c] = mulhi((c - 128) * 8, kRV);
            gu[c] = mulhi((c - 128) * 8, kGU);
            gv[c] = mulhi((c - 128) * 8, kGV);
            b[c] = mulhi((c - 128) * 8, kBU);
        }
    }
};
const VectorTerms& vector_terms() {
    static const VectorTerms t;
    return t;
}

// Plain C++ with the vector routine's results: Y + term stays within -260..536, so the 16-bit
// saturating adds never saturate and the final clamp is the unsigned byte packing.
void yuv420_to_bgr24_vector_portable(const uint8_t* const planes[3], int luma_stride,
                                     int chroma_stride, int width, int height, uint8_t* out) {
    const VectorTerms& t = vector_terms();
    const ClampTable& clamp = clamp_table();
    const int cs = chroma_stride_of(luma_stride, chroma_stride);
    // Pixel pairs, each sharing one chroma sample, in whole groups of 8 pixels as in the x86
    // kernels: 1284 / 8 * 4 = 640 pairs, or 1280 pixels.
    const int pairs = width / 8 * 4;
    const size_t row_bytes = static_cast<size_t>(width) * 3;
    for (int r = 0; r < height; ++r) {
        const uint8_t* yr = planes[0] + static_cast<ptrdiff_t>(r) * luma_stride;
        const uint8_t* ur = planes[1] + static_cast<ptrdiff_t>(r / 2) * cs;
        const uint8_t* vr = planes[2] + static_cast<ptrdiff_t>(r / 2) * cs;
        uint8_t* o = out + static_cast<size_t>(height - 1 - r) * row_bytes;
        for (int i = 0; i < pairs; ++i, o += 6, yr += 2) {
            const int bt = t.b[ur[i]], rt = t.r[vr[i]];
            const int gt = adds16(t.gu[ur[i]], t.gv[vr[i]]);
            const int y0 = t.y[yr[0]], y1 = t.y[yr[1]];
            o[0] = clamp(y0 + bt);
            o[1] = clamp(y0 + gt);
            o[2] = clamp(y0 + rt);
            o[3] = clamp(y1 + bt);
            o[4] = clamp(y1 + gt);
            o[5] = clamp(y1 + rt);
        }
    }
}

}  // namespace

// Runs one particular kernel, or the best one. False means that this build or processor lacks the
// kernel asked for; nothing has then been written to out. The pointers and sizes are not checked
// here.
bool yuv420_to_bgr24_vector_kernel(VectorKernel kernel, const uint8_t* const planes[3],
                                   int luma_stride, int chroma_stride, int width, int height,
                                   uint8_t* out) {
#ifdef KOV_X86
    const int cs = chroma_stride_of(luma_stride, chroma_stride);
    // Best is resolved to a kernel whose probe has just succeeded, so it does not fail in the
    // switch below.
    if (kernel == VectorKernel::Best)
        kernel = has_avx512() ? VectorKernel::Avx512
                 : has_avx2() ? VectorKernel::Avx2
                 : has_ssse3() ? VectorKernel::Ssse3
                               : VectorKernel::Sse2;
    switch (kernel) {
    case VectorKernel::Avx512:
        if (!has_avx512())
            return false;
        convert_vector_avx512(planes, luma_stride, cs, width, height, out);
        return true;
    case VectorKernel::Avx2:
        if (!has_avx2())
            return false;
        convert_vector_avx2(planes, luma_stride, cs, width, height, out);
        return true;
    case VectorKernel::Ssse3:
        if (!has_ssse3())
            return false;
        convert_vector_ssse3(planes, luma_stride, cs, width, height, out);
        return true;
    // No probe is needed: a build with KOV_X86 already requires SSE2 to run at all.
    case VectorKernel::Sse2:
        convert_vector_sse2(planes, luma_stride, cs, width, height, out);
        return true;
    // Portable leaves the switch here and is handled after the #endif, in common with other
    // processors.
    default:
        break;
    }
#else
    if (kernel == VectorKernel::Best)
        kernel = VectorKernel::Portable;
#endif
    // In a build without the x86 kernels, asking for one of them by name ends here.
    if (kernel != VectorKernel::Portable)
        return false;
    yuv420_to_bgr24_vector_portable(planes, luma_stride, chroma_stride, width, height, out);
    return true;
}

void yuv420_to_bgr24_vector(const uint8_t* const planes[3], int luma_stride, int chroma_stride,
                            int width, int height, uint8_t* out) {
    // The result can be dropped because Best has a kernel to run in every build.
    yuv420_to_bgr24_vector_kernel(VectorKernel::Best, planes, luma_stride, chroma_stride, width,
                                  height, out);
}

// ---- classes -----------------------------------------------------------------------------------

CMMXSupport::CMMXSupport() { features(); }

// The processor is asked once, on the first call, and every later caller gets a reference to the
// same result.
const CMMXSupport::Features& CMMXSupport::features() {
    static const Features f = probe_features();
    return f;
}

CColorConverter::CColorConverter() {
    clamp_table();
    vector_terms();
}

CColorConverter::Routine CColorConverter::routine() const {
    // Every processor shows the same colours: without the vector instructions the portable
    // form of the same arithmetic runs.
    return m_forced != Routine::Automatic ? m_forced : Routine::Vector;
}

// Can be called again for another size. The old buffer goes first, so a pointer returned by an
// earlier convert() must no longer be used.
bool CColorConverter::init(int width, int height) {
    m_output.reset();
    m_capacity = 0;
    m_width = m_height = 0;
    // Set before anything can fail and cleared as the last step, so that after a failed init()
    // convert() returns null.
    m_needs_init = 1;
    if (width <= 0 || height <= 0)
        return false;
    // Room for 4 bytes a pixel, while the routines write 3. The factors are widened before
    // multiplying, so large sizes do not overflow int.
    const size_t area4 = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    if (!m_output.allocate(area4 + 40, 0))
        return false;
    // Columns the vector routine leaves out read as black until something else is written there.
    std::memset(m_output.data(), 0, area4);
    m_capacity = area4 + 40;
    m_width = width;
    m_height = height;
    m_needs_init = 0;
    return true;
}

const uint8_t* CColorConverter::convert(int luma_stride, int chroma_stride,
                                        const uint8_t* const planes[3], int width, int height) {
    if (m_needs_init || !m_output || !planes || !planes[0] || !planes[1] || !planes[2] ||
        width <= 0 || height <= 0 ||
        static_cast<size_t>(width) * static_cast<size_t>(height) >
            static_cast<size_t>(m_width) * static_cast<size_t>(m_height))
        return nullptr;
    switch (routine()) {
    case Routine::VectorPortable:
        yuv420_to_bgr24_vector_kernel(VectorKernel::Portable, planes, luma_stride, chroma_stride,
                                      width, height, m_output.data());
        break;
    default:
        yuv420_to_bgr24_vector(planes, luma_stride, chroma_stride, width, height, m_output.data());
        break;
    }
    return m_output.data();
}

}  // namespace kov
