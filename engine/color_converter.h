#pragma once
// 4:2:0 planar YUV to 24-bit bottom-up BGR for the video window.
//
// One arithmetic on every processor, so that every machine shows the same colours: BT.601 video
// range in 16-bit fixed point, 8 pixels a step (columns past the last multiple of 8 are left as
// they are). It runs as AVX-512, AVX2, SSSE3 or SSE2 code on x86, or as portable code giving the
// same bytes elsewhere (processors without those instructions, arm64).
#include <cstddef>
#include <cstdint>

#include "platform/aligned_buffer.h"

namespace kov {

// Processor features, probed once per process by the first construction.
class CMMXSupport {
public:
    struct Features {
        bool mmx = false;
        bool sse = false;
        bool sse2 = false;
        bool mmx_ext = false;
        bool amd_3dnow = false;
        bool amd_3dnow_ext = false;
    };

    CMMXSupport();
    virtual ~CMMXSupport() = default;

    static const Features& features();
    static bool has_mmx() { return features().mmx; }
};

class CColorConverter : public CMMXSupport {
public:
    enum class Routine {
        Automatic,       // Vector
        Vector,          // fastest implementation this processor runs
        VectorPortable,  // the same arithmetic in plain C++ (same bytes)
    };

    CColorConverter();
    ~CColorConverter() override = default;

    // Allocates the output for a width x height picture (width x height x 4 + 40 bytes, 16-aligned,
    // the first width x height x 4 cleared). False only when the allocation fails.
    bool init(int width, int height);

    // planes: Y, U (Cb), V (Cr); chroma_stride 0 means half the luma stride. Returns the output:
    // width x 3 bytes a row, no padding, B G R, bottom picture row first. nullptr before a
    // successful init or when the picture is larger than the size given to init.
    const uint8_t* convert(int luma_stride, int chroma_stride, const uint8_t* const planes[3],
                           int width, int height);

    // For tests and measurements: pick a routine instead of the processor's.
    void force_routine(Routine r) { m_forced = r; }
    Routine routine() const;  // the routine convert uses (never Automatic)

    const uint8_t* output() const { return m_output.data(); }
    size_t output_capacity() const { return m_capacity; }  // width x height x 4 + 40

private:
    int32_t m_needs_init = 1;
    AlignedBuffer m_output;
    size_t m_capacity = 0;
    int m_width = 0;
    int m_height = 0;
    Routine m_forced = Routine::Automatic;
};

// The routine itself, on a caller buffer (out: width x height x 3 bytes; nothing past it is
// written). Same arguments as CColorConverter::convert.
void yuv420_to_bgr24_vector(const uint8_t* const planes[3], int luma_stride, int chroma_stride,
                            int width, int height, uint8_t* out);

// The implementations of the vector arithmetic; all give the same bytes.
enum class VectorKernel { Best, Sse2, Ssse3, Avx2, Avx512, Portable };
// False (nothing written) when this processor or build lacks the kernel.
bool yuv420_to_bgr24_vector_kernel(VectorKernel kernel, const uint8_t* const planes[3],
                                   int luma_stride, int chroma_stride, int width, int height,
                                   uint8_t* out);

}  // namespace kov
