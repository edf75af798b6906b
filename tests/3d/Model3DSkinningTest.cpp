// Skeletons, skins, clips and their curves against values computed with numpy
// by the fixture generator.

#include "3d/Animation3D.h"
#include "3d/Bundle3D.h"
#include "3d/MeshSkin.h"
#include "3d/MeshVertexIndexData.h"
#include "3d/Skeleton3D.h"
#include "Model3DTestSupport.h"
#include "base/AutoreleasePool.h"
#include "renderer/VertexIndexBuffer.h"
#include "renderer/VertexIndexData.h"
#include "support/GLTestContext.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace cc;
using corvid::test::fixture;
using model3dtest::floats;

namespace {

// Follows skeletal animation from loaded nodes to skinning matrices. The strip fixture's nodes
// become a skeleton, animation values are set on its bones, updateBoneMatrix turns them into local
// and world matrices, and a MeshSkin joins those with inverse bind poses into palette rows. An
// update uses up the values set before it, so they must be set again for the next one. Clips and
// curves are evaluated on their own, against reference values or hand-worked keys, and the last
// test builds vertex and index buffers in a GL context.
struct Model3DStrip {
    NodeDatas nodes;
    Skeleton3D* skeleton = nullptr;

    Model3DStrip()
    {
        Bundle3D bundle;
        EXPECT_TRUE(bundle.load(fixture("3d/strip_v05.c3b")));
        EXPECT_TRUE(bundle.loadNodes(nodes));
        skeleton = Skeleton3D::create(nodes.skeleton);
        // Pairs with the release in the destructor, so the skeleton lives as long as the strip
        // whatever the autorelease pool does.
        skeleton->retain();
    }
    ~Model3DStrip() { skeleton->release(); }
    // The part belongs to the node tree, so the reference is valid only while this strip exists.
    const ModelData& skinPart() const { return *nodes.nodes[0]->modelParts[0]; }
};

void model3dExpectNear(const std::vector<float>& actual, const std::vector<float>& expected, float tolerance)
{
    // A size mismatch leaves this helper before the loop could index past the shorter vector; the
    // calling test carries on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

std::vector<float> model3dVec(const rapidjson::Value& v) { return floats(v); }

} // namespace

TEST(Model3DSkeleton, BuildsBonesChildrenFirst)
{
    Model3DStrip strip;
    Skeleton3D* skeleton = strip.skeleton;
    ASSERT_EQ(skeleton->getBoneCount(), 2);
    // A child gets its index before its parent, so the tip is 0 and the root is 1.
    EXPECT_EQ(skeleton->getBoneByIndex(0)->getName(), "tip");
    EXPECT_EQ(skeleton->getBoneByIndex(1)->getName(), "root");
    // The cast gives the largest unsigned value, which must fail the range check like the plain
    // overrun on the next line.
    EXPECT_EQ(skeleton->getBoneByIndex(unsigned(-1)), nullptr);
    EXPECT_EQ(skeleton->getBoneByIndex(2), nullptr);
    EXPECT_EQ(skeleton->getRootCount(), 1);
    EXPECT_EQ(skeleton->getRootBone(0), skeleton->getBoneByName("root"));
    EXPECT_EQ(skeleton->getRootBone(1), nullptr);
    EXPECT_EQ(skeleton->getBoneByName("tip")->getParentBone(), skeleton->getRootBone(0));

    Model3DStrip other;
    // The search goes by bone object, not by name: the other strip has a tip too, but it is not a
    // bone of this skeleton.
    EXPECT_EQ(skeleton->getBoneIndex(other.skeleton->getBoneByName("tip")), -1);
    EXPECT_EQ(skeleton->getBoneIndex(skeleton->getBoneByName("root")), 1);

    // Rest pose: the tip sits 2 along x from the root.
    skeleton->updateBoneMatrix();
    // Matrices are stored by column, so elements 12, 13 and 14 hold the translation.
    EXPECT_EQ(skeleton->getBoneByName("tip")->getWorldMat().m[12], 2.0f);
}

TEST(Model3DSkeleton, BlendingAndPaletteMatchNumpy)
{
    const auto& ref = model3dtest::expected()["skinning"];
    Model3DStrip strip;
    Bone3D* root = strip.skeleton->getBoneByName("root");
    Bone3D* tip = strip.skeleton->getBoneByName("tip");
    const auto& rc = ref["rootContribution"];
    // This is the root's sole contribution, so it applies in full despite the weight of 0.5.
    root->setAnimationValue(model3dVec(rc["translation"]).data(), model3dVec(rc["rotation"]).data(),
                            model3dVec(rc["scale"]).data(), nullptr, 0.5f);
    // The addresses serve as the tags. Two different ones keep both contributions on the tip; with
    // a shared tag the second would replace the first.
    int tags[2];
    for (rapidjson::SizeType i = 0; i < 2; ++i) {
        const auto& c = ref["contributions"][i];
        tip->setAnimationValue(model3dVec(c["translation"]).data(), model3dVec(c["rotation"]).data(),
                               model3dVec(c["scale"]).data(), &tags[i], float(c["weight"].GetDouble()));
    }
    strip.skeleton->updateBoneMatrix();

    // Weights 1:3 blend translations 0.25 / 0.75; the second rotation is
    // given as -q and must add, not cancel.
    const Mat4& local = tip->getLocalMat();
    // The x translation is 0.25 + 2.25 = 2.5, and the y translation is 3 because the first
    // contribution adds nothing to it.
    EXPECT_FLOAT_EQ(local.m[12], 0.25f * 1 + 0.75f * 3);
    EXPECT_FLOAT_EQ(local.m[13], 0.75f * 4);
    model3dExpectNear(model3dtest::matFloats(local), floats(ref["tipLocal"]), 1e-5f);
    model3dExpectNear(model3dtest::matFloats(tip->getWorldMat()), floats(ref["tipWorld"]), 1e-5f);

    MeshSkin* skin = MeshSkin::create(strip.skeleton, strip.skinPart().bones, strip.skinPart().invBindPoses);
    // Each bone takes three palette rows, the upper three rows of its matrix, so two bones give
    // six.
    ASSERT_EQ(skin->getMatrixPaletteSize(), 6);
    const Vec4* palette = skin->getMatrixPalette();
    for (int row = 0; row < 6; ++row) {
        const auto expectedRow = floats(ref["palette"][rapidjson::SizeType(row)]);
        model3dExpectNear({palette[row].x, palette[row].y, palette[row].z, palette[row].w}, expectedRow, 1e-5f);
    }
    // The tip is entry 1 here although its skeleton index is 0: a skin keeps the bone order of its
    // own name list.
    EXPECT_EQ(skin->getInvBindPose(tip), strip.skinPart().invBindPoses[1]);
}

TEST(Model3DSkeleton, ContributionRules)
{
    Model3DStrip strip;
    Bone3D* tip = strip.skeleton->getBoneByName("tip");
    const float t1[3] = {1, 2, 3}, t2[3] = {4, 5, 6}, s[3] = {2, 2, 2};
    // A unit quaternion, since 0.36 + 0.64 = 1, so it can be used without normalizing.
    const float r[4] = {0, 0.6f, 0, 0.8f};
    int tag;

    // A single contribution is taken as it is, whatever its weight; a second
    // value from the same tag replaces the first.
    tip->setAnimationValue(t1, r, s, &tag, 0.5f);
    // Null channels keep what the tag set before: the matrix expected below has the new
    // translation (4, 5, 6) with the rotation and scale of the first call.
    tip->setAnimationValue(t2, nullptr, nullptr, &tag, 0.5f);
    ASSERT_EQ(tip->getContributions().size(), 1u);
    strip.skeleton->updateBoneMatrix();
    Mat4 expected;
    // Translation, then rotation, then scale is the order in which a bone composes its local
    // matrix; another order would give different elements.
    Mat4::createTranslation(Vec3(4, 5, 6), &expected);
    expected.rotate(Quaternion(0, 0.6f, 0, 0.8f));
    expected.scale(Vec3(2, 2, 2));
    EXPECT_EQ(tip->getLocalMat(), expected);

    // No contribution: the local matrix stays. All weights zero: it stays too.
    strip.skeleton->updateBoneMatrix();
    EXPECT_EQ(tip->getLocalMat(), expected);
    // Two contributions are needed here, since a single one would be applied even at weight 0.
    // With two, the weights sum to zero and there is nothing to normalize by.
    tip->setAnimationValue(t1, r, s, &tag, 0.0f);
    tip->setAnimationValue(t2, r, s, nullptr, 0.0f);
    strip.skeleton->updateBoneMatrix();
    EXPECT_EQ(tip->getLocalMat(), expected);
    // Contributions are used up even when they could not be blended, so they do not leak into the
    // next update.
    EXPECT_TRUE(tip->getContributions().empty());

    // Resetting the root reaches its children too, which is why the tip is back in its rest pose.
    strip.skeleton->getRootBone(0)->resetPose();
    EXPECT_EQ(tip->getLocalMat(), tip->getRestPose());
}

TEST(Model3DSkeleton, SkinEntriesStayPaired)
{
    Model3DStrip strip;
    Mat4 shifted;
    Mat4::createTranslation(Vec3(0, 0, 7), &shifted);
    corvid::test::LogCapture log;
    // A missing bone and a missing pose are identity entries; the others keep their pairing.
    MeshSkin* skin = MeshSkin::create(strip.skeleton, {"nope", "tip", "root"}, {shifted, shifted});
    strip.skeleton->updateBoneMatrix();
    const Vec4* palette = skin->getMatrixPalette();
    EXPECT_EQ(skin->getBoneByIndex(0), nullptr);
    // The missing bone does have a pose in the list, but it is not applied: with it, the last row
    // of this entry would end in 7.
    EXPECT_EQ(palette[0], Vec4(1, 0, 0, 0));
    EXPECT_EQ(palette[2], Vec4(0, 0, 1, 0));
    // tip: world translation (2, 0, 0) x pose translation (0, 0, 7).
    EXPECT_EQ(palette[3], Vec4(1, 0, 0, 2));
    EXPECT_EQ(palette[5], Vec4(0, 0, 1, 7));
    // Root is the third name but there are only two poses, so its pose falls back to identity; its
    // world matrix is identity as well.
    EXPECT_EQ(palette[6], Vec4(1, 0, 0, 0));
    EXPECT_EQ(palette[8], Vec4(0, 0, 1, 0));
    EXPECT_EQ(skin->getInvBindPose(strip.skeleton->getBoneByName("root")), Mat4::IDENTITY);
    EXPECT_TRUE(skin->fitsSkinningProgram());
    EXPECT_FALSE(log.contains("skinning palette"));

    // One more than the limit of 60. The skin is still created; being too large is reported by the
    // log and by fitsSkinningProgram.
    std::vector<std::string> many(61, "tip");
    MeshSkin* big = MeshSkin::create(strip.skeleton, many, std::vector<Mat4>(61));
    EXPECT_FALSE(big->fitsSkinningProgram());
    EXPECT_TRUE(log.contains("61 bones exceed the skinning palette of 60"));
}

TEST(Model3DCurves, ClipCurvesMatchNumpy)
{
    Animation3D* clip = Animation3D::create(fixture("3d/strip.c3t"), "take1");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getDuration(), 2.0f);
    // Clips are cached by file and clip name, so asking again returns the same object.
    EXPECT_EQ(Animation3D::create(fixture("3d/strip.c3t"), "take1"), clip);
    Animation3D* second = Animation3D::create(fixture("3d/strip_v05.c3b"), "take2");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, clip);
    // An unknown clip name in a good file and a file that does not exist both give null.
    EXPECT_EQ(Animation3D::create(fixture("3d/strip.c3t"), "take9"), nullptr);
    EXPECT_EQ(Animation3D::create(fixture("3d/missing.c3t")), nullptr);

    const auto& curves = model3dtest::expected()["curves"];
    for (const char* bone : {"root", "tip"}) {
        SCOPED_TRACE(bone);
        const auto& e = curves[bone];
        Animation3D::Curve* curve = clip->getBoneCurveByName(bone);
        ASSERT_NE(curve, nullptr);
        for (rapidjson::SizeType i = 0; i < e["times"].Size(); ++i) {
            const float t = float(e["times"][i].GetDouble());
            SCOPED_TRACE(t);
            float v3[3], v4[4];
            curve->translateCurve->evaluate(t, v3, AnimationCurveBase::EvaluateType::LINEAR);
            // The braced pointer pair selects the vector's range constructor, making a vector of
            // the three floats.
            model3dExpectNear({v3, v3 + 3}, floats(e["translation"][i]), 1e-6f);
            curve->scaleCurve->evaluate(t, v3, AnimationCurveBase::EvaluateType::LINEAR);
            model3dExpectNear({v3, v3 + 3}, floats(e["scale"][i]), 1e-6f);
            curve->translateCurve->evaluate(t, v3, AnimationCurveBase::EvaluateType::NEAREST);
            // Nearest hands back a stored key with no interpolation, so exact equality is
            // expected.
            EXPECT_EQ(std::vector<float>(v3, v3 + 3), floats(e["nearest"][i]));
            curve->rotCurve->evaluate(t, v4, AnimationCurveBase::EvaluateType::QUAT_SLERP);
            // About two float rounding steps near 1, much tighter than the limit for the other
            // channels.
            model3dExpectNear({v4, v4 + 4}, floats(e["rotation"][i]), 2e-7f);
        }
    }
    EXPECT_EQ(clip->getBoneCurveByName("nope"), nullptr);
}

