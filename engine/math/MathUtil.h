#pragma once
// The matrix and vector kernels behind Mat4 and Vec3. They are written as
// plain float loops in a fixed operand order (no fused multiply-add, sums
// accumulated left to right) so the compiler can vectorise them and every
// build gives the same bits. Inline: they run for every node and vertex.

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cc {

class MathUtil {
public:
    // dst = m × scalar, element by element. dst may be m.
    static void multiplyMatrix(const float* m, float scalar, float* dst)
    {
        for (int i = 0; i < 16; ++i)
            dst[i] = m[i] * scalar;
    }

    // dst = m1 × m2 for column-major 4x4 matrices: column c of dst is m1
    // times column c of m2. The result is complete before dst is written, so
    // dst may be m1 or m2.
    static void multiplyMatrix(const float* m1, const float* m2, float* dst)
    {
#if defined(__SSE2__)
        // Four lanes at once, each lane the same products summed in the same
        // order as the loop below: the same bits.
        const __m128 c0 = _mm_loadu_ps(m1), c1 = _mm_loadu_ps(m1 + 4);
        const __m128 c2 = _mm_loadu_ps(m1 + 8), c3 = _mm_loadu_ps(m1 + 12);
        __m128 out[4];
        for (int c = 0; c < 4; ++c) {
            const float* col = m2 + 4 * c;
            __m128 sum = _mm_mul_ps(c0, _mm_set1_ps(col[0]));
            sum = _mm_add_ps(sum, _mm_mul_ps(c1, _mm_set1_ps(col[1])));
            sum = _mm_add_ps(sum, _mm_mul_ps(c2, _mm_set1_ps(col[2])));
            out[c] = _mm_add_ps(sum, _mm_mul_ps(c3, _mm_set1_ps(col[3])));
        }
        for (int c = 0; c < 4; ++c)
            _mm_storeu_ps(dst + 4 * c, out[c]);
#else
        float product[16];
        for (int c = 0; c < 4; ++c) {
            const float* col = m2 + 4 * c;
            for (int r = 0; r < 4; ++r) {
                product[4 * c + r] = m1[r] * col[0] + m1[4 + r] * col[1]
                    + m1[8 + r] * col[2] + m1[12 + r] * col[3];
            }
        }
        std::memcpy(dst, product, sizeof(product));
#endif
    }

    // True when m moves the plane and nothing else: x and y mapped affinely,
    // z only translated, no projection (entries 2, 3, 6, 7, 8, 9 and 11 are
    // zero, 10 and 15 are one). Every 2-D node transform has this form.
    static bool isPlanarAffine(const float* m)
    {
#if defined(__SSE2__)
        // Columns compared whole against the fixed pattern (lanes that may
        // hold anything are compared with themselves): no branch per entry.
        const __m128 c0 = _mm_loadu_ps(m), c1 = _mm_loadu_ps(m + 4);
        const __m128 c2 = _mm_loadu_ps(m + 8), c3 = _mm_loadu_ps(m + 12);
        const __m128 zero = _mm_setzero_ps();
        const __m128 upper = _mm_shuffle_ps(c0, c1, _MM_SHUFFLE(3, 2, 3, 2)); // m2 m3 m6 m7
        const __m128 fixed = _mm_and_ps(_mm_cmpeq_ps(upper, zero),
                                        _mm_cmpeq_ps(c2, _mm_setr_ps(0.0f, 0.0f, 1.0f, 0.0f)));
        const __m128 w = _mm_cmpeq_ps(_mm_shuffle_ps(c3, c3, _MM_SHUFFLE(3, 3, 3, 3)), _mm_set1_ps(1.0f));
        return _mm_movemask_ps(_mm_and_ps(fixed, w)) == 0xF;
#else
        return m[2] == 0.0f && m[3] == 0.0f && m[6] == 0.0f && m[7] == 0.0f && m[8] == 0.0f && m[9] == 0.0f &&
               m[10] == 1.0f && m[11] == 0.0f && m[15] == 1.0f;
#endif
    }

    // dst = m1 × m2 for two planar affine matrices, leaving out the products
    // with their fixed zeros and ones. The values are those of the full
    // product term for term (a zero's sign aside: the full sum adds +0 or -0
    // terms). dst may be m1 or m2.
    static void multiplyPlanarAffine(const float* m1, const float* m2, float* dst)
    {
        multiplyPlanarAffine(m1, m2[0], m2[1], m2[4], m2[5], m2[12], m2[13], m2[14], dst);
    }

    // The same, with the second matrix given by its free entries (columns
    // (b0, b1) and (b4, b5), the move (b12, b13, b14)).
    static void multiplyPlanarAffine(const float* m1, float b0, float b1, float b4, float b5, float b12, float b13,
                                     float b14, float* dst)
    {
        const float a0 = m1[0], a1 = m1[1], a4 = m1[4], a5 = m1[5], a12 = m1[12], a13 = m1[13], a14 = m1[14];
        const float d0 = a0 * b0 + a4 * b1, d1 = a1 * b0 + a5 * b1;
        const float d4 = a0 * b4 + a4 * b5, d5 = a1 * b4 + a5 * b5;
        const float d12 = a0 * b12 + a4 * b13 + a12, d13 = a1 * b12 + a5 * b13 + a13, d14 = b14 + a14;
#if defined(__SSE2__)
        // Whole columns: the matrix is read back in columns at once right
        // after (copied, or multiplied by), and a wide load of narrow stores
        // stalls until they retire.
        _mm_storeu_ps(dst, _mm_setr_ps(d0, d1, 0.0f, 0.0f));
        _mm_storeu_ps(dst + 4, _mm_setr_ps(d4, d5, 0.0f, 0.0f));
        _mm_storeu_ps(dst + 8, _mm_setr_ps(0.0f, 0.0f, 1.0f, 0.0f));
        _mm_storeu_ps(dst + 12, _mm_setr_ps(d12, d13, d14, 1.0f));
#else
        const float product[16] = {d0, d1, 0, 0, d4, d5, 0, 0, 0, 0, 1, 0, d12, d13, d14, 1};
        std::memcpy(dst, product, sizeof(product));
#endif
    }

    // dst = transpose of m; dst may be m.
    static void transposeMatrix(const float* m, float* dst)
    {
        float t[16];
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                t[4 * r + c] = m[4 * c + r];
        std::memcpy(dst, t, sizeof(t));
    }

    // The first three components of m × (x, y, z, w) into dst[0..2].
    static void transformVec4(const float* m, float x, float y, float z, float w, float* dst)
    {
#if defined(__SSE2__)
        __m128 sum = _mm_mul_ps(_mm_loadu_ps(m), _mm_set1_ps(x));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(m + 4), _mm_set1_ps(y)));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(m + 8), _mm_set1_ps(z)));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(m + 12), _mm_set1_ps(w)));
        float out[4];
        _mm_storeu_ps(out, sum);
#else
        float out[3];
        for (int r = 0; r < 3; ++r)
            out[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r] * w;
#endif
        dst[0] = out[0];
        dst[1] = out[1];
        dst[2] = out[2];
    }

    // dst[0..3] = m × v[0..3]; dst may be v.
    static void transformVec4(const float* m, const float* v, float* dst)
    {
        const float x = v[0], y = v[1], z = v[2], w = v[3];
        float out[4];
        for (int r = 0; r < 4; ++r)
            out[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r] * w;
        std::memcpy(dst, out, sizeof(out));
    }

    // dst = v1 × v2 (three floats each); dst may be either input.
    static void crossVec3(const float* v1, const float* v2, float* dst)
    {
        const float x = v1[1] * v2[2] - v1[2] * v2[1];
        const float y = v1[2] * v2[0] - v1[0] * v2[2];
        const float z = v1[0] * v2[1] - v1[1] * v2[0];
        dst[0] = x;
        dst[1] = y;
        dst[2] = z;
    }
};

} // namespace cc
