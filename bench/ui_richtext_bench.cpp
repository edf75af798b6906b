// Formatting 2 000 characters of rich text beside one wrapping label of the
// same text, on a headless Mesa context (the labels' glyph atlases need one).
// The rich text holds 40 runs of 50 characters in DejaVu Sans 18 and wraps
// at 300 points; the label shows the same 2 000 characters with a maximum
// line width of 300. Each iteration formats the rich text once (made dirty by
// taking its last run off and putting it back) and rebuilds the label once
// (its text alternating between two that differ in the last character),
// interleaved, CPU time of each side reported per format, and their ratio.
//
//   BM_RichTextFormat2000      rich_ms, label_ms, ratio (rich over label)

#include "HeadlessContext.h"
#include "PairBench.h"
#include "2d/text/Label.h"
#include "base/AutoreleasePool.h"
#include "ui/RichText.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

namespace {

const char* const kTTF = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kRuns = 40;
constexpr int kRunLength = 50;

double cpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct World {
    corvid::bench::HeadlessContext context{512, 512};
    cc::AutoreleasePool pool{"rich text bench"};
    cc::ui::RichText* rich = nullptr;
    cc::Label* label = nullptr;
    std::string texts[2];
    unsigned round = 0;

    bool setUp()
    {
        if (!context.ok())
            return false;
        corvid::bench::directorRenderer2D(512, 512);
        static const char words[] = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod ";
        rich = cc::ui::RichText::create();
        if (!rich)
            return false;
        rich->retain();
        rich->ignoreContentAdaptWithSize(false);
        rich->setContentSize(cc::Size(300, 2000));
        std::string all;
        for (int r = 0; r < kRuns; ++r) {
            std::string run;
            for (int c = 0; c < kRunLength; ++c)
                run += words[(r * 13 + c) % (sizeof(words) - 1)];
            all += run;
            const cc::Color3B colour(uint8_t(r * 5), 200, 255);
            rich->pushBackElement(cc::ui::RichElementText::create(r, colour, 255, run, kTTF, 18));
        }
        texts[0] = all;
        texts[1] = all.substr(0, all.size() - 1) + "x";
        label = cc::Label::createWithTTF(all, kTTF, 18);
        if (!label)
            return false;
        label->retain();
        label->setMaxLineWidth(300);
        // Warm up: the glyphs enter the atlas before anything is timed.
        for (int i = 0; i < 3; ++i) {
            formatRich();
            rebuildLabel();
        }
        pool.clear();
        return rich->getElementRenderersContainer()->getChildrenCount() > kRuns;
    }

    void formatRich()
    {
        cc::ui::RichElement* last = rich->getElements().back();
        last->retain();
        rich->removeElement(last);
        rich->pushBackElement(last);
        last->release();
        rich->formatText();
    }

    void rebuildLabel()
    {
        label->setString(texts[++round & 1]);
        label->updateContent();
    }
};

World* world()
{
    return corvid::bench::sharedWorld<World>("rich text bench: no GL context or font");
}

void BM_RichTextFormat2000(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    double ms[2] = {0, 0};
    for (auto _ : state) {
        double start = cpuMs();
        w->formatRich();
        ms[0] += cpuMs() - start;
        start = cpuMs();
        w->rebuildLabel();
        ms[1] += cpuMs() - start;
        w->pool.clear();
    }
    const double n = double(state.iterations());
    state.counters["rich_ms"] = ms[0] / n;
    state.counters["label_ms"] = ms[1] / n;
    state.counters["ratio"] = ms[0] / ms[1];
    state.counters["rich_renderers"] = double(w->rich->getElementRenderersContainer()->getChildrenCount());
    state.counters["label_lines"] = double(w->label->getStringNumLines());
}
BENCHMARK(BM_RichTextFormat2000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
