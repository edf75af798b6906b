// Formatting a rich text in a narrow column, on a headless Mesa context (the
// labels' glyph atlases need one): one text run of N code points in a rich
// text of custom width 0, 1 or 3, narrower than any character at size 16,
// so every line takes one code point and the run makes N lines, or 8, 20 or
// 40, where a line holds one to five characters. Each iteration marks the formatting dirty (the run taken off
// and put back) and formats once; the autorelease pool is drained after
// every format, as the director does after a frame.
//
//   BM_RichTextNarrow/N/W/T/F
//     N  code points
//     W  custom width
//     T  0 letters (a to z), 1 words (two to seven letters and a space),
//        2 CJK ideographs (U+4E00 on)
//     F  0 DejaVu Sans 16 from its file (TrueType labels), 1 the system font
//        "DejaVu Sans" 16 (text bitmaps)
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

void BM_RichTextNarrow(benchmark::State& state)
{
    if (!corvid::bench::sharedWorld<World>("rich text bench: no GL context or font")) {
        state.SkipWithError("no GL context");
        return;
    }
    const int count = int(state.range(0));
    const float width = float(state.range(1));
    const int kind = int(state.range(2));
    const bool systemFont = state.range(3) != 0;
    std::string text;
    for (int i = 0, word = 0; i < count; ++i) {
        if (kind == 2) {
            const int c = 0x4E00 + i % 512; // three UTF-8 bytes
            text += char(0xE0 | (c >> 12));
            text += char(0x80 | ((c >> 6) & 0x3F));
            text += char(0x80 | (c & 0x3F));
        } else if (kind == 1 && word == 2 + (i / 7) % 6 && i + 1 < count) {
            text += ' ';
            word = 0;
        } else {
            text += char('a' + i % 26);
            ++word;
        }
    }

    cc::AutoreleasePool pool("rich text bench");
    cc::ui::RichText* rich = cc::ui::RichText::create();
    rich->retain();
    rich->ignoreContentAdaptWithSize(false);
    rich->setContentSize(cc::Size(width, 100));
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
void narrowRows(benchmark::internal::Benchmark* b)
{
    // DejaVu Sans has no ideographs: CJK only as system-font text, which
    // takes them from another installed font when there is one.
    for (int font : {0, 1})
        for (int kind = 0; kind < (font ? 3 : 2); ++kind)
            for (int width : {0, 1, 3, 8, 20, 40})
                b->Args({4000, width, kind, font});
}
BENCHMARK(BM_RichTextNarrow)
    ->Apply(narrowRows)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
