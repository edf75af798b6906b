// The rich-text widget: line breaks against a Python model that measures the
// runs with FreeType in the same font file (tests/fixtures/ui/rich_text_model.py),
// one-line mode, colours, the element list's guards, and runs that cannot
// fit (zero width, after an over-wide image).

#include "ControlStage.h"

#include "2d/text/Label.h"
#include "2d/Sprite.h"
#include "base/AutoreleasePool.h"
#include "base/StringUtils.h"
#include "ui/RichText.h"

#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <sstream>

using namespace cc;
using namespace cc::ui;
using corvid::test::ControlStageTest;

namespace {

const std::string& richFont()
{
    static const std::string path = corvid::test::fixture("fonts/DejaVuSans.ttf");
    return path;
}

std::pair<float, float> richWH(const Size& s) { return {s.width, s.height}; }

std::string richHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out.empty() ? "-" : out;
}

// A node of a given size standing for an image or custom node.
Node* richBox(float w, float h)
{
    Node* node = Node::create();
    node->setContentSize(Size(w, h));
    return node;
}

struct RichRun {
    bool text;
    int size;          // text
    std::string bytes; // text
    float w, h;        // node
};

struct RichCase {
    float width, height, vspace;
    std::vector<RichRun> runs;
};

RichRun richText(int size, const std::string& s) { return {true, size, s, 0, 0}; }
RichRun richNode(float w, float h) { return {false, 0, "", w, h}; }

// What the container holds, in the model's words: one line per renderer.
std::vector<std::string> richPlaced(RichText* rich, const std::vector<Node*>& nodes)
{
    std::vector<std::string> out;
    for (Node* child : rich->getElementRenderersContainer()->getChildren()) {
        char pos[64];
        std::snprintf(pos, sizeof pos, " %g %g", double(child->getPositionX()), double(child->getPositionY()));
        if (auto* label = dynamic_cast<Label*>(child)) {
            out.push_back("label " + richHex(label->getString()) + pos);
        } else {
            size_t index = 0;
            while (index < nodes.size() && nodes[index] != child)
                ++index;
            out.push_back("node " + std::to_string(index) + pos);
        }
    }
    return out;
}

class RichTextTest : public ControlStageTest {};

