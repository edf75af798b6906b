// The vectorised matrix kernels must give the same bits as the plain float
// loops they stand for (same products, summed left to right, no fused
// multiply-add): results are pinned to float arithmetic on every build.

#include "math/MathUtil.h"

#include <gtest/gtest.h>

#include <cmath>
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

// A random transform of the plane: rotation, scale, skew, a move in x, y
// and z; the fixed entries as every 2-D node transform has them.
void randomPlanar(std::mt19937& random, float* m)
{
    std::uniform_real_distribution<float> value(-500.0f, 500.0f);
    std::uniform_real_distribution<float> unit(-2.0f, 2.0f);
    const float fixed[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(m, fixed, sizeof(fixed));
    m[0] = unit(random);
    m[1] = unit(random);
    m[4] = unit(random);
    m[5] = unit(random);
    m[12] = value(random);
    m[13] = value(random);
    m[14] = (random() % 4 == 0) ? value(random) : 0.0f;
}

TEST(MathKernel, PlanarProductEqualsTheFullProduct)
{
    // Every entry equal as a value (the full sum may turn a zero's sign);
    // operands overwritten in place as with the full product.
    std::mt19937 random(11);
    int mismatches = 0;
    for (int round = 0; round < 20000; ++round) {
        float a[16], b[16], full[16], planar[16];
        randomPlanar(random, a);
        randomPlanar(random, b);
        if (round % 5 == 0)
            std::memcpy(b, a, sizeof(a));
        ASSERT_TRUE(cc::MathUtil::isPlanarAffine(a));
        ASSERT_TRUE(cc::MathUtil::isPlanarAffine(b));
        cc::MathUtil::multiplyMatrix(a, b, full);
        cc::MathUtil::multiplyPlanarAffine(a, b, planar);
        for (int i = 0; i < 16; ++i)
            mismatches += !(planar[i] == full[i]);
        float inPlace[16];
        std::memcpy(inPlace, a, sizeof(a));
        cc::MathUtil::multiplyPlanarAffine(inPlace, b, inPlace);
        mismatches += std::memcmp(inPlace, planar, sizeof(planar)) != 0;
        std::memcpy(inPlace, b, sizeof(b));
        cc::MathUtil::multiplyPlanarAffine(a, inPlace, inPlace);
        mismatches += std::memcmp(inPlace, planar, sizeof(planar)) != 0;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(MathKernel, PlanarTestLooksAtEveryFixedEntry)
{
    std::mt19937 random(3);
    float m[16];
    randomPlanar(random, m);
    ASSERT_TRUE(cc::MathUtil::isPlanarAffine(m));
    // Each fixed entry changed (to another value, or to not-a-number) makes
    // the matrix general; the free entries may hold anything.
    for (int i : {2, 3, 6, 7, 8, 9, 10, 11, 15}) {
        for (float bad : {0.5f, std::nanf("")}) {
            float changed[16];
            std::memcpy(changed, m, sizeof(m));
            changed[i] = bad;
            EXPECT_FALSE(cc::MathUtil::isPlanarAffine(changed)) << "entry " << i << " = " << bad;
        }
    }
    for (int i : {0, 1, 4, 5, 12, 13, 14}) {
        float changed[16];
        std::memcpy(changed, m, sizeof(m));
        changed[i] = 1e30f;
        EXPECT_TRUE(cc::MathUtil::isPlanarAffine(changed)) << "entry " << i;
    }
}

} // namespace
