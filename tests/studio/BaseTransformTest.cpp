// The armature transform helpers against a numpy transcription of their
// definitions (tests/studio/base_transform_check.py, float32 throughout),
// and their edge cases.

#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "studio/ArmatureDatas.h"
#include "studio/TransformUtils.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using ccs::BaseData;
using ccs::TransformUtils;

namespace {

// Runs the armature transform helpers on fixed and pseudo-random poses and compares the results
// with those of a Python script, then checks edge cases and a point-in-node test by hand. A pose
// travels as six floats in one fixed order, which baseSetPose writes into a BaseData and
// basePushPose reads back. For each pair of pose and parent the test gathers 40 floats and takes
// the next 40 from the script's output, so the order of the steps in the loop is a contract with
// the script.
struct BasePoseValues {
    float v[6]; // x y skewX skewY scaleX scaleY
};

void baseSetPose(BaseData& pose, const BasePoseValues& p)
{
    pose.x = p.v[0];
    pose.y = p.v[1];
    pose.skewX = p.v[2];
    pose.skewY = p.v[3];
    pose.scaleX = p.v[4];
    pose.scaleY = p.v[5];
}

// The order must match baseSetPose: the comparison picks out the two angles by their position, 2
// and 3, within each group of six.
void basePushPose(std::vector<float>& out, const BaseData& pose)
{
    out.insert(out.end(), {pose.x, pose.y, pose.skewX, pose.skewY, pose.scaleX, pose.scaleY});
}

// A seeded stream of floats in [lo, hi).
struct BaseRandom {
    // The fixed start value gives the same sequence on each run, so a failing case number can be
    // reproduced.
    uint32_t state = 12345;
    float next(float lo, float hi)
    {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on.
        state = state * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly, so the quotient stays
        // below 1.
        return lo + (hi - lo) * float(state >> 8) / float(1u << 24);
    }
};

// Angles agree modulo 2 pi (atan2 may land on either side of its cut).
bool baseSameAngle(float a, float b, float tol)
{
    // The remainder is the signed distance to the nearest whole turn. For 3.14 and -3.14 the
    // difference 6.28 becomes about -0.003, so they count as equal within 0.01. A NaN fails, since
    // its comparison is false.
    double d = std::remainder(double(a) - double(b), 2 * 3.14159265358979323846);
    return std::fabs(d) <= tol;
}

} // namespace

