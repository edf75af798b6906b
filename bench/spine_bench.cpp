// 50 skeletons of 30 bones animated per frame: each frame advances every
// skeleton's track state by 1/60 s, applies it (a run cycle crossfading
// into a second one every second), recomputes the world transforms and the
// world vertices of every attachment (30 regions and 4 skinned meshes per
// skeleton), as drawing needs them. Reported as CPU ms per frame.
#include "SkeletonBenchData.h"
#include "spine/runtime/Animation.h"
#include "spine/runtime/AnimationState.h"
#include "spine/runtime/Atlas.h"
#include "spine/runtime/Attachment.h"
#include "spine/runtime/Skeleton.h"
#include "spine/runtime/SkeletonData.h"
#include "spine/runtime/SkeletonJson.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSkeletons = 50;
constexpr int kBones = 30;
// A fixed step, so the poses of a given frame do not depend on how fast the machine runs.
constexpr float kDt = 1.0f / 60;

using bench::kSkeletonAtlas;
using bench::skeletonJson;
static_assert(kBones == bench::kSkeletonBones, "the skeleton data has kBones bones");

// The framework may call this several times while it settles on an iteration count. Each call
// loads the data and builds the skeletons anew, outside the timed loop, so frame 1 starts from the
// same state.
void BM_AnimateSkeletons(benchmark::State& state)
{
    std::unique_ptr<spine::Atlas> atlas = spine::Atlas::create(kSkeletonAtlas, std::strlen(kSkeletonAtlas), "", nullptr, false);
    spine::SkeletonJson json(atlas.get());
    const std::string text = skeletonJson();
    std::unique_ptr<spine::SkeletonData> data = json.readSkeletonData(text.data(), text.size());
    // Without the return, the code below would dereference the null data.
    if (!data) {
        state.SkipWithError("skeleton did not load");
        return;
    }
    spine::AnimationStateData mixes(*data);
    // Both directions are set because the swaps alternate. At 60 frames a second, 0.3 s blends
    // over 18 of the 60 frames between swaps.
    mixes.setMixByName("run", "walk", 0.3f);
    mixes.setMixByName("walk", "run", 0.3f);
    std::vector<std::unique_ptr<spine::Skeleton>> skeletons;
    std::vector<std::unique_ptr<spine::AnimationState>> states;
    for (int i = 0; i < kSkeletons; ++i) {
        skeletons.push_back(std::make_unique<spine::Skeleton>(*data));
        states.push_back(std::make_unique<spine::AnimationState>(mixes));
        states.back()->setAnimation(0, data->findAnimation("run"), true);
        // Spreads the starting points: skeleton 0 starts at 0 s, skeleton 49 at 0.637 s.
        states.back()->update(0.013f * float(i));
    }
    // Scratch space that each attachment overwrites. No length is passed with it, so it must hold
    // the largest attachment: 64 floats are 32 x, y pairs.
    std::vector<float> vertices(64);
    int frame = 0;
    double ms = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The first swap comes at frame 60, where 60 / 60 % 2 is 1 and picks "walk"; frame 120
        // gives 0 and returns to "run".
        const bool swap = ++frame % 60 == 0;
        for (int i = 0; i < kSkeletons; ++i) {
            spine::AnimationState& s = *states[size_t(i)];
            spine::Skeleton& skeleton = *skeletons[size_t(i)];
            if (swap)
                s.setAnimation(0, data->findAnimation(frame / 60 % 2 ? "walk" : "run"), true);
            // The order matters: the clock moves first, then the pose is applied, then world
            // transforms are derived from it for the vertices below.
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
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++frames;
    }
    state.counters["ms_per_frame"] = ms / double(frames);
}
BENCHMARK(BM_AnimateSkeletons)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
