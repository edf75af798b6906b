// 50 armatures of 30 bones, each bone showing a 16 x 16 sprite, playing two
// looping movements that blend into each other every second (18 frames of
// blend-in). BM_ArmatureFrame, each frame: the animations' clocks, every
// bone's tween between its keyframes (a sine in-out turn and a move), the
// frame events of the root's keyframes, every bone's world transform and
// sprite transform, and the visit that computes the sprites' quads and
// queues their commands (the renderer's draw skipped). Beside it, in turn
// within each iteration: the skeleton nodes' runtime with skeletons of the
// same size and motion (bench/spine_bench.cpp's: a run cycle crossfading
// into a walk every second, world transforms and attachment vertices), and
// a hand-written loop that computes the same poses, composes the same
// transforms and the same quad corners. Reported as CPU ms per frame of
// each side. BM_ArmatureDrawnFrame: the armatures' whole frame drawn
// (update, visit, render), with the draw calls.
#include "ArmatureBenchData.h"
#include "SkeletonBenchData.h"
#include "PairBench.h"

#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/AutoreleasePool.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "spine/runtime/Animation.h"
#include "spine/runtime/AnimationState.h"
#include "spine/runtime/Atlas.h"
#include "spine/runtime/Attachment.h"
#include "spine/runtime/Skeleton.h"
#include "spine/runtime/SkeletonData.h"
#include "spine/runtime/SkeletonJson.h"
#include "studio/Armature.h"
#include "studio/ArmatureAnimation.h"
#include "studio/ArmatureDataManager.h"
#include "studio/ArmatureDatas.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace bench;

// ---------------------------------------------------------------- skeletons

using bench::kSkeletonAtlas;
using bench::skeletonJson;
static_assert(kBones == bench::kSkeletonBones, "the skeleton data has kBones bones");

// ---------------------------------------------------------------- the hand-written loop

struct LoopPose {
    float x, y, turn;
};

// The armatures' motion as plain arrays: the same keyframes, blend-in and
// curves, bind poses added, parents composed as the bones compose them.
struct LoopArmatures {
    struct Armature {
        int movement = 0;
        float frame = 0;    // within the blend, then within the pass
        bool blending = false;
        LoopPose from[kBones];
        LoopPose local[kBones];
        float world[kBones][6]; // a, b, c, d, tx, ty
        float info[kBones][3];  // world x, y, turn
        float quads[kBones][8]; // the sprite's corners, 16 x 16 about its centre
    };
    std::vector<Armature> armatures{size_t(kArmatures)};
    float bindTurn[kBones];
    int steps = 0;

    LoopArmatures()
    {
        for (int b = 0; b < kBones; ++b)
            bindTurn[b] = b ? float(b * 12) * kDegrees : 0.0f;
    }

    static float sineInOut(float t) { return -0.5f * (std::cos(3.14159265f * t) - 1); }

    // The pose of the movement at a frame of its pass.
    static LoopPose key(int movement, int bone, float frame)
    {
        const float turn = bone ? kAmplitude[movement] * float(bone % 7 + 1) * kDegrees : 0.0f;
        const float half = kPass / 2.0f;
        const float e = sineInOut(frame < half ? frame / half : (frame - half) / half);
        const float w = frame < half ? e : 1 - e;
        return {2 * w, -w, turn * w};
    }

    void play(Armature& a, int movement)
    {
        a.movement = movement;
        a.frame = 0;
        a.blending = true;
        for (int b = 0; b < kBones; ++b)
            a.from[b] = a.local[b];
    }

