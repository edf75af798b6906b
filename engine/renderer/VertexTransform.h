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
#include <emmintrin.h>
#endif

namespace cc {

#if defined(__SSE2__)
namespace detail {

// A matrix's columns, loaded once for many positions.
struct Columns {
    explicit Columns(const Mat4& mv)
        : c0(_mm_loadu_ps(mv.m)), c1(_mm_loadu_ps(mv.m + 4)), c2(_mm_loadu_ps(mv.m + 8)), c3(_mm_loadu_ps(mv.m + 12))
    {
    }
    // The position p[0..2] (w = 1) moved: x, y, z and w. Each lane sums the
    // same products in the same order as Mat4::transformVector, so the bits
    // agree.
    __m128 move(const float* p) const
    {
        __m128 sum = _mm_mul_ps(c0, _mm_set1_ps(p[0]));
        sum = _mm_add_ps(sum, _mm_mul_ps(c1, _mm_set1_ps(p[1])));
        sum = _mm_add_ps(sum, _mm_mul_ps(c2, _mm_set1_ps(p[2])));
        return _mm_add_ps(sum, c3); // w = 1: the product is the column itself
    }
    __m128 c0, c1, c2, c3;
};

} // namespace detail
#endif

// Copies count vertices from src to dst with their positions transformed
// by mv, in one pass over the memory.
inline void copyTransformed(V3F_C4B_T2F* dst, const V3F_C4B_T2F* src, int64_t count, const Mat4& mv)
{
    static_assert(sizeof(V3F_C4B_T2F) == 24 && offsetof(V3F_C4B_T2F, colors) == 12, "vertex layout");
#if defined(__SSE2__)
    const detail::Columns columns(mv);
    for (int64_t i = 0; i < count; ++i) {
        const V3F_C4B_T2F& in = src[i];
        // x, y, z and w in one store; w lands on the colour, written next.
        char* out = reinterpret_cast<char*>(dst + i);
        _mm_storeu_ps(reinterpret_cast<float*>(out), columns.move(&in.vertices.x));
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

// copyTransformed of one quad (the same bits) into memory that is written
// once and read much later, when a frame's quads no longer fit in the
// cache: the stores go around it instead of first reading each line in.
// dst should be 16-byte aligned; elsewhere this is copyTransformed.
inline void streamTransformedQuad(V3F_C4B_T2F_Quad* dst, const V3F_C4B_T2F_Quad& src, const Mat4& mv)
{
#if defined(__SSE2__)
    if (reinterpret_cast<uintptr_t>(dst) % 16 == 0) {
        const detail::Columns columns(mv);
        const __m128 keepXYZ = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
        const float* in = reinterpret_cast<const float*>(&src.tl);
        float* out = reinterpret_cast<float*>(&dst->tl);
        // Two vertices are three 16-byte blocks: x0 y0 z0 colour0 | u0 v0 x1
        // y1 | z1 colour1 u1 v1; the moved positions are merged into them.
        for (int pair = 0; pair < 2; ++pair, in += 12, out += 12) {
            const __m128 a = _mm_loadu_ps(in), b = _mm_loadu_ps(in + 4), c = _mm_loadu_ps(in + 8);
            const __m128 p0 = columns.move(in), p1 = columns.move(in + 6);
            _mm_stream_ps(out, _mm_or_ps(_mm_and_ps(keepXYZ, p0), _mm_andnot_ps(keepXYZ, a)));
            _mm_stream_ps(out + 4, _mm_shuffle_ps(b, p1, _MM_SHUFFLE(1, 0, 1, 0)));
            _mm_stream_ps(out + 8, _mm_move_ss(c, _mm_shuffle_ps(p1, p1, _MM_SHUFFLE(2, 2, 2, 2))));
        }
        return;
    }
#endif
    copyTransformed(&dst->tl, &src.tl, 4, mv);
}

// A quad copied into memory that is written now and read much later (a
// large atlas, uploaded when drawn): the stores go around the cache.
// dst should be 16-byte aligned; elsewhere this is a plain copy.
inline void streamQuad(V3F_C4B_T2F_Quad* dst, const V3F_C4B_T2F_Quad& src)
{
#if defined(__SSE2__)
    if (reinterpret_cast<uintptr_t>(dst) % 16 == 0) {
        const float* in = reinterpret_cast<const float*>(&src);
        float* out = reinterpret_cast<float*>(dst);
        for (int i = 0; i < 24; i += 4)
            _mm_stream_ps(out + i, _mm_loadu_ps(in + i));
        return;
    }
#endif
    *dst = src;
}

} // namespace cc
