// 100 skinned 3-D sprites, each a strip over a chain of 40 bones playing a
// looping clip that turns and shifts every bone. Engine CPU time per frame,
// no GL draw:
//
//   BM_Animate   the clip-playing actions alone: curve evaluation and the
//                bones' weighted contributions
//   BM_Frame     the whole engine frame: the actions, then the visit of the
//                100 sprites into the renderer (bone blending and world
//                matrices, the skinning palettes, one mesh command each)

#include "HeadlessContext.h"
#include "PairBench.h"
#include "2d/actions/ActionInterval.h"
#include "2d/actions/ActionManager.h"
#include "2d/Node.h"
#include "3d/Animate3D.h"
#include "3d/Animation3D.h"
#include "3d/Bundle3DData.h"
#include "3d/Skeleton3D.h"
#include "3d/Sprite3D.h"
#include "base/AutoreleasePool.h"
#include "base/Configuration.h"
#include "director/Director.h"
#include "math/Quaternion.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSprites = 100;
constexpr int kBones = 40;
constexpr int kSize = 256;
constexpr float kDt = 1.0f / 60;

std::string boneName(int i)
{
    return "bone" + std::to_string(i);
}

// Builds sprites straight from records, as the model loader's output.
class RecordSprite : public cc::Sprite3D {
public:
    bool build(const cc::NodeDatas& nodes, cc::MeshDatas& meshes, const cc::MaterialDatas& materials)
    {
        return initFrom(nodes, meshes, materials);
    }
};

class Clip : public cc::Animation3D {
public:
    Clip() = default;
};

cc::MeshVertexAttrib attrib(int slot, int size)
{
    cc::MeshVertexAttrib a;
    a.slot = slot;
    a.size = size;
    a.type = GL_FLOAT;
    a.byteSize = size * 4;
    return a;
}

