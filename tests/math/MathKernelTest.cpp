// The vectorised matrix kernels must give the same bits as the plain float
// loops they stand for (same products, summed left to right, no fused
// multiply-add): results are pinned to float arithmetic on every build.

#include "math/MathUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

TEST(MathKernel, VectorisedKernelsMatchThePlainLoopsBitForBit)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
    int matrixMismatches = 0;
    int vectorMismatches = 0;
    for (int round = 0; round < 20000; ++round) {
        float a[16], b[16], product[16], expected[16];
        for (int i = 0; i < 16; ++i) {
            a[i] = value(random);
            b[i] = value(random);
        }
        cc::MathUtil::multiplyMatrix(a, b, product);
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                expected[4 * c + r] = a[r] * b[4 * c] + a[4 + r] * b[4 * c + 1] + a[8 + r] * b[4 * c + 2] +
                                      a[12 + r] * b[4 * c + 3];
        matrixMismatches += std::memcmp(product, expected, sizeof(product)) != 0;

        const float x = value(random), y = value(random), z = value(random), w = value(random);
        float v[3], vExpected[3];
        cc::MathUtil::transformVec4(a, x, y, z, w, v);
        for (int r = 0; r < 3; ++r)
            vExpected[r] = a[r] * x + a[4 + r] * y + a[8 + r] * z + a[12 + r] * w;
        vectorMismatches += std::memcmp(v, vExpected, sizeof(v)) != 0;
    }
    EXPECT_EQ(matrixMismatches, 0);
    EXPECT_EQ(vectorMismatches, 0);
}

TEST(MathKernel, ProductMayOverwriteEitherOperand)
{
    float a[16], b[16], expected[16];
    for (int i = 0; i < 16; ++i) {
        a[i] = float(i + 1);
        b[i] = float(16 - i) * 0.5f;
    }
    cc::MathUtil::multiplyMatrix(a, b, expected);
    float left[16], right[16];
    std::memcpy(left, a, sizeof(a));
    std::memcpy(right, b, sizeof(b));
    cc::MathUtil::multiplyMatrix(left, b, left);
    cc::MathUtil::multiplyMatrix(a, right, right);
    EXPECT_EQ(std::memcmp(left, expected, sizeof(expected)), 0);
    EXPECT_EQ(std::memcmp(right, expected, sizeof(expected)), 0);
}

} // namespace