    void step()
    {
        for (Armature& a : armatures) {
            a.frame += 1;
            if (a.blending && a.frame >= kBlendFrames) {
                a.blending = false;
                a.frame -= kBlendFrames;
            }
            if (!a.blending && a.frame >= kPass) {
                a.frame = std::fmod(a.frame, float(kPass));
                ++steps; // the pass's first event
            }
            if (!a.blending && (a.frame == 0 || a.frame == kPass / 2))
                ++steps;
            const float blend = a.blending ? std::sin(a.frame / kBlendFrames * 1.5707964f) : 0.0f;
            for (int b = 0; b < kBones; ++b) {
                LoopPose p;
                if (a.blending) {
                    const LoopPose& f = a.from[b];
                    const LoopPose to = key(a.movement, b, 0);
                    p = {f.x + (to.x - f.x) * blend, f.y + (to.y - f.y) * blend, f.turn + (to.turn - f.turn) * blend};
                } else {
                    p = key(a.movement, b, a.frame);
                }
                a.local[b] = p;
                // World: the local pose on the bind pose, carried into the
                // parent's space.
                float x = p.x + (b ? 10.0f : 0.0f);
                float y = p.y;
                float turn = p.turn + bindTurn[b];
                if (b) {
                    const int parent = (b - 1) / 2;
                    const float* m = a.world[parent];
                    const float px = x * m[0] + y * m[2] + a.info[parent][0];
                    const float py = x * m[1] + y * m[3] + a.info[parent][1];
                    x = px;
                    y = py;
                    turn += a.info[parent][2];
                }
                a.info[b][0] = x;
                a.info[b][1] = y;
                a.info[b][2] = turn;
                const float s = std::sin(turn);
                const float c = std::cos(turn);
                float* w = a.world[b];
                w[0] = c;
                w[1] = -s;
                w[2] = s;
                w[3] = c;
                w[4] = x;
                w[5] = y;
                const float corners[4][2] = {{-8, -8}, {8, -8}, {-8, 8}, {8, 8}};
                for (int k = 0; k < 4; ++k) {
                    a.quads[b][2 * k] = corners[k][0] * w[0] + corners[k][1] * w[2] + w[4];
                    a.quads[b][2 * k + 1] = corners[k][0] * w[1] + corners[k][1] * w[3] + w[5];
                }
            }
        }
    }
};

// ---------------------------------------------------------------- the world

struct World {
    corvid::bench::HeadlessContext context{256, 256};
    cc::AutoreleasePool pool{"armature bench"};
    cc::Renderer* renderer = nullptr;
    cc::Node* root = nullptr;
    std::vector<ccs::Armature*> armatures;
    int events = 0;

    std::unique_ptr<spine::Atlas> atlas;
    std::unique_ptr<spine::SkeletonData> skeletonData;
    std::unique_ptr<spine::AnimationStateData> mixes;
    std::vector<std::unique_ptr<spine::Skeleton>> skeletons;
    std::vector<std::unique_ptr<spine::AnimationState>> states;
    std::vector<float> vertices = std::vector<float>(64);

    LoopArmatures loop;
    int frame = 0;

    bool setUp()
    {
        if (!context.ok())
            return false;
        renderer = corvid::bench::directorRenderer2D(256, 256);

        // One 16 x 16 picture for every bone.
        std::vector<uint8_t> texels(16 * 16 * 4, 200);
        auto* texture = new cc::Texture2D();
        if (!texture->initWithData(texels.data(), ssize_t(texels.size()), cc::Texture2D::PixelFormat::RGBA8888, 16,
                                   16, cc::Size(16, 16)))
            return false;
        cc::SpriteFrameCache::getInstance()->addSpriteFrame(
            cc::SpriteFrame::createWithTexture(texture, cc::Rect(0, 0, 16, 16)), "part.png");
        texture->release();

        registerArmatureData();
        root = cc::Node::create();
        root->retain();
        for (int i = 0; i < kArmatures; ++i) {
            ccs::Armature* armature = ccs::Armature::create("bench");
            if (!armature)
                return false;
            armature->setPosition(float(40 + i % 10 * 20), float(40 + i / 10 * 40));
            root->addChild(armature);
            armature->getAnimation()->setFrameEventCallFunc(
                [this](ccs::Bone*, const std::string&, int, int) { ++events; });
            armature->getAnimation()->play("run", 0);
            // Staggered like the skeletons (0.013 s apart).
            for (int k = 0; k < i * 78 / 100; ++k)
                armature->update(kDt);
            armatures.push_back(armature);
        }

        atlas = spine::Atlas::create(kSkeletonAtlas, std::strlen(kSkeletonAtlas), "", nullptr, false);
        spine::SkeletonJson json(atlas.get());
        const std::string text = skeletonJson();
        skeletonData = json.readSkeletonData(text.data(), text.size());
        if (!skeletonData)
            return false;
        mixes = std::make_unique<spine::AnimationStateData>(*skeletonData);
        mixes->setMixByName("run", "walk", 0.3f);
        mixes->setMixByName("walk", "run", 0.3f);
        for (int i = 0; i < kArmatures; ++i) {
            skeletons.push_back(std::make_unique<spine::Skeleton>(*skeletonData));
            states.push_back(std::make_unique<spine::AnimationState>(*mixes));
            states.back()->setAnimation(0, skeletonData->findAnimation("run"), true);
            states.back()->update(0.013f * float(i));
        }

        for (int i = 0; i < kArmatures; ++i)
            for (int k = 0; k < i * 78 / 100; ++k)
                loop.step();
        pool.clear();
        return true;
    }

