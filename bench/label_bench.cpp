// Labels on a headless Mesa context. 100 labels of 20 characters whose
// text changes every frame, drawn from a TrueType font (DejaVu Sans 18) and
// from a bitmap font of two pages; a frame sets the texts, visits the labels
// into the director's renderer, draws and waits for the driver. The counters
// give the draw calls per frame. Then the first use of 500 distinct glyphs:
// filling a new atlas (rendering, packing, uploading) beside FreeType
// rendering the same glyphs on its own.
//
//   BM_LabelFrame/0, /1        TrueType, bitmap font: whole frame
//   BM_LabelRebuild/0, /1      the engine's share: texts set and labels
//                              rebuilt and visited, no GL drawing
//   BM_AtlasFill500            a new atlas filled with 500 glyphs
//   BM_FreeTypeRender500       FT_Load_Char with rendering, same glyphs

#include "HeadlessContext.h"
#include "PairBench.h"
#include "2d/text/FontAtlas.h"
#include "2d/text/FontFreeType.h"
#include "2d/text/Label.h"
#include "base/AutoreleasePool.h"
#include "base/Configuration.h"
#include "director/Director.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 256;
constexpr int kLabels = 100;
const char* const kTTF = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The fixtures of the source tree: the program lives in <tree>/build/<kind>/bench.
std::string fixture(const char* relative)
{
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    std::string dir = n > 0 ? std::string(exe, size_t(n)) : std::string();
    for (int up = 0; up < 4 && !dir.empty(); ++up)
        dir = dir.substr(0, dir.find_last_of('/'));
    return dir + "/tests/fixtures/" + relative;
}


struct World {
    corvid::bench::HeadlessContext context{kSize, kSize};
    cc::AutoreleasePool pool{"label bench"};
    cc::Renderer* renderer = nullptr;
    std::vector<cc::Label*> labels[3];
    unsigned frame = 0;

    bool setUp()
    {
        if (!context.ok())
            return false;
        renderer = corvid::bench::directorRenderer2D(kSize, kSize);
        for (int i = 0; i < kLabels; ++i) {
            cc::Label* t = cc::Label::createWithTTF("", kTTF, 18);
            cc::Label* b = cc::Label::createWithBMFont(fixture("bmfont/dejavu16.fnt"), "");
            cc::TTFConfig df(kTTF, 18, cc::GlyphCollection::DYNAMIC, nullptr, true);
            cc::Label* d = cc::Label::createWithTTF(df, "");
            if (!t || !b || !d)
                return false;
            labels[2].push_back(d);
            for (cc::Label* l : {t, b, d}) {
                l->retain();
                l->setAnchorPoint(cc::Vec2::ZERO);
                l->setPosition(cc::Vec2(float(i % 4) * 60, float(i / 4) * 10));
            }
            labels[0].push_back(t);
            labels[1].push_back(b);
        }
        pool.clear();
        // Warm the driver up (shader variants, its allocator's thresholds)
        // before anything is timed: the first frames drawn are much slower.
        for (int round = 0; round < 30; ++round) {
            for (int kind = 0; kind < 3; ++kind) {
                setTexts(kind);
                visit(kind);
            }
            renderer->render();
            glFinish();
        }
        return true;
    }

    // A new 20-character text per label and frame (letters and digits both
    // fonts have).
    void setTexts(int kind)
    {
        static const char alphabet[] = "ABCDHIJKLMNOTVWacdehimnorstuvx0123456789";
        char text[21];
        ++frame;
        for (int i = 0; i < kLabels; ++i) {
            for (int c = 0; c < 20; ++c)
                text[c] = alphabet[(frame * 7 + unsigned(i) * 3 + unsigned(c) * 5) % (sizeof(alphabet) - 1)];
            text[20] = 0;
            labels[kind][size_t(i)]->setString(text);
        }
    }
    void visit(int kind)
    {
        for (cc::Label* l : labels[kind])
            l->visit(renderer, cc::Mat4::IDENTITY, 0);
    }
};

World* world()
{
    return corvid::bench::sharedWorld<World>("label bench: no GL context or fonts");
}

void BM_LabelFrame(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    const int kind = int(state.range(0));
    auto frame = [&] {
        glClear(GL_COLOR_BUFFER_BIT);
        w->setTexts(kind);
        w->visit(kind);
        w->renderer->render();
        glFinish();
    };
    frame();
    w->renderer->clearDrawStats();
    for (auto _ : state)
        frame();
    state.counters["draw_calls"] =
        benchmark::Counter(double(w->renderer->getDrawnBatches()) / double(state.iterations()));
}

void BM_LabelRebuild(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    const int kind = int(state.range(0));
    for (auto _ : state) {
        w->setTexts(kind);
        w->visit(kind);
        // Drop the queued commands without drawing.
        state.PauseTiming();
        w->renderer->render();
        glFinish();
        state.ResumeTiming();
    }
}

std::u16string glyphs500()
{
    std::u16string text;
    for (char16_t c = 0x21; text.size() < 500; ++c) {
        if (c == 0x7F)
            c = 0xA1;
        text.push_back(c);
    }
    return text;
}

void BM_AtlasFill500(benchmark::State& state)
{
    if (!world()) {
        state.SkipWithError("no GL context");
        return;
    }
    const std::u16string text = glyphs500();
    size_t pages = 0;
    for (auto _ : state) {
        cc::FontFreeType* font = cc::FontFreeType::create(kTTF, 18, cc::GlyphCollection::DYNAMIC, nullptr);
        cc::FontAtlas* atlas = font->createFontAtlas();
        atlas->prepareLetterDefinitions(text);
        glFinish();
        pages = atlas->getPageCount();
        atlas->release();
    }
    state.counters["pages"] = double(pages);
}

void BM_FreeTypeRender500(benchmark::State& state)
{
    const std::u16string text = glyphs500();
    FT_Library library;
    FT_Init_FreeType(&library);
    for (auto _ : state) {
        FT_Face face;
        FT_New_Face(library, kTTF, 0, &face);
        FT_Set_Char_Size(face, 18 * 64, 18 * 64, 72, 72);
        for (char16_t c : text)
            FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
}

BENCHMARK(BM_LabelFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtlasFill500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeTypeRender500)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