TEST_F(RichTextTest, LineBreaksEqualTheFreeTypeModel)
{
    const std::string words = "The quick brown fox jumps over the lazy dog";
    const std::vector<RichCase> cases = {
        // A run cut in proportion, again and again, down a narrow column.
        {100, 200, 0, {richText(20, words)}},
        // Runs of two sizes and nodes between them; a gap above each line.
        {160, 300, 4, {richText(18, "Hello, "), richNode(30, 20), richText(24, words), richNode(40, 40),
                       richText(12, "small print at the end")}},
        // An exact fit stays on its line; the next node starts a new one.
        {100, 100, 0, {richNode(60, 10), richNode(40, 12), richNode(1, 5), richText(16, "tail")}},
        // Two lines of heights 20 and 30 with a gap of 4 in a height of 100.
        {50, 100, 4, {richNode(50, 20), richNode(10, 30)}},
        // A node wider than a whole line, then text that must not vanish.
        {100, 200, 2, {richText(14, "ab"), richNode(150, 20), richText(14, "after the wide one")}},
        // Accented letters are two bytes, cut by code points.
        {90, 200, 0, {richText(22, "\xc3\xa9t\xc3\xa9 \xc3\xa0 la plage, d\xc3\xa9j\xc3\xa0 vu")}},
        // Nothing fits at all: one code point per line.
        {0, 100, 0, {richText(16, "abc")}},
        // No room after a node of width 0 on the first line; a negative
        // width; a room narrower than any letter.
        {0, 400, 0, {richNode(0, 10), richText(16, "no room")}},
        {-4, 400, 2, {richText(16, "negative"), richNode(5, 5)}},
        {3, 400, 0, {richText(16, "narrower than a letter")}},
        // Zero-width spaces in no room: a rest of width 0 fits whole.
        {0, 200, 0, {richText(16, "a\xe2\x80\x8b\xe2\x80\x8b"), richText(16, "\xe2\x80\x8b" "b\xe2\x80\x8b")}},
        // A line just wide enough for its widest letter.
        {15, 400, 0, {richText(16, "mmwwmm")}},
    };

    corvid::test::TempDir dir;
    std::string file;
    for (const RichCase& c : cases) {
        char head[96];
        std::snprintf(head, sizeof head, "case %g %g %g\n", double(c.width), double(c.height), double(c.vspace));
        file += head;
        for (const RichRun& r : c.runs) {
            if (r.text)
                file += "text " + std::to_string(r.size) + " " + richHex(r.bytes) + "\n";
            else
                file += "node " + std::to_string(r.w) + " " + std::to_string(r.h) + "\n";
        }
        file += "end\n";
    }
    corvid::test::writeFile(dir.file("cases.txt"), file);
    ASSERT_EQ(corvid::test::run("/usr/bin/python3 " + corvid::test::fixture("ui/rich_text_model.py") + " " +
                                richFont() + " " + dir.file("cases.txt") + " > " + dir.file("model.txt")),
              0);
    std::istringstream model(corvid::test::readFile(dir.file("model.txt")));

    for (size_t i = 0; i < cases.size(); ++i) {
        const RichCase& c = cases[i];
        std::vector<std::string> want;
        for (std::string line; std::getline(model, line) && line != "end";)
            want.push_back(line);

        RichText* rich = RichText::create();
        rich->ignoreContentAdaptWithSize(false);
        rich->setContentSize(Size(c.width, c.height));
        rich->setVerticalSpace(c.vspace);
        std::vector<Node*> nodes;
        for (const RichRun& r : c.runs) {
            if (r.text) {
                rich->pushBackElement(RichElementText::create(0, Color3B::WHITE, 255, r.bytes, richFont(), float(r.size)));
                nodes.push_back(nullptr);
            } else {
                nodes.push_back(richBox(r.w, r.h));
                rich->pushBackElement(RichElementCustomNode::create(0, Color3B::WHITE, 255, nodes.back()));
            }
        }
        rich->formatText();
        EXPECT_FALSE(rich->isFormatTextDirty());
        const std::vector<std::string> placed = richPlaced(rich, nodes);
        size_t same = 0;
        while (same < placed.size() && same < want.size() && placed[same] == want[same])
            ++same;
        EXPECT_EQ(placed, want) << "case " << i << ", first difference at renderer " << same << ": "
                                << (same < placed.size() ? placed[same] : "none") << " / "
                                << (same < want.size() ? want[same] : "none");
        EXPECT_EQ(richWH(rich->getContentSize()), richWH(Size(c.width, c.height)));
        EXPECT_EQ(rich->getElementRenderersContainer()->getPosition(), Vec2(c.width / 2, c.height / 2));
    }
    std::string extra;
    EXPECT_FALSE(std::getline(model, extra)) << "the model has more cases";
}