    bool swapping() const { return frame % kPass == 0; }
    int next() const { return frame / kPass % 2 ? 1 : 0; }

    void armatureUpdate()
    {
        for (ccs::Armature* armature : armatures) {
            if (swapping())
                armature->getAnimation()->play(kMovements[next()]);
            armature->update(kDt);
        }
    }

    // Update and visit; the queued commands are dropped undrawn.
    void armatureFrame()
    {
        armatureUpdate();
        root->visit(renderer, cc::Mat4::IDENTITY, 0);
        renderer->clean();
    }

    void skeletonFrame()
    {
        for (int i = 0; i < kArmatures; ++i) {
            spine::AnimationState& s = *states[size_t(i)];
            spine::Skeleton& skeleton = *skeletons[size_t(i)];
            if (swapping())
                s.setAnimation(0, skeletonData->findAnimation(kMovements[next()]), true);
            s.update(kDt);
            s.apply(skeleton);
            skeleton.updateWorldTransform();
            for (spine::Slot* slot : skeleton.drawOrder) {
                const spine::Attachment* a = slot->attachment;
                if (a->type == spine::AttachmentType::Region)
                    static_cast<const spine::RegionAttachment*>(a)->computeWorldVertices(slot->bone, vertices.data());
                else
                    static_cast<const spine::SkinnedMeshAttachment*>(a)->computeWorldVertices(*slot,
                                                                                             vertices.data());
            }
        }
        benchmark::DoNotOptimize(vertices.data());
    }

    void loopFrame()
    {
        if (swapping())
            for (LoopArmatures::Armature& a : loop.armatures)
                loop.play(a, next());
        loop.step();
        benchmark::DoNotOptimize(loop.armatures.data());
    }
};

World* world()
{
    return corvid::bench::sharedWorld<World>("armature bench: no GL context or no armature");
}

void BM_ArmatureFrame(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("set-up failed");
        return;
    }
    double ms[3] = {0, 0, 0};
    w->events = 0;
    for (auto _ : state) {
        ++w->frame;
        for (int side = 0; side < 3; ++side) {
            const auto start = std::chrono::steady_clock::now();
            if (side == 0)
                w->armatureFrame();
            else if (side == 1)
                w->skeletonFrame();
            else
                w->loopFrame();
            ms[side] += corvid::bench::msSince(start);
        }
        w->pool.clear();
    }
    const double n = double(state.iterations());
    state.counters["armature_ms"] = ms[0] / n;
    state.counters["skeleton_ms"] = ms[1] / n;
    state.counters["loop_ms"] = ms[2] / n;
    state.counters["armature_over_skeleton"] = ms[0] / ms[1];
    state.counters["armature_over_loop"] = ms[0] / ms[2];
    state.counters["events_per_frame"] = double(w->events) / n;
}
BENCHMARK(BM_ArmatureFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The armatures' whole frame on the GL driver: update, visit, render.
void BM_ArmatureDrawnFrame(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("set-up failed");
        return;
    }
    double ms = 0;
    int64_t draws = 0;
    for (auto _ : state) {
        ++w->frame;
        const auto start = std::chrono::steady_clock::now();
        w->renderer->clearDrawStats();
        w->armatureUpdate();
        w->root->visit(w->renderer, cc::Mat4::IDENTITY, 0);
        w->renderer->render();
        glFinish();
        ms += corvid::bench::msSince(start);
        draws += w->renderer->getDrawnBatches();
        w->pool.clear();
    }
    const double n = double(state.iterations());
    state.counters["frame_ms"] = ms / n;
    state.counters["draws"] = double(draws) / n;
}
BENCHMARK(BM_ArmatureDrawnFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
