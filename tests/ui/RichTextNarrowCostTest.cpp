// Rich text narrower than its characters: every line takes one code point;
// lines that hold characters are cut in proportion as before while the rest
// of the run is within reach, and a far longer rest gives each line the
// longest leading piece that fits; and what formatting costs grows with what
// it places, not with the square of the run. The cost is counted as the bytes the formatting asks of
// operator new (labels, their letters and quads), which a label of the
// whole rest on every line makes grow as the square of the letters; the
// count is deterministic, unlike a time.

#include "ControlStage.h"

#include "2d/text/Label.h"
#include "base/AutoreleasePool.h"
#include "base/StringUtils.h"
#include "ui/RichText.h"
#include "ui/UIHelper.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {
std::atomic<bool> g_narrowCounting{false};
std::atomic<size_t> g_narrowBytes{0};
} // namespace

// Counts while a test asks; otherwise the usual allocation. Every form of
// the plain and array operators is replaced, so that whatever form made a
// block, the one freeing it is malloc's partner (the sanitizers check it).
namespace {
void* narrowAllocate(std::size_t size) noexcept
{
    if (g_narrowCounting.load(std::memory_order_relaxed))
        g_narrowBytes.fetch_add(size, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
} // namespace

void* operator new(std::size_t size)
{
    if (void* p = narrowAllocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* p = narrowAllocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return narrowAllocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return narrowAllocate(size); }

// The operators above and below are malloc and free by design; the
// compiler sees only the free where it inlines a delete.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

using namespace cc;
using namespace cc::ui;

namespace {

const std::string& narrowFont()
{
    static const std::string path = corvid::test::fixture("fonts/DejaVuSans.ttf");
    return path;
}

struct NarrowRun {
    const char* what;
    float width;
    bool systemFont;
    std::string (*text)(int n);
    bool onePerLine = true; // no character fits: one code point a line
};

std::string narrowLetters(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += char('a' + i % 26);
    return s;
}

// Words of two to seven letters and single spaces: in a system-font bitmap
// a space alone has no width.
std::string narrowWords(int n)
{
    std::string s;
    for (int i = 0; int(s.size()) < n; ++i) {
        if (!s.empty())
            s += ' ';
        s += narrowLetters(2 + i % 6);
    }
    s.resize(size_t(n));
    if (s.back() == ' ')
        s.back() = 'z';
    return s;
}

class RichTextNarrowCostTest : public corvid::test::ControlStageTest {
protected:
    // Formats the text in a rich text of that width; the bytes asked of
    // operator new meanwhile, and the labels in order.
    size_t format(const NarrowRun& run, const std::string& text, std::string* shown, size_t* lines,
                  std::vector<Label*>* labels = nullptr)
    {
        RichText* rich = RichText::create();
        rich->ignoreContentAdaptWithSize(false);
        rich->setContentSize(Size(run.width, 100));
        rich->pushBackElement(RichElementText::create(0, Color3B::WHITE, 255, text,
                                                      run.systemFont ? "DejaVu Sans" : narrowFont(), 16));
        g_narrowBytes = 0;
        g_narrowCounting = true;
        rich->formatText();
        g_narrowCounting = false;
        const size_t bytes = g_narrowBytes;
        shown->clear();
        *lines = 0;
        // One label a line: each starts its line (a space alone in a
        // system-font bitmap is 0 high, so its line shares the y of the one
        // above).
        for (Node* child : rich->getElementRenderersContainer()->getChildren()) {
            auto* label = dynamic_cast<Label*>(child);
            if (!label)
                continue;
            *shown += label->getString();
            ++*lines;
            EXPECT_EQ(label->getPositionX(), 0);
            if (run.onePerLine) {
                EXPECT_EQ(StringUtils::getCharacterCountInUTF8String(label->getString()), 1);
            }
            if (labels) {
                label->retain();
                labels->push_back(label);
            }
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
        return bytes;
    }
};

TEST_F(RichTextNarrowCostTest, OneCodePointALineCostsInProportionToTheRun)
{
    const NarrowRun runs[] = {
        {"letters at width 1", 1, false, narrowLetters},
        {"letters at width 3", 3, false, narrowLetters},
        {"words at width 0, system font", 0, true, narrowWords},
        {"words at width 3, system font", 3, true, narrowWords},
        {"words at width 20", 20, false, narrowWords, false},
        {"letters at width 40, system font", 40, true, narrowLetters, false},
    };
    for (const NarrowRun& run : runs) {
        SCOPED_TRACE(run.what);
        std::string shown;
        size_t lines = 0;
        const std::string small = run.text(300);
        const size_t smallBytes = format(run, small, &shown, &lines);
        EXPECT_EQ(shown, small);
        if (run.onePerLine) {
            EXPECT_EQ(lines, small.size());
        }
        const std::string large = run.text(1200);
        const size_t largeBytes = format(run, large, &shown, &lines);
        EXPECT_EQ(shown, large);
        if (run.onePerLine) {
            EXPECT_EQ(lines, large.size());
        } else {
            EXPECT_GT(lines, large.size() / 6);
        }
        // Four times the letters: about four times the bytes when each line
        // costs what it places, sixteen when each measures the rest.
        EXPECT_LT(double(largeBytes), 5.0 * double(smallBytes)) << smallBytes << " then " << largeBytes;
    }
}

// The cut of lines that hold characters is unchanged: the placed labels
// equal those of the proportional cut measuring the whole rest on every
// line (the plain steps, written out here), for long paragraphs down to
// lines of one or two letters, with either kind of font.
TEST_F(RichTextNarrowCostTest, OrdinaryWidthsKeepTheProportionalCut)
{
    std::string paragraph;
    for (int i = 0; i < 12; ++i)
        paragraph += "Pack my box with five dozen liquor jugs, \xc3\xa9t\xc3\xa9 " + std::to_string(i) + "! ";
    struct Case {
        float width;
        bool systemFont;
        size_t length;
    };
    const Case cases[] = {{300, false, std::string::npos}, {120, false, std::string::npos}, {40, false, 300},
                          {18, false, 120},                {300, true, std::string::npos},  {40, true, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + (c.systemFont ? " system font" : " TrueType"));
        const std::string text = paragraph.substr(0, c.length);
        const std::string font = c.systemFont ? "DejaVu Sans" : narrowFont();
        auto label = [&](const std::string& s) {
            return c.systemFont ? Label::createWithSystemFont(s, font, 16) : Label::createWithTTF(s, font, 16);
        };
        // The plain steps on an empty rich text: lines of leading pieces.
        std::vector<std::pair<std::string, int>> want;
        std::string rest = text;
        for (int line = 0; !rest.empty(); ++line) {
            const float width = label(rest)->getContentSize().width;
            const long count = StringUtils::getCharacterCountInUTF8String(rest);
            const float left = c.width - width;
            if (left >= 0) {
                want.emplace_back(rest, line);
                break;
            }
            const float share = float(count) * (left / width + 1.0f);
            long k = share > 0 ? long(share) : 0;
            k = std::max(k, 1L);
            want.emplace_back(Helper::getSubStringOfUTF8String(rest, 0, size_t(k)), line);
            rest = Helper::getSubStringOfUTF8String(rest, size_t(k), std::string::npos);
        }
        PoolManager::getInstance()->getCurrentPool()->clear();

        RichText* rich = RichText::create();
        rich->ignoreContentAdaptWithSize(false);
        rich->setContentSize(Size(c.width, 100));
        rich->pushBackElement(RichElementText::create(0, Color3B::WHITE, 255, text, font, 16));
        rich->formatText();
        std::vector<std::pair<std::string, int>> placed;
        int line = -1;
        for (Node* child : rich->getElementRenderersContainer()->getChildren()) {
            auto* piece = dynamic_cast<Label*>(child);
            ASSERT_NE(piece, nullptr);
            if (piece->getPositionX() == 0)
                ++line;
            placed.emplace_back(piece->getString(), line);
        }
        EXPECT_GT(want.size(), c.width < 50 ? 30u : 4u);
        EXPECT_EQ(placed, want);
    }
}

// A run far longer than a narrow line holds: each line takes the longest
// leading piece that fits (one code point when none does), which the next
// code point would overflow; the last stretch, within reach, is cut in
// proportion and is not checked here.
TEST_F(RichTextNarrowCostTest, LongRunTakesTheLongestPieceThatFits)
{
    const NarrowRun runs[] = {
        {"words at width 30", 30, false, narrowWords, false},
        {"words at width 30, system font", 30, true, narrowWords, false},
        {"letters at width 12", 12, false, narrowLetters, false},
    };
    for (const NarrowRun& run : runs) {
        SCOPED_TRACE(run.what);
        const std::string text = run.text(1500);
        const std::string font = run.systemFont ? "DejaVu Sans" : narrowFont();
        auto width = [&](const std::string& s) {
            Label* l = run.systemFont ? Label::createWithSystemFont(s, font, 16) : Label::createWithTTF(s, font, 16);
            return l->getContentSize().width;
        };
        std::string shown;
        size_t lines = 0;
        std::vector<Label*> labels;
        format(run, text, &shown, &lines, &labels);
        EXPECT_EQ(shown, text);
        size_t at = 0;
        size_t checked = 0;
        for (Label* label : labels) {
            const std::string& piece = label->getString();
            if (at + piece.size() < 900) {
                const std::string more = text.substr(at, piece.size() + 1);
                if (piece.size() > 1) {
                    EXPECT_LE(label->getContentSize().width, run.width) << "\"" << piece << "\" at " << at;
                }
                EXPECT_GT(width(more), run.width) << "\"" << more << "\" would fit at " << at;
                ++checked;
            }
            at += piece.size();
            label->release();
        }
        EXPECT_GT(checked, 100u);
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

} // namespace