TEST_F(RichTextTest, OneLineModeSumsWidthsAndColoursEveryRenderer)
{
    RichText* rich = RichText::create();
    stage.scene->addChild(rich);
    const Color3B red(255, 0, 0);
    std::vector<Node*> nodes = {richBox(10, 5), richBox(20, 9), richBox(30, 7)};
    for (Node* node : nodes)
        rich->pushBackElement(RichElementCustomNode::create(1, red, 100, node));
    stage.frame(); // the draw formats
    EXPECT_FALSE(rich->isFormatTextDirty());
    EXPECT_EQ(richWH(rich->getContentSize()), richWH(Size(60, 9)));
    EXPECT_EQ(richWH(rich->getVirtualRendererSize()), richWH(Size(60, 9)));
    EXPECT_EQ(nodes[2]->getPosition(), Vec2(30, 0));
    EXPECT_EQ(nodes[2]->getAnchorPoint(), Vec2::ZERO);
    EXPECT_EQ(nodes[1]->getColor(), red);
    EXPECT_EQ(nodes[1]->getOpacity(), 100);

    // Wrapping: custom nodes and images keep their own colour, text takes
    // the element's.
    RichText* wrap = RichText::create();
    wrap->ignoreContentAdaptWithSize(false);
    wrap->setContentSize(Size(200, 50));
    Node* plain = richBox(10, 10);
    wrap->pushBackElement(RichElementCustomNode::create(1, red, 100, plain));
    wrap->pushBackElement(RichElementImage::create(2, red, 100, input("cross.png")));
    wrap->pushBackElement(RichElementText::create(3, red, 100, "hi", richFont(), 12));
    wrap->formatText();
    const auto& children = wrap->getElementRenderersContainer()->getChildren();
    ASSERT_EQ(children.size(), 3);
    EXPECT_EQ(plain->getColor(), Color3B::WHITE);
    auto* sprite = dynamic_cast<Sprite*>(children.at(1));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getColor(), Color3B::WHITE);
    EXPECT_EQ(sprite->getPosition(), Vec2(10, 50 - 20));
    EXPECT_EQ(children.at(2)->getColor(), red);
    EXPECT_EQ(children.at(2)->getOpacity(), 100);

    // A clone is a plain widget.
    Widget* copy = rich->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDescription(), "Widget");
    EXPECT_EQ(rich->getDescription(), "RichText");
}

TEST_F(RichTextTest, VerticalSpaceWaitsForTheNextDirtyFormatting)
{
    RichText* rich = RichText::create();
    rich->ignoreContentAdaptWithSize(false);
    rich->setContentSize(Size(100, 100));
    Node* a = richBox(10, 20);
    rich->pushBackElement(RichElementCustomNode::create(0, Color3B::WHITE, 255, a));
    rich->formatText();
    EXPECT_EQ(a->getPositionY(), 80);
    rich->setVerticalSpace(5);
    rich->formatText();
    EXPECT_EQ(a->getPositionY(), 80);
    rich->pushBackElement(RichElementCustomNode::create(0, Color3B::WHITE, 255, richBox(10, 10)));
    rich->formatText();
    EXPECT_EQ(a->getPositionY(), 75);
}

// Guards of the element list, elements that lay out nothing, and text after
// a node wider than a line.
TEST_F(RichTextTest, BadEditsAndEmptyElementsLeaveNoTrace)
{
    class OddElement : public RichElement {
    public:
        OddElement() { _type = Type(7); }
    };
    RichText* rich = RichText::create();
    rich->formatText();
    auto* text = RichElementText::create(0, Color3B::WHITE, 255, "x", richFont(), 12);
    rich->insertElement(nullptr, 0);
    rich->insertElement(text, -1);
    rich->insertElement(text, 1);
    rich->pushBackElement(nullptr);
    rich->removeElement(0);
    rich->removeElement(-1);
    rich->removeElement(nullptr);
    rich->removeElement(text);
    EXPECT_EQ(rich->getElements().size(), 0);
    EXPECT_FALSE(rich->isFormatTextDirty());

    auto* odd = new OddElement();
    odd->autorelease();
    rich->insertElement(text, 0);
    rich->insertElement(RichElementCustomNode::create(0, Color3B::WHITE, 255, nullptr), 1);
    rich->insertElement(odd, 1);
    rich->insertElement(RichElementImage::create(0, Color3B::WHITE, 255, "no/such/image.png"), 3);
    ASSERT_EQ(rich->getElements().size(), 4);
    EXPECT_EQ(rich->getElements().at(1), odd);
    rich->ignoreContentAdaptWithSize(false);
    rich->setContentSize(Size(100, 40));
    rich->formatText();
    const auto& children = rich->getElementRenderersContainer()->getChildren();
    ASSERT_EQ(children.size(), 1);
    EXPECT_EQ(children.at(0)->getPositionX(), 0);
    rich->removeElement(text);
    rich->removeElement(5);
    EXPECT_EQ(rich->getElements().size(), 3);

    // Text at a font size no int holds makes no label, in either mode and
    // with either kind of font.
    for (bool ignore : {true, false}) {
        RichText* sized = RichText::create();
        sized->ignoreContentAdaptWithSize(ignore);
        sized->setContentSize(Size(100, 40));
        for (float size : {NAN, INFINITY, 1e30f, -1e30f}) {
            sized->pushBackElement(RichElementText::create(0, Color3B::WHITE, 255, "x", richFont(), size));
            sized->pushBackElement(RichElementText::create(0, Color3B::WHITE, 255, "x", "Sans", size));
        }
        sized->formatText();
        EXPECT_EQ(sized->getElementRenderersContainer()->getChildrenCount(), 0) << ignore;
    }
}