TEST(Model3DCurves, OddKeyTimes)
{
    // Values hold three floats per key, all equal, so checking the first output component is
    // enough.
    struct Case {
        const char* name;
        std::vector<float> times;
        std::vector<float> values;
        float at;
        float expected;
    };
    // In the rows with descending times each value is ten times its key time, so whichever keys
    // enclose the requested time give the same answer. At 0.9, between 0.3 and 1: 3 + 7 * 0.6 /
    // 0.7 = 9. At 0.85, between 0.3 and 0.9: 3 + 6 * 0.55 / 0.6 = 8.5. Times outside the keys
    // clamp to the nearer end.
    const Case cases[] = {
        {"linear quarter", {0, 1}, {0, 0, 0, 10, 10, 10}, 0.25f, 2.5f},
        {"before the first key", {0, 1}, {0, 0, 0, 10, 10, 10}, -1.0f, 0.0f},
        {"after the last key", {0, 1}, {0, 0, 0, 10, 10, 10}, 2.0f, 10.0f},
        {"single key", {0.5f}, {3, 3, 3}, 0.9f, 3.0f},
        {"zero-length span takes the later key", {0, 0.5f, 0.5f, 1}, {0, 0, 0, 1, 1, 1, 5, 5, 5, 6, 6, 6}, 0.5f, 5.0f},
        {"descending times", {0, 0.8f, 0.3f, 1}, {0, 0, 0, 8, 8, 8, 3, 3, 3, 10, 10, 10}, 0.9f, 9.0f},
        {"descending times, no interval", {0, 0.8f, 0.3f, 0.9f, 1}, {0, 0, 0, 8, 8, 8, 3, 3, 3, 9, 9, 9, 10, 10, 10}, 0.85f, 8.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* curve = AnimationCurve<3>::create(c.times.data(), c.values.data(), int(c.times.size()));
        ASSERT_NE(curve, nullptr);
        // No case expects -1, so an evaluate that writes nothing is caught.
        float out[3] = {-1, -1, -1};
        curve->evaluate(c.at, out, AnimationCurveBase::EvaluateType::LINEAR);
        // Dividing by the length of a zero-length span would give infinity or NaN.
        EXPECT_TRUE(std::isfinite(out[0]));
        EXPECT_FLOAT_EQ(out[0], c.expected);
    }
    // Nearest at the exact midpoint takes the earlier key.
    const float times[2] = {0, 1}, values[6] = {0, 0, 0, 10, 10, 10};
    float out[3];
    AnimationCurve<3>::create(times, values, 2)->evaluate(0.5f, out, AnimationCurveBase::EvaluateType::NEAREST);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(AnimationCurve<3>::create(times, values, 0), nullptr);
}

TEST(Model3DMeshData, BuffersAndParts)
{
    // Buffers need a current context. Declared first, it is destroyed last, after the buffers made
    // in the block below are gone.
    corvid::test::GLTestContext gl(8, 8);
    ASSERT_TRUE(gl.ok());
    MeshData mesh;
    // 12 + 8 + 16 = 36 bytes, or 9 floats per vertex. The offsets checked below are running sums:
    // 0, 12 and 20.
    mesh.attribs = {{3, 5126, 0, 12}, {2, 5126, 2, 8}, {4, 5126, 7, 16}};
    mesh.vertices.assign(4 * 9, 0.0f);
    mesh.vertices[9] = 5; // vertex 1 at x = 5
    mesh.partIndices = {{0, 1, 2}, {1, 2, 3}, {3, 0, 1}};
    // One name fewer than there are parts, so the third part ends up with an empty id.
    mesh.partIds = {"a", "b"};
    {
        MeshVertexData* data = MeshVertexData::create(mesh);
        ASSERT_NE(data, nullptr);
        data->retain();
        EXPECT_EQ(data->getSizePerVertex(), 36);
        EXPECT_EQ(data->getVertexBuffer()->getVertexNumber(), 4);
        const VertexStreamAttribute* uv = data->getVertexData()->getStreamAttribute(2);
        ASSERT_NE(uv, nullptr);
        EXPECT_EQ(uv->_offset, 12);
        EXPECT_EQ(data->getVertexData()->getStreamAttribute(7)->_offset, 20);
        EXPECT_TRUE(data->hasVertexAttrib(7));
        EXPECT_FALSE(data->hasVertexAttrib(6));
        ASSERT_EQ(data->getMeshIndexDataCount(), 3);
        EXPECT_EQ(data->getMeshIndexDataByIndex(2)->getId(), "");
        EXPECT_EQ(data->getMeshIndexDataById(""), data->getMeshIndexDataByIndex(2));
        EXPECT_EQ(data->getMeshIndexDataById("b")->getIndexBuffer()->getIndexNumber(), 3);
        // Without stored boxes each part's box comes from its vertices.
        EXPECT_EQ(data->getMeshIndexDataById("a")->getAABB()._max.x, 5.0f);
        EXPECT_EQ(data->getMeshIndexDataById("b")->getMeshVertexData(), data);

        MeshIndexData* kept = data->getMeshIndexDataByIndex(0);
        kept->retain();
        // This gives up the test's own reference; clearing the pool then drops the one left by
        // create, which destroys the vertex data while kept is still held.
        data->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        // The part outlives its vertex data without a dangling link.
        EXPECT_EQ(kept->getMeshVertexData(), nullptr);
        EXPECT_EQ(kept->getVertexBuffer(), nullptr);
        kept->release();
    }
    // Four vertices allow indices 0 to 3, so 4 is one too many and creation is refused.
    mesh.partIndices.push_back({4});
    EXPECT_EQ(MeshVertexData::create(mesh), nullptr);
    // With the good indices restored, the next failure must come from the vertices: 35 floats hold
    // three whole vertices and a piece of the fourth.
    mesh.partIndices.pop_back();
    mesh.vertices.pop_back();
    EXPECT_EQ(MeshVertexData::create(mesh), nullptr);
}
