// 50 skeletons of 30 bones animated per frame: each frame advances every
// skeleton's track state by 1/60 s, applies it (a run cycle crossfading
// into a second one every second), recomputes the world transforms and the
// world vertices of every attachment (30 regions and 4 skinned meshes per
// skeleton), as drawing needs them. Reported as CPU ms per frame.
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
constexpr float kDt = 1.0f / 60;

const char kAtlas[] = "\npage.png\nsize: 64,64\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
                      "part\n  rotate: false\n  xy: 0, 0\n  size: 16, 16\n";

std::string animationJson(const char* name, float amplitude)
{
    std::string s = "\"" + std::string(name) + "\": { \"bones\": {";
    for (int b = 1; b < kBones; ++b) {
        const std::string a = std::to_string(amplitude * float(b % 7 + 1));
        s += std::string(b > 1 ? "," : "") + "\"b" + std::to_string(b) + "\": {" +
             "\"rotate\": [ {\"time\": 0, \"angle\": 0, \"curve\": [0.25, 0, 0.75, 1]}, {\"time\": 0.5, \"angle\": " +
             a + "}, {\"time\": 1, \"angle\": 0} ]," +
             "\"translate\": [ {\"time\": 0, \"x\": 0, \"y\": 0}, {\"time\": 0.5, \"x\": 2, \"y\": -1}, "
             "{\"time\": 1, \"x\": 0, \"y\": 0} ] }";
    }
    s += "}, \"events\": [ {\"time\": 0.25, \"name\": \"step\"}, {\"time\": 0.75, \"name\": \"step\"} ] }";
    return s;
}

std::string skeletonJson()
{
    std::string s = "{ \"bones\": [ {\"name\": \"b0\"}";
    for (int b = 1; b < kBones; ++b)
        s += ", {\"name\": \"b" + std::to_string(b) + "\", \"parent\": \"b" + std::to_string((b - 1) / 2) +
             "\", \"x\": 10, \"rotation\": " + std::to_string(b * 12) + ", \"length\": 10}";
    s += "], \"slots\": [";
    for (int b = 0; b < kBones; ++b)
        s += std::string(b ? "," : "") + "{\"name\": \"s" + std::to_string(b) + "\", \"bone\": \"b" +
             std::to_string(b) + "\", \"attachment\": \"" + (b % 8 == 7 ? "m" : "r") + "\"}";
    s += "], \"skins\": { \"default\": {";
    for (int b = 0; b < kBones; ++b) {
        s += std::string(b ? "," : "") + "\"s" + std::to_string(b) + "\": {";
        if (b % 8 == 7) {
            // A skinned quad weighted over its bone and the three before it.
            s += "\"m\": {\"type\": \"skinnedmesh\", \"path\": \"part\", \"uvs\": [0,1, 1,1, 1,0, 0,0], "
                 "\"triangles\": [0,1,2, 2,3,0], \"vertices\": [";
            for (int p = 0; p < 4; ++p) {
                s += std::string(p ? "," : "") + "4";
                for (int k = 0; k < 4; ++k)
                    s += "," + std::to_string(b - k) + "," + std::to_string(p * 3) + "," + std::to_string(k) +
                         ",0.25";
            }
            s += "]}";
        } else {
            s += "\"r\": {\"path\": \"part\", \"x\": 4, \"rotation\": 15, \"width\": 16, \"height\": 16}";
        }
        s += "}";
    }
    s += "} }, \"events\": { \"step\": {} }, \"animations\": {" + animationJson("run", 10) + "," +
         animationJson("walk", 6) + "} }";
    return s;
}

void BM_AnimateSkeletons(benchmark::State& state)
{
    std::unique_ptr<spine::Atlas> atlas = spine::Atlas::create(kAtlas, std::strlen(kAtlas), "", nullptr, false);
    spine::SkeletonJson json(atlas.get());
    const std::string text = skeletonJson();
    std::unique_ptr<spine::SkeletonData> data = json.readSkeletonData(text.data(), text.size());
    if (!data) {
        state.SkipWithError("skeleton did not load");
        return;
    }
    spine::AnimationStateData mixes(*data);
    mixes.setMixByName("run", "walk", 0.3f);
    mixes.setMixByName("walk", "run", 0.3f);
    std::vector<std::unique_ptr<spine::Skeleton>> skeletons;
    std::vector<std::unique_ptr<spine::AnimationState>> states;
    for (int i = 0; i < kSkeletons; ++i) {
        skeletons.push_back(std::make_unique<spine::Skeleton>(*data));
        states.push_back(std::make_unique<spine::AnimationState>(mixes));
        states.back()->setAnimation(0, data->findAnimation("run"), true);
        states.back()->update(0.013f * float(i));
    }
    std::vector<float> vertices(64);
    int frame = 0;
    double ms = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool swap = ++frame % 60 == 0;
        for (int i = 0; i < kSkeletons; ++i) {
            spine::AnimationState& s = *states[size_t(i)];
            spine::Skeleton& skeleton = *skeletons[size_t(i)];
            if (swap)
                s.setAnimation(0, data->findAnimation(frame / 60 % 2 ? "walk" : "run"), true);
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
