// Formatting a rich text of which no letter fits, on a headless Mesa context
// (the labels' glyph atlases need one): one text run of N letters in a rich
// text of custom width 0, so every line takes one code point and the run
// makes N lines. Each iteration marks the formatting dirty (the run taken off
// and put back) and formats once; the autorelease pool is drained after
// every format, as the director does after a frame.
//
//   BM_RichTextNoRoom/N/0      DejaVu Sans 16 from its file (TrueType labels)
//   BM_RichTextNoRoom/N/1      the system font "DejaVu Sans" 16 (text bitmaps)
//
// Counters: lines made, and heap_mb, what the finished layout holds: the
// heap in use after the last format less the heap before the first, when
// the rich text had no layout yet.

#include "HeadlessContext.h"
#include "PairBench.h"
#include "base/AutoreleasePool.h"
#include "platform/FileUtils.h"
#include "ui/RichText.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <string>

namespace {

const char* const kTTF = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Bytes the C heap holds (small blocks and mapped large ones): the labels,
// their vertex arrays and what the GL driver keeps for their buffers.
double heapMb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

struct World {
    corvid::bench::HeadlessContext context{256, 256};

    bool setUp()
    {
        if (!context.ok() || !cc::FileUtils::getInstance()->isFileExist(kTTF))
            return false;
        corvid::bench::directorRenderer2D(256, 256);
        return true;
    }
};

void BM_RichTextNoRoom(benchmark::State& state)
{
    if (!corvid::bench::sharedWorld<World>("rich text bench: no GL context or font")) {
        state.SkipWithError("no GL context");
        return;
    }
    const int letters = int(state.range(0));
    const bool systemFont = state.range(1) != 0;
    std::string text;
    for (int i = 0; i < letters; ++i)
        text += char('a' + i % 26);

    cc::AutoreleasePool pool("rich text bench");
    cc::ui::RichText* rich = cc::ui::RichText::create();
    rich->retain();
    rich->ignoreContentAdaptWithSize(false);
    rich->setContentSize(cc::Size(0, 100));
    cc::ui::RichElementText* run =
        cc::ui::RichElementText::create(0, cc::Color3B::WHITE, 255, text, systemFont ? "DejaVu Sans" : kTTF, 16);
    run->retain();
    pool.clear();

    const double before = heapMb();
    double after = before;
    for (auto _ : state) {
        rich->removeElement(run);
        rich->pushBackElement(run);
        rich->formatText();
        pool.clear();
        after = heapMb();
    }
    state.counters["lines"] = double(rich->getElementRenderersContainer()->getChildrenCount());
    state.counters["heap_mb"] = after - before;
    run->release();
    rich->release();
}
BENCHMARK(BM_RichTextNoRoom)
    ->Args({1000, 0})
    ->Args({4000, 0})
    ->Args({1000, 1})
    ->Args({4000, 1})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
