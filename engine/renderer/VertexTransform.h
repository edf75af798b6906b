#pragma once
// Moving vertex positions by a model-view matrix on the CPU, so that
// differently placed quads and triangles can share one draw call. One
// function for every place that does it: the renderer's batches and the
// quads it takes already moved must come out bit for bit the same.

#include "math/Mat4.h"
#include "renderer/VertexTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace cc {

// Copies count vertices from src to dst with their positions transformed
// by mv, in one pass over the memory.
inline void copyTransformed(V3F_C4B_T2F* dst, const V3F_C4B_T2F* src, int64_t count, const Mat4& mv)
{
    static_assert(sizeof(V3F_C4B_T2F) == 24 && offsetof(V3F_C4B_T2F, colors) == 12, "vertex layout");
#if defined(__SSE2__)
    // The matrix columns are loaded once; each lane sums the same products
    // in the same order as Mat4::transformVector, so the bits agree.
    const __m128 c0 = _mm_loadu_ps(mv.m), c1 = _mm_loadu_ps(mv.m + 4);
    const __m128 c2 = _mm_loadu_ps(mv.m + 8), c3 = _mm_loadu_ps(mv.m + 12);
    for (int64_t i = 0; i < count; ++i) {
        const V3F_C4B_T2F& in = src[i];
        __m128 sum = _mm_mul_ps(c0, _mm_set1_ps(in.vertices.x));
        sum = _mm_add_ps(sum, _mm_mul_ps(c1, _mm_set1_ps(in.vertices.y)));
        sum = _mm_add_ps(sum, _mm_mul_ps(c2, _mm_set1_ps(in.vertices.z)));
        sum = _mm_add_ps(sum, c3); // w = 1: the product is the column itself
        // x, y, z and w in one store; w lands on the colour, written next.
        char* out = reinterpret_cast<char*>(dst + i);
        _mm_storeu_ps(reinterpret_cast<float*>(out), sum);
        std::memcpy(out + 12, reinterpret_cast<const char*>(&in) + 12, 12);
    }
#else
    for (int64_t i = 0; i < count; ++i) {
        dst[i] = src[i];
        Vec3& p = dst[i].vertices;
        mv.transformVector(p.x, p.y, p.z, 1.0f, &p);
    }
#endif
}

} // namespace cc