// A square tube one unit per bone: a ring of four vertices at each bone's
// height, bound to that bone alone.
cc::MeshData* strip()
{
    auto* mesh = new cc::MeshData();
    mesh->attribs = {attrib(cc::GLProgram::VERTEX_ATTRIB_POSITION, 3),
                     attrib(cc::GLProgram::VERTEX_ATTRIB_TEX_COORD, 2),
                     attrib(cc::GLProgram::VERTEX_ATTRIB_BLEND_WEIGHT, 4),
                     attrib(cc::GLProgram::VERTEX_ATTRIB_BLEND_INDEX, 4)};
    const float ring[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    cc::MeshData::IndexArray indices;
    for (int b = 0; b < kBones; ++b) {
        for (int k = 0; k < 4; ++k) {
            mesh->vertices.insert(mesh->vertices.end(), {ring[k][0], float(b), ring[k][1], k / 4.0f,
                                                         float(b) / kBones, 1, 0, 0, 0, float(b), 0, 0, 0});
        }
        if (b == 0)
            continue;
        for (int k = 0; k < 4; ++k) {
            const auto lo0 = static_cast<unsigned short>((b - 1) * 4 + k);
            const auto lo1 = static_cast<unsigned short>((b - 1) * 4 + (k + 1) % 4);
            const auto hi0 = static_cast<unsigned short>(lo0 + 4);
            const auto hi1 = static_cast<unsigned short>(lo1 + 4);
            indices.insert(indices.end(), {lo0, lo1, hi1, lo0, hi1, hi0});
        }
    }
    mesh->partIndices.push_back(indices);
    mesh->partIds.push_back("strip");
    return mesh;
}

// The bone chain: each bone one unit above its parent.
cc::NodeData* chain(int i)
{
    auto* node = new cc::NodeData();
    node->id = boneName(i);
    if (i > 0)
        cc::Mat4::createTranslation(0, 1, 0, &node->transform);
    if (i + 1 < kBones)
        node->children.push_back(chain(i + 1));
    return node;
}

struct World {
    corvid::bench::HeadlessContext context{kSize, kSize};
    cc::AutoreleasePool pool{"sprite3d bench"};
    cc::Renderer* renderer = nullptr;
    cc::Node* root = nullptr;
    cc::ActionManager* manager = nullptr;
    cc::NodeDatas nodes;
    cc::MaterialDatas materials;

    bool setUp()
    {
        if (!context.ok())
            return false;
        corvid::bench::HeadlessContext::readGLInfo();
        cc::Director* director = cc::Director::getInstance();
        director->setWinSize(cc::Size(kSize, kSize));
        renderer = director->getRenderer();
        renderer->initGLView();

        auto* skinned = new cc::NodeData();
        skinned->id = "body";
        auto* part = new cc::ModelData();
        part->meshPartId = "strip";
        for (int b = 0; b < kBones; ++b) {
            part->bones.push_back(boneName(b));
            cc::Mat4 inverseBind;
            cc::Mat4::createTranslation(0, -float(b), 0, &inverseBind);
            part->invBindPoses.push_back(inverseBind);
        }
        skinned->modelParts.push_back(part);
        nodes.nodes.push_back(skinned);
        nodes.skeleton.push_back(chain(0));

        // Every bone sways about z and x and stretches along y over one second.
        cc::Animation3DData data;
        data.totalTime = 1.0f;
        for (int b = 0; b < kBones; ++b) {
            auto& rotations = data.rotationKeys[boneName(b)];
            for (int k = 0; k <= 4; ++k) {
                const float angle = 0.15f * std::sin(float(k) * 1.5707964f + b);
                cc::Quaternion q(std::sin(angle) * 0.6f, 0, std::sin(angle) * 0.8f, std::cos(angle));
                rotations.emplace_back(float(k) / 4, q);
            }
            auto& moves = data.translationKeys[boneName(b)];
            moves.emplace_back(0.0f, cc::Vec3(0, b ? 1.0f : 0.0f, 0));
            moves.emplace_back(1.0f, cc::Vec3(0, b ? 1.2f : 0.0f, 0));
        }
        auto* clip = new Clip();
        if (!clip->init(data))
            return false;

        std::vector<uint8_t> texels(4 * 4 * 4, 200);
        auto* texture = new cc::Texture2D();
        if (!texture->initWithData(texels.data(), ssize_t(texels.size()), cc::Texture2D::PixelFormat::RGBA8888, 4, 4,
                                   cc::Size(4, 4)))
            return false;

        root = cc::Node::create();
        root->retain();
        manager = new cc::ActionManager();
        for (int i = 0; i < kSprites; ++i) {
            cc::MeshDatas meshes;
            meshes.meshDatas.push_back(strip());
            auto* sprite = new RecordSprite();
            sprite->autorelease();
            const bool built = sprite->build(nodes, meshes, materials);
            meshes.resetData();
            if (!built)
                return false;
            sprite->setTexture(texture);
            sprite->setPosition3D(cc::Vec3(float(i % 10) * 3, float(i / 10) * 3, -50));
            root->addChild(sprite);
            cc::Animate3D* animate = cc::Animate3D::create(clip);
            if (!animate)
                return false;
            // Each sprite starts at its own point of the loop.
            manager->addAction(cc::RepeatForever::create(animate), sprite, false);
            manager->update(float(i) / kSprites);
        }
        texture->release();
        clip->release();
        pool.clear();

        // The clip must really move the bones: after a frame the tip of the
        // first sprite's chain is no longer at its rest height.
        manager->update(kDt);
        root->visit(renderer, cc::Mat4::IDENTITY, 0);
        renderer->clean();
        auto* first = static_cast<cc::Sprite3D*>(root->getChildren().at(0));
        const cc::Mat4& tip = first->getSkeleton()->getBoneByName(boneName(kBones - 1))->getWorldMat();
        if (std::fabs(tip.m[13] - float(kBones - 1)) < 0.5f) {
            std::fprintf(stderr, "sprite3d bench: the clip does not move the bones\n");
            return false;
        }
        return true;
    }
};

World* world()
{
    return corvid::bench::sharedWorld<World>("sprite3d bench: set-up failed");
}

void BM_Animate(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("set-up failed");
        return;
    }
    for (auto _ : state) {
        w->manager->update(kDt);
        benchmark::ClobberMemory();
    }
    state.counters["sprites"] = kSprites;
    state.counters["bones"] = kBones;
}
BENCHMARK(BM_Animate)->Unit(benchmark::kMillisecond);

void BM_Frame(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("set-up failed");
        return;
    }
    for (auto _ : state) {
        w->manager->update(kDt);
        w->root->visit(w->renderer, cc::Mat4::IDENTITY, 0);
        w->renderer->clean();
    }
    state.counters["sprites"] = kSprites;
    state.counters["bones"] = kBones;
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