// A run of which no letter fits takes one code point a line, in order,
// whatever the path: a fresh line of no room, a line already holding a node,
// a negative width, a room narrower than any letter. The labels tried for the
// rest of the run and not placed are gone when the formatting returns: none
// is left in the autorelease pool for the frame's end.
TEST_F(RichTextTest, RunThatCannotFitTakesOneCodePointALine)
{
    std::string letters;
    for (int i = 0; i < 4000; ++i)
        letters += char('a' + i % 26);
    std::string accented;
    for (int i = 0; i < 300; ++i)
        accented += i % 2 ? "\xc3\xa9" : "\xe2\x82\xac"; // two- and three-byte code points
    struct Case {
        const char* what;
        float width;
        std::string text;
        bool nodeFirst;
        size_t codePoints;
    };
    const Case cases[] = {
        {"4000 letters in no room", 0, letters, false, 4000},
        {"multi-byte code points", 0, accented, false, 300},
        {"after a node of width 0", 0, letters.substr(0, 300), true, 300},
        {"negative width", -5, letters.substr(0, 300), false, 300},
        {"room below one letter", 3, letters.substr(0, 300), false, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RichText* rich = RichText::create();
        rich->ignoreContentAdaptWithSize(false);
        rich->setContentSize(Size(c.width, 100));
        Node* box = richBox(0, 10);
        if (c.nodeFirst)
            rich->pushBackElement(RichElementCustomNode::create(0, Color3B::WHITE, 255, box));
        rich->pushBackElement(RichElementText::create(0, Color3B(1, 2, 3), 200, c.text, richFont(), 16));

        AutoreleasePool* pool = PoolManager::getInstance()->getCurrentPool();
        const size_t pooled = pool->size();
        rich->formatText();
        EXPECT_EQ(pool->size(), pooled);

        std::string shown;
        size_t labels = 0;
        float lastY = c.nodeFirst ? box->getPositionY() : 1e9f;
        for (Node* child : rich->getElementRenderersContainer()->getChildren()) {
            auto* label = dynamic_cast<Label*>(child);
            if (!label)
                continue;
            ++labels;
            shown += label->getString();
            ASSERT_EQ(StringUtils::getCharacterCountInUTF8String(label->getString()), 1) << labels;
            ASSERT_EQ(label->getPositionX(), 0);
            ASSERT_LT(label->getPositionY(), lastY) << "label " << labels << " shares a line";
            EXPECT_EQ(label->getColor(), Color3B(1, 2, 3));
            lastY = label->getPositionY();
        }
        EXPECT_EQ(labels, c.codePoints);
        EXPECT_EQ(shown, c.text);
    }
}

// A system-font run wider than the largest text bitmap (3 000 "m" at 16 px
// are some 46 000 px) cannot be measured in one label; it is still laid out
// whole, in lines of labels that each have width, and in no room one code
// point a line.
TEST_F(RichTextTest, SystemFontRunTooWideForOneBitmapIsStillLaidOut)
{
    const std::string ems(3000, 'm');
    Label* whole = Label::createWithSystemFont(ems, "DejaVu Sans", 16);
    ASSERT_NE(whole, nullptr);
    ASSERT_EQ(whole->getContentSize().width, 0) << "the run should be too wide for one bitmap";

    struct Case {
        const char* what;
        float width;
    };
    for (const Case& c : {Case{"width 300", 300}, Case{"no room", 0}}) {
        SCOPED_TRACE(c.what);
        RichText* rich = RichText::create();
        rich->ignoreContentAdaptWithSize(false);
        rich->setContentSize(Size(c.width, 100));
        rich->pushBackElement(RichElementText::create(0, Color3B::WHITE, 255, ems, "DejaVu Sans", 16));
        rich->formatText();

        std::string shown;
        std::map<float, float> lineWidths; // y -> summed width of its labels
        for (Node* child : rich->getElementRenderersContainer()->getChildren()) {
            auto* label = dynamic_cast<Label*>(child);
            ASSERT_NE(label, nullptr);
            ASSERT_GT(label->getContentSize().width, 0) << "label " << label->getString().size() << " letters";
            shown += label->getString();
            lineWidths[label->getPositionY()] += label->getContentSize().width;
        }
        EXPECT_EQ(shown, ems);
        if (c.width > 0) {
            // About 46 000 px in lines of at most 300 px: well over a hundred lines.
            EXPECT_GT(lineWidths.size(), 140u);
            for (const auto& line : lineWidths)
                EXPECT_LE(line.second, c.width + 0.5f) << "line at y " << line.first;
        } else {
            EXPECT_EQ(lineWidths.size(), ems.size());
        }
    }
}

TEST_F(RichTextTest, TextAfterAnOverWideImageGoesOnTheNextLines)
{
    RichText* rich = RichText::create();
    rich->ignoreContentAdaptWithSize(false);
    rich->setContentSize(Size(100, 200));
    rich->pushBackElement(RichElementImage::create(0, Color3B::WHITE, 255, input("bar.png"))); // 200 wide
    rich->pushBackElement(RichElementText::create(0, Color3B::WHITE, 255, "after", richFont(), 14));
    rich->formatText();
    std::string shown;
    float lowest = 1e9f;
    for (Node* child : rich->getElementRenderersContainer()->getChildren()) {
        if (auto* label = dynamic_cast<Label*>(child)) {
            shown += label->getString();
            EXPECT_EQ(label->getPositionX(), 0);
            lowest = std::min(lowest, label->getPositionY());
        }
    }
    EXPECT_EQ(shown, "after");
    EXPECT_LT(lowest, 200 - 20);
}

// Every field has its value from construction on, whatever the memory held.
TEST(RichElementTest, ConstructorsSetEveryField)
{
    alignas(std::max_align_t) unsigned char raw[512];
    static_assert(sizeof(RichElementText) <= sizeof raw && sizeof(RichElementCustomNode) <= sizeof raw);

    std::memset(raw, 0xAB, sizeof raw);
    auto* text = new (raw) RichElementText();
    EXPECT_EQ(text->getType(), RichElement::Type::TEXT);
    EXPECT_EQ(text->getTag(), 0);
    EXPECT_EQ(text->getColor(), Color3B::WHITE);
    EXPECT_EQ(text->getOpacity(), 255);
    EXPECT_EQ(text->getFontSize(), 0.0f);
    text->~RichElementText();

    std::memset(raw, 0xAB, sizeof raw);
    auto* image = new (raw) RichElementImage();
    EXPECT_EQ(image->getType(), RichElement::Type::IMAGE);
    EXPECT_EQ(image->getOpacity(), 255);
    image->~RichElementImage();

    std::memset(raw, 0xAB, sizeof raw);
    auto* custom = new (raw) RichElementCustomNode();
    EXPECT_EQ(custom->getType(), RichElement::Type::CUSTOM);
    EXPECT_EQ(custom->getCustomNode(), nullptr);
    custom->~RichElementCustomNode(); // releases nothing

    auto* made = RichElementText::create(9, Color3B(1, 2, 3), 40, "t", "Sans", 13.5f);
    EXPECT_EQ(made->getTag(), 9);
    EXPECT_EQ(made->getColor(), Color3B(1, 2, 3));
    EXPECT_EQ(made->getOpacity(), 40);
    EXPECT_EQ(made->getFontName(), "Sans");
    EXPECT_EQ(made->getFontSize(), 13.5f);
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
