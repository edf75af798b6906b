/*
 * Reads the reference JSON, loads whole models into one record and compares two such records field
 * by field. loadAll fills a Model3DLoaded, which expectSameRecords then walks through meshes,
 * materials, node trees and skin; clips are compared separately by expectSameClip. Values must
 * match exactly, with no tolerance. Container sizes are asserted before elements are paired, so no
 * index runs past the shorter side, and a failed assertion leaves just the helper it is in while
 * its caller goes on.
 */
#pragma once
// Helpers of the model tests: the generator's expected.json, and record
// comparisons that print where two loads differ.

#include "3d/Bundle3D.h"
#include "3d/Bundle3DData.h"
#include "support/TestSupport.h"
#include "base/RapidJson.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace model3dtest {

// The file is read and parsed on the first call, and later calls return the same document. It is
// never deleted, so references into it stay valid until the process ends.
inline const rapidjson::Document& expected()
{
    static rapidjson::Document* doc = [] {
        static std::string text = corvid::test::readFile(corvid::test::fixture("3d/expected.json"));
        auto* d = new rapidjson::Document;
        d->Parse(text.c_str());
        return d;
    }();
    return *doc;
}

// The argument must be an array of numbers. JSON numbers are read as doubles and narrowed to
// float, so that they compare with the engine's values at the same precision.
inline std::vector<float> floats(const rapidjson::Value& v)
{
    std::vector<float> out;
    for (const auto& x : v.GetArray())
        out.push_back(float(x.GetDouble()));
    return out;
}

// Copies the 16 elements in storage order; as a vector, a failed comparison prints the elements.
inline std::vector<float> matFloats(const cc::Mat4& m) { return std::vector<float>(m.m, m.m + 16); }

// The flags start false and record each section's result, which tells a section that failed to
// load from one that loaded empty.
struct Model3DLoaded {
    cc::MeshDatas meshes;
    cc::MaterialDatas materials;
    cc::NodeDatas nodes;
    cc::SkinData skin;
    bool meshOk = false, materialOk = false, nodeOk = false, skinOk = false;
};

// Loads every section of a model through a fresh loader.
inline bool loadAll(const std::string& path, Model3DLoaded* out)
{
    // The loader is destroyed on return, so what it fills in must stay usable without it.
    cc::Bundle3D bundle;
    if (!bundle.load(path))
        return false;
    // Section results are stored, not returned: true from loadAll means just that the file opened.
    // A failed section does not stop the later ones from loading.
    out->meshOk = bundle.loadMeshDatas(out->meshes);
    out->materialOk = bundle.loadMaterials(out->materials);
    out->nodeOk = bundle.loadNodes(out->nodes);
    out->skinOk = bundle.loadSkinData("", &out->skin);
    return true;
}

// Compares a node, then its parts, then its children recursively. Order matters: the same children
// in another order count as a difference. The node id is added to several messages to show where
// in the tree two loads part.
inline void expectSameNode(const cc::NodeData& a, const cc::NodeData& b)
{
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(matFloats(a.transform), matFloats(b.transform)) << a.id;
    ASSERT_EQ(a.modelParts.size(), b.modelParts.size()) << a.id;
    for (size_t i = 0; i < a.modelParts.size(); ++i) {
        EXPECT_EQ(a.modelParts[i]->meshPartId, b.modelParts[i]->meshPartId);
        EXPECT_EQ(a.modelParts[i]->materialId, b.modelParts[i]->materialId);
        EXPECT_EQ(a.modelParts[i]->bones, b.modelParts[i]->bones);
        // Poses are counted separately from bones because the two lists may differ in length.
        ASSERT_EQ(a.modelParts[i]->invBindPoses.size(), b.modelParts[i]->invBindPoses.size());
        for (size_t k = 0; k < a.modelParts[i]->invBindPoses.size(); ++k)
            EXPECT_EQ(matFloats(a.modelParts[i]->invBindPoses[k]), matFloats(b.modelParts[i]->invBindPoses[k]));
    }
    ASSERT_EQ(a.children.size(), b.children.size()) << a.id;
    for (size_t i = 0; i < a.children.size(); ++i)
        expectSameNode(*a.children[i], *b.children[i]);
}

// Pairs the trees by position; the entries are dereferenced, so they must not be null.
inline void expectSameNodeList(const std::vector<cc::NodeData*>& a, const std::vector<cc::NodeData*>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        expectSameNode(*a[i], *b[i]);
}

