// Tile maps on a headless Mesa context (256 x 256): a generated 256 x 256
// orthogonal map of 32 x 32 tiles with four layers (base64 + zlib, as the
// editor writes them: the ground layer full, the other three 30 % filled)
// over the desert tile sheet of tests/fixtures/tmx.
//
//   BM_TMXLoad/0      parse the map and build the batch-node map
//   BM_TMXLoad/1      the same with the faster map
//   BM_TMXLoadAndDraw/0,1  load and draw the first frame (the faster map
//                     builds its quads at its first draw)
//   BM_TMXParseOnly   the reader alone (decode, inflate, records)
//   BM_TMXDraw/0      one frame of the batch-node map, still
//   BM_TMXDraw/1      one frame of the faster map, still
//   BM_TMXScroll/0,1  one frame while the map moves every frame (the faster
//                     map re-culls its visible cells)
//
// The batch layers hold at most 16 384 quads each (the atlas limit); the
// faster layers hold every cell. The draw_calls counter is per frame.

#include "HeadlessContext.h"
#include "PairBench.h"
#include "2d/tilemaps/FastTMXTiledMap.h"
#include "2d/tilemaps/TMXTiledMap.h"
#include "2d/tilemaps/TMXXMLParser.h"
#include "base/AutoreleasePool.h"
#include "base/Base64.h"
#include "base/Configuration.h"
#include "director/Director.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 256;
constexpr int kCells = 256;

std::string tmxBenchFixtures()
{
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    std::string dir = n > 0 ? std::string(exe, size_t(n)) : std::string();
    for (int up = 0; up < 4 && !dir.empty(); ++up)
        dir = dir.substr(0, dir.find_last_of('/'));
    return dir + "/tests/fixtures/tmx";
}

std::string tmxBenchLayer(const char* name, std::mt19937& random, int percent)
{
    std::vector<uint32_t> ids(size_t(kCells) * kCells);
    std::uniform_int_distribution<int> gid(1, 48), fill(0, 99);
    for (uint32_t& id : ids)
        id = fill(random) < percent ? uint32_t(gid(random)) : 0;
    std::vector<unsigned char> bytes(ids.size() * 4);
    for (size_t i = 0; i < ids.size(); ++i)
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + size_t(b)] = uint8_t(ids[i] >> (8 * b));
    uLongf packedSize = compressBound(uLong(bytes.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, bytes.data(), uLong(bytes.size()), 6) != Z_OK)
        std::abort();
    char* text = nullptr;
    cc::base64Encode(packed.data(), unsigned(packedSize), &text);
    std::string out = std::string("<layer name=\"") + name + "\" width=\"256\" height=\"256\">"
                      "<data encoding=\"base64\" compression=\"zlib\">" + text + "</data></layer>";
    free(text);
    return out;
}

struct World {
    corvid::bench::HeadlessContext context{kSize, kSize};
    cc::AutoreleasePool pool{"tmx bench"};
    cc::Renderer* renderer = nullptr;
    std::string xml;
    std::string resources = tmxBenchFixtures();
    cc::Node* maps[2] = {nullptr, nullptr};

    bool setUp()
    {
        if (!context.ok())
            return false;
        renderer = corvid::bench::directorRenderer2D(kSize, kSize);

        std::mt19937 random(7);
        xml = "<map orientation=\"orthogonal\" width=\"256\" height=\"256\" tilewidth=\"32\" tileheight=\"32\">"
              "<tileset firstgid=\"1\" name=\"desert\" tilewidth=\"32\" tileheight=\"32\" spacing=\"1\" margin=\"1\">"
              "<image source=\"desert/tmw_desert_spacing.png\"/></tileset>";
        xml += tmxBenchLayer("ground", random, 100);
        xml += tmxBenchLayer("detail", random, 30);
        xml += tmxBenchLayer("props", random, 30);
        xml += tmxBenchLayer("roofs", random, 30);
        xml += "</map>";

        maps[0] = cc::TMXTiledMap::createWithXML(xml, resources);
        maps[1] = cc::experimental::TMXTiledMap::createWithXML(xml, resources);
        if (!maps[0] || !maps[1] || maps[0]->getChildrenCount() != 4 || maps[1]->getChildrenCount() != 4)
            return false;
        maps[0]->retain();
        maps[1]->retain();
        pool.clear();
        return true;
    }
};

World* world()
{
    return corvid::bench::sharedWorld<World>("tmx bench: no GL context or the map did not load");
}

void BM_TMXLoad(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state) {
        cc::Node* map = state.range(0) == 0
                            ? static_cast<cc::Node*>(cc::TMXTiledMap::createWithXML(w->xml, w->resources))
                            : static_cast<cc::Node*>(cc::experimental::TMXTiledMap::createWithXML(w->xml, w->resources));
        benchmark::DoNotOptimize(map);
        w->pool.clear();
    }
}
BENCHMARK(BM_TMXLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TMXLoadAndDraw(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state) {
        cc::Node* map = state.range(0) == 0
                            ? static_cast<cc::Node*>(cc::TMXTiledMap::createWithXML(w->xml, w->resources))
                            : static_cast<cc::Node*>(cc::experimental::TMXTiledMap::createWithXML(w->xml, w->resources));
        glClear(GL_COLOR_BUFFER_BIT);
        map->visit(w->renderer, cc::Mat4::IDENTITY, cc::VISIT_TRANSFORM_DIRTY);
        w->renderer->render();
        glFinish();
        w->pool.clear();
    }
}
BENCHMARK(BM_TMXLoadAndDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TMXParseOnly(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(cc::TMXMapInfo::createWithXML(w->xml, w->resources));
        w->pool.clear();
    }
}
BENCHMARK(BM_TMXParseOnly)->Unit(benchmark::kMillisecond);

void drawFrames(benchmark::State& state, bool scroll)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    cc::Node* map = w->maps[state.range(0)];
    int frame = 0;
    auto draw = [&] {
        if (scroll)
            map->setPosition(-float(frame % 512), -float((frame * 3) % 512));
        frame++;
        glClear(GL_COLOR_BUFFER_BIT);
        map->visit(w->renderer, cc::Mat4::IDENTITY, scroll ? cc::VISIT_TRANSFORM_DIRTY : 0);
        w->renderer->render();
        glFinish();
    };
    draw();
    w->renderer->clearDrawStats();
    for (auto _ : state)
        draw();
    state.counters["draw_calls"] =
        benchmark::Counter(double(w->renderer->getDrawnBatches()) / double(state.iterations()));
}

void BM_TMXDraw(benchmark::State& state) { drawFrames(state, false); }
BENCHMARK(BM_TMXDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TMXScroll(benchmark::State& state) { drawFrames(state, true); }
BENCHMARK(BM_TMXScroll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