TEST(BaseTransform, MatchesTheNumpyTranscription)
{
    BaseRandom rnd;
    std::vector<std::pair<BasePoseValues, BasePoseValues>> cases;
    // The fixed cases cover the identity, a pure rotation pair, negative scales in both pose and
    // parent, and scales as far apart as 0.01 and 100.
    cases.push_back({{{0, 0, 0, 0, 1, 1}}, {{0, 0, 0, 0, 1, 1}}});
    cases.push_back({{{10, -4, 0.5f, -0.5f, 2, 3}}, {{1, 2, 0.25f, -0.25f, 1, 1}}});
    cases.push_back({{{-3, 7, 1.2f, 0.4f, -1, 0.5f}}, {{5, 5, 0.3f, 0.9f, 1.5f, -2}}});
    cases.push_back({{{1000, -2000, 3.0f, -3.0f, 0.01f, 100}}, {{-300, 40, -1.0f, 1.0f, 0.5f, 0.5f}}});
    for (int i = 0; i < 300; ++i) {
        BasePoseValues pose;
        BasePoseValues parent;
        for (BasePoseValues* p : {&pose, &parent}) {
            p->v[0] = rnd.next(-500, 500);
            p->v[1] = rnd.next(-500, 500);
            p->v[2] = rnd.next(-3.1f, 3.1f);
            // A third are pure rotations, which take the one sine/cosine branch.
            p->v[3] = i % 3 == 0 ? -p->v[2] : rnd.next(-3.1f, 3.1f);
            // About one pose in five is mirrored in x.
            p->v[4] = rnd.next(0.3f, 3) * (rnd.next(0, 1) < 0.2f ? -1 : 1);
            p->v[5] = rnd.next(0.3f, 3);
        }
        // Keep the parent away from singular (skews a quarter turn apart).
        if (std::fabs(std::cos(parent.v[2] + parent.v[3])) < 0.2f)
            parent.v[3] = -parent.v[2];
        // The parent can be inverted here: the cosine of its skew sum is at least 0.2 in size, or
        // skewY was reset to -skewX, which makes the sum 0 and the cosine 1.
        cases.push_back({pose, parent});
    }

    corvid::test::TempDir dir;
    std::string input;
    char buf[64];
    for (const auto& c : cases) {
        for (const BasePoseValues* p : {&c.first, &c.second})
            for (float v : p->v) {
                // Hexadecimal notation carries each float to the script without rounding; 0.5 is
                // written as 0x1p-1. A line holds twelve numbers, the pose first and then its
                // parent.
                std::snprintf(buf, sizeof(buf), "%a ", double(v));
                input += buf;
            }
        input += "\n";
    }
    corvid::test::writeFile(dir.file("in.txt"), input);
    // Without a successful run there is nothing to compare with, so the test stops here.
    ASSERT_EQ(corvid::test::run("/usr/bin/python3 " + corvid::test::fixture("../studio/base_transform_check.py") + " " + dir.file("in.txt") + " " +
                                dir.file("out.txt")),
              0);
    std::istringstream expected(corvid::test::readFile(dir.file("out.txt")));

    int line = 0;
    for (const auto& c : cases) {
        // The trace number is the zero-based line of the case in in.txt.
        SCOPED_TRACE(line++);
        BaseData* pose = BaseData::create();
        BaseData* parent = BaseData::create();
        baseSetPose(*pose, c.first);
        baseSetPose(*parent, c.second);

        // Filled in five blocks: affine at 0 to 5, the 4x4 matrix at 6 to 21, the two poses read
        // back at 22 to 33, and the pose relative to its parent at 34 to 39. The index tests below
        // depend on these positions.
        std::vector<float> got;
        cc::AffineTransform affine;
        TransformUtils::toAffine(*pose, affine);
        got.insert(got.end(), {affine.a, affine.b, affine.c, affine.d, affine.tx, affine.ty});
        cc::Mat4 mat;
        TransformUtils::toMat4(*pose, mat);
        got.insert(got.end(), mat.m, mat.m + 16);
        BaseData* back = BaseData::create();
        TransformUtils::fromAffine(affine, *back);
        basePushPose(got, *back);
        TransformUtils::fromMat4(mat, *back);
        basePushPose(got, *back);
        // This overwrites the pose in place, so it has to come after the steps that read the
        // original.
        TransformUtils::relativeToParent(*pose, *parent);
        basePushPose(got, *pose);

        std::string text;
        std::vector<float> want;
        // Reads just as many tokens as were gathered, which leaves the stream at the start of the
        // next case. Going through strtod also takes hexadecimal, inf and nan spellings, which a
        // stream's own float extraction need not accept. Output that ends early shows up as a size
        // mismatch below.
        for (size_t i = 0; i < got.size() && expected >> text; ++i)
            want.push_back(float(std::strtod(text.c_str(), nullptr)));
        ASSERT_EQ(want.size(), got.size());
        for (size_t i = 0; i < got.size(); ++i) {
            // Matrices and read-back poses agree to a few ulps (float sine and
            // arctangent may differ by one); the parent step through an
            // inverse gets a looser bound.
            const bool relative = i >= 34;
            // The bound grows with the expected value but never drops to zero: in the first blocks
            // it is 4e-6 for 0 and about 0.002 for 500.
            const float tol = (relative ? 2e-4f : 4e-6f) * (1.0f + std::fabs(want[i]));
            // The first 22 values are matrix entries. After them the position within the pose
            // decides, so index 24 gives field 2, skewX, and index 31 gives field 3, skewY.
            const size_t field = i < 22 ? 0 : (i - 22) % 6;
            const bool angle = i >= 22 && (field == 2 || field == 3);
            if (angle)
                EXPECT_TRUE(baseSameAngle(got[i], want[i], tol)) << i << ": " << got[i] << " vs " << want[i];
            else
                EXPECT_NEAR(got[i], want[i], tol) << i;
        }
        // Drops the three autoreleased poses of this case, which would otherwise pile up over some
        // 300 rounds.
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

TEST(BaseTransform, EdgeCases)
{
    BaseData pose;
    pose.skewX = 0.5f;
    pose.skewY = -0.5f;
    pose.scaleX = 2;
    pose.scaleY = 3;
    cc::AffineTransform m;
    TransformUtils::toAffine(pose, m);
    // Opposite skews are a plain rotation, scaled by 2 along one axis and 3 along the other. The
    // signs matter: b is about -0.96 and c about 1.44.
    EXPECT_FLOAT_EQ(m.a, 2 * std::cos(0.5f));
    EXPECT_FLOAT_EQ(m.b, -2 * std::sin(0.5f));
    EXPECT_FLOAT_EQ(m.c, 3 * std::sin(0.5f));
    EXPECT_FLOAT_EQ(m.d, 3 * std::cos(0.5f));
    BaseData back;
    // These two fields have no place in a matrix, so reading a pose back must leave them alone.
    back.zOrder = 4;
    back.tweenRotation = 2;
    TransformUtils::fromAffine(m, back);
    EXPECT_FLOAT_EQ(back.skewX, 0.5f);
    EXPECT_FLOAT_EQ(back.skewY, -0.5f);
    EXPECT_FLOAT_EQ(back.scaleX, 2);
    EXPECT_FLOAT_EQ(back.scaleY, 3);
    EXPECT_EQ(back.zOrder, 4);
    EXPECT_EQ(back.tweenRotation, 2);

    BaseData identity;
    TransformUtils::toAffine(identity, m);
    EXPECT_EQ(m, cc::AffineTransform::IDENTITY);
    cc::Mat4 mat;
    TransformUtils::toMat4(identity, mat);
    const cc::Mat4 unit;
    EXPECT_EQ(std::vector<float>(mat.m, mat.m + 16), std::vector<float>(unit.m, unit.m + 16));
    // The pose still holds the rotation and scales from above, so this also shows that old values
    // are overwritten.
    TransformUtils::fromMat4(mat, back);
    EXPECT_EQ(back.x, 0.0f);
    EXPECT_EQ(back.skewX, 0.0f);
    EXPECT_EQ(back.skewY, 0.0f);
    EXPECT_EQ(back.scaleX, 1.0f);

    // A pose equal to its parent is the identity in the parent's space.
    BaseData same;
    same.x = 12;
    same.y = -7;
    same.skewX = 0.7f;
    same.skewY = 0.2f;
    same.scaleX = 1.5f;
    same.scaleY = 0.5f;
    BaseData parent;
    // The copy has to be taken first, because the next call rewrites same.
    parent.copy(&same);
    TransformUtils::relativeToParent(same, parent);
    EXPECT_NEAR(same.x, 0, 1e-4);
    EXPECT_NEAR(same.y, 0, 1e-4);
    EXPECT_NEAR(same.skewX, 0, 1e-5);
    EXPECT_NEAR(same.skewY, 0, 1e-5);
    EXPECT_NEAR(same.scaleX, 1, 1e-5);
    EXPECT_NEAR(same.scaleY, 1, 1e-5);

    // A parent with scale 0 has no inverse. The helper gives no error; at least one of the child's
    // x and scaleX ends up infinite or NaN, and a caller has to expect that.
    BaseData flat;
    flat.scaleX = 0;
    BaseData child;
    child.x = 3;
    TransformUtils::relativeToParent(child, flat);
    EXPECT_FALSE(std::isfinite(child.scaleX) && std::isfinite(child.x));

    // Sums and differences keep each field apart.
    BaseData target;
    BaseData source;
    source.x = 1;
    source.y = 2;
    source.skewX = 3;
    source.skewY = 4;
    source.scaleX = 5;
    source.scaleY = 6;
    source.zOrder = 7;
    TransformUtils::addTransform(target, source);
    // A new BaseData has scale 1, not 0, so adding 5 and 6 gives 6 and 7.
    EXPECT_EQ(std::vector<float>({target.x, target.y, target.skewX, target.skewY, target.scaleX, target.scaleY}),
              std::vector<float>({1, 2, 3, 4, 6, 7}));
    // Subtracting twice goes past the start: x runs 1, 0, -1 and scaleX 6, 1, -4.
    TransformUtils::subtractTransform(target, source);
    TransformUtils::subtractTransform(target, source);
    EXPECT_EQ(std::vector<float>({target.x, target.y, target.skewX, target.skewY, target.scaleX, target.scaleY}),
              std::vector<float>({-1, -2, -3, -4, -4, -5}));
    // The source's zOrder of 7 takes no part in the sums.
    EXPECT_EQ(target.zOrder, 0);
}

TEST(BaseTransform, SpriteContainsItsCornersInNodeSpace)
{
    cc::Node* parent = cc::Node::create();
    cc::Node* node = cc::Node::create();
    parent->addChild(node);
    parent->setPosition(100, 50);
    parent->setScale(2);
    node->setContentSize(cc::Size(30, 20));
    node->setPosition(10, 10);
    node->setAnchorPoint(cc::Vec2(0.5f, 0.5f));
    // Node space (0, 0) is world (100 + 2 * (10 - 15), 50 + 2 * (10 - 10)).
    struct Case {
        cc::Vec2 world;
        bool inside;
        cc::Vec2 local;
    };
    // The far corner is (90 + 2 * 30, 50 + 2 * 20) = (150, 90), and points on the border count as
    // inside. World x 89 is one unit left of the node, which the parent's scale of 2 turns into
    // -0.5.
    const Case cases[] = {
        {cc::Vec2(90, 50), true, cc::Vec2(0, 0)},
        {cc::Vec2(150, 90), true, cc::Vec2(30, 20)},
        {cc::Vec2(120, 70), true, cc::Vec2(15, 10)},
        {cc::Vec2(89, 50), false, cc::Vec2(-0.5f, 0)},
        {cc::Vec2(150, 92), false, cc::Vec2(30, 21)},
    };
    for (const Case& c : cases) {
        // The local point is filled in for misses as well, so it is checked in each case.
        cc::Vec2 local;
        EXPECT_EQ(ccs::spriteContainsPoint(node, c.world, local), c.inside) << c.world.x << "," << c.world.y;
        EXPECT_NEAR(local.x, c.local.x, 1e-4);
        EXPECT_NEAR(local.y, c.local.y, 1e-4);
    }
    cc::Vec2 untouched(5, 5);
    // A null node counts as a miss.
    EXPECT_FALSE(ccs::spriteContainsPoint(nullptr, cc::Vec2(0, 0), untouched));
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
}