// The load flags are compared with each other, not with true, so two models that both fail on a
// section still agree. A test that needs a section to load must check its flag itself.
inline void expectSameRecords(const Model3DLoaded& a, const Model3DLoaded& b)
{
    EXPECT_EQ(a.meshOk, b.meshOk);
    EXPECT_EQ(a.materialOk, b.materialOk);
    EXPECT_EQ(a.nodeOk, b.nodeOk);
    EXPECT_EQ(a.skinOk, b.skinOk);
    ASSERT_EQ(a.meshes.meshDatas.size(), b.meshes.meshDatas.size());
    for (size_t i = 0; i < a.meshes.meshDatas.size(); ++i) {
        const cc::MeshData& x = *a.meshes.meshDatas[i];
        const cc::MeshData& y = *b.meshes.meshDatas[i];
        EXPECT_EQ(x.vertices, y.vertices);
        EXPECT_EQ(x.attribs, y.attribs);
        EXPECT_EQ(x.partIndices, y.partIndices);
        EXPECT_EQ(x.partIds, y.partIds);
        // Boxes are compared by their two corners, after the count, since a mesh may come without
        // stored boxes.
        ASSERT_EQ(x.partAABBs.size(), y.partAABBs.size());
        for (size_t p = 0; p < x.partAABBs.size(); ++p) {
            EXPECT_EQ(x.partAABBs[p]._min, y.partAABBs[p]._min);
            EXPECT_EQ(x.partAABBs[p]._max, y.partAABBs[p]._max);
        }
    }
    ASSERT_EQ(a.materials.materials.size(), b.materials.materials.size());
    for (size_t i = 0; i < a.materials.materials.size(); ++i) {
        const cc::MaterialData& x = a.materials.materials[i];
        const cc::MaterialData& y = b.materials.materials[i];
        EXPECT_EQ(x.id, y.id);
        ASSERT_EQ(x.textures.size(), y.textures.size());
        for (size_t t = 0; t < x.textures.size(); ++t) {
            EXPECT_EQ(x.textures[t].filename, y.textures[t].filename);
            EXPECT_EQ(x.textures[t].usage, y.textures[t].usage);
            EXPECT_EQ(x.textures[t].wrapS, y.textures[t].wrapS);
            EXPECT_EQ(x.textures[t].wrapT, y.textures[t].wrapT);
        }
    }
    // Skeleton trees and drawable trees are separate lists, so a node that moved from one to the
    // other shows up as a size mismatch.
    expectSameNodeList(a.nodes.skeleton, b.nodes.skeleton);
    expectSameNodeList(a.nodes.nodes, b.nodes.nodes);
    EXPECT_EQ(a.skin.skinBoneNames, b.skin.skinBoneNames);
    EXPECT_EQ(a.skin.nodeBoneNames, b.skin.nodeBoneNames);
    EXPECT_EQ(a.skin.boneChildren, b.skin.boneChildren);
    EXPECT_EQ(a.skin.rootBoneIndex, b.skin.rootBoneIndex);
    // Matrix lists are compared one matrix at a time through matFloats, so a failure shows the
    // elements of the matrix that differs.
    ASSERT_EQ(a.skin.inverseBindPoses.size(), b.skin.inverseBindPoses.size());
    for (size_t i = 0; i < a.skin.inverseBindPoses.size(); ++i)
        EXPECT_EQ(matFloats(a.skin.inverseBindPoses[i]), matFloats(b.skin.inverseBindPoses[i]));
    ASSERT_EQ(a.skin.skinBoneRestPoses.size(), b.skin.skinBoneRestPoses.size());
    for (size_t i = 0; i < a.skin.skinBoneRestPoses.size(); ++i)
        EXPECT_EQ(matFloats(a.skin.skinBoneRestPoses[i]), matFloats(b.skin.skinBoneRestPoses[i]));
}

inline void expectSameClip(const cc::Animation3DData& a, const cc::Animation3DData& b)
{
    EXPECT_EQ(a.totalTime, b.totalTime);
    // Shared by the translation and scale maps, which have the same type. A failed assertion
    // returns from the lambda alone, so the remaining channels are still compared.
    auto sameVec = [](const std::map<std::string, std::vector<cc::Animation3DData::Vec3Key>>& x,
                      const std::map<std::string, std::vector<cc::Animation3DData::Vec3Key>>& y) {
        ASSERT_EQ(x.size(), y.size());
        // Maps iterate in key order, so equal maps meet the same bone name at each step. The size
        // check above lets the loop test one iterator for both.
        for (auto ix = x.begin(), iy = y.begin(); ix != x.end(); ++ix, ++iy) {
            EXPECT_EQ(ix->first, iy->first);
            ASSERT_EQ(ix->second.size(), iy->second.size());
            for (size_t k = 0; k < ix->second.size(); ++k) {
                EXPECT_EQ(ix->second[k].time, iy->second[k].time);
                EXPECT_EQ(ix->second[k].value, iy->second[k].value);
            }
        }
    };
    sameVec(a.translationKeys, b.translationKeys);
    sameVec(a.scaleKeys, b.scaleKeys);
    ASSERT_EQ(a.rotationKeys.size(), b.rotationKeys.size());
    // Rotation keys have a type of their own, so they need a separate loop; key counts are again
    // checked before the keys are indexed.
    for (auto ix = a.rotationKeys.begin(), iy = b.rotationKeys.begin(); ix != a.rotationKeys.end(); ++ix, ++iy) {
        ASSERT_EQ(ix->second.size(), iy->second.size());
        for (size_t k = 0; k < ix->second.size(); ++k) {
            EXPECT_EQ(ix->second[k].time, iy->second[k].time);
            EXPECT_TRUE(ix->second[k].value == iy->second[k].value);
        }
    }
}

} // namespace model3dtest
