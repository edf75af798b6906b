// The nine-slice sprite drawn headless on Mesa (points = pixels) and read
// back. The expected frames come from ImageMagick: the image cut by the cap
// insets with -crop, stretched with -sample and put together with
// -composite (tests/fixtures/ui/nine_slice.py). Textures sample nearest, as
// -sample does.

#include "renderer/RendererTestSupport.h"
#include "support/TestSupport.h"

#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "ui/Scale9Sprite.h"

#include <cmath>
#include <sstream>

using cc::Rect;
using cc::Size;
using cc::Vec2;
using cc::ui::Scale9Sprite;

namespace {

constexpr int kNineW = 256;
constexpr int kNineH = 128;

std::string nineScript() { return corvid::test::fixture("ui/nine_slice.py"); }

class Scale9SpriteRenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        inputs = new corvid::test::TempDir();
        ASSERT_EQ(corvid::test::run("python3 " + nineScript() + " images " + inputs->path()), 0);
    }
    static void TearDownTestSuite()
    {
        delete inputs;
        inputs = nullptr;
    }

    void SetUp() override
    {
        ctx = std::make_unique<corvid::test::GLTestContext>(kNineW, kNineH);
        ASSERT_TRUE(ctx->ok());
        cc::GLExtensions::reload();
        corvid::test::gatherGPUInfo(false);
        cc::GL::invalidateStateCache();
        cc::Director* director = cc::Director::getInstance();
        director->setWinSize(Size(kNineW, kNineH));
        director->setProjection(cc::Director::Projection::_2D);
        glViewport(0, 0, kNineW, kNineH);
        renderer = director->getRenderer();
        renderer->initGLView();
    }
    void TearDown() override
    {
        cc::SpriteFrameCache::destroyInstance();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        cc::GLProgramStateCache::destroyInstance();
        cc::GLProgramCache::destroyInstance();
        cc::Director::destroyInstance();
        cc::GL::invalidateStateCache();
        cc::GLExtensions::reset();
        ctx.reset();
    }

    static std::string input(const std::string& name) { return inputs->file(name); }

    // The node centred in the window, drawn over black; RGBA top row first.
    std::string draw(cc::Node* node)
    {
        node->setPosition(kNineW / 2.0f, kNineH / 2.0f);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        node->visit(renderer, cc::Mat4::IDENTITY, cc::VISIT_TRANSFORM_DIRTY);
        renderer->render();
        const std::vector<uint8_t> px = ctx->readPixels();
        std::string top(px.size(), '\0');
        const size_t row = size_t(kNineW) * 4;
        for (int y = 0; y < kNineH; ++y)
            std::memcpy(&top[size_t(y) * row], &px[size_t(kNineH - 1 - y) * row], row);
        return top;
    }

    // ImageMagick's composition of `image` cut by `insets` at `size`.
    std::string expected(const std::string& image, const Rect& insets, Size size, bool flipX, bool flipY)
    {
        corvid::test::TempDir out;
        std::ostringstream cmd;
        cmd << "python3 " << nineScript() << " compose " << out.file("e.rgba") << ' ' << image << ' '
            << insets.origin.x << ' ' << insets.origin.y << ' ' << insets.size.width << ' ' << insets.size.height
            << ' ' << size.width << ' ' << size.height << ' ' << flipX << ' ' << flipY << ' ' << kNineW << ' '
            << kNineH;
        EXPECT_EQ(corvid::test::run(cmd.str()), 0) << cmd.str();
        return corvid::test::readFile(out.file("e.rgba"));
    }

    // Pixel-for-pixel comparison naming the first differing pixel.
    static ::testing::AssertionResult sameFrame(const std::string& got, const std::string& want)
    {
        if (got.size() != want.size())
            return ::testing::AssertionFailure() << "sizes " << got.size() << " and " << want.size();
        for (size_t i = 0; i < got.size(); i += 4) {
            if (std::memcmp(&got[i], &want[i], 4) != 0) {
                const size_t p = i / 4;
                char buf[96];
                std::snprintf(buf, sizeof buf, "(%zu, %zu) from the top: got %02x%02x%02x%02x, want %02x%02x%02x%02x",
                              p % kNineW, p / kNineW, uint8_t(got[i]), uint8_t(got[i + 1]), uint8_t(got[i + 2]),
                              uint8_t(got[i + 3]), uint8_t(want[i]), uint8_t(want[i + 1]), uint8_t(want[i + 2]),
                              uint8_t(want[i + 3]));
                return ::testing::AssertionFailure() << buf;
            }
        }
        return ::testing::AssertionSuccess();
    }

    static void nearest(Scale9Sprite* node)
    {
        ASSERT_NE(node->getSprite(), nullptr);
        node->getSprite()->getTexture()->setAliasTexParameters();
    }

    static corvid::test::TempDir* inputs;
    std::unique_ptr<corvid::test::GLTestContext> ctx;
    cc::Renderer* renderer = nullptr;
};

corvid::test::TempDir* Scale9SpriteRenderTest::inputs = nullptr;

struct NineCase {
    float w, h;
    bool flipX, flipY;
};
// Sizes with every band edge on a whole pixel: the original size, larger,
// exactly the caps (the centre collapses), and below the caps (the centre
// and edges mirror, the corners overlap).
const NineCase kNineCases[] = {
    {90, 60, false, false}, {200, 100, false, false}, {120, 50, true, false}, {200, 100, true, true},
    {60, 40, false, false}, {40, 30, false, false},   {40, 30, true, true},   {20, 10, false, true},
};

TEST_F(Scale9SpriteRenderTest, NineRegionsMatchTheComposition)
{
    for (const Rect& insets : {Rect::ZERO, Rect(30, 20, 30, 20), Rect(20, 15, 45, 25)}) {
        for (const NineCase& c : kNineCases) {
            SCOPED_TRACE(::testing::Message() << "insets " << insets.origin.x << "," << insets.origin.y << " size "
                                              << c.w << "x" << c.h << " flip " << c.flipX << c.flipY);
            Scale9Sprite* node = Scale9Sprite::create(insets, input("nine.png"));
            ASSERT_NE(node, nullptr);
            nearest(node);
            node->setPreferredSize(Size(c.w, c.h));
            node->setFlippedX(c.flipX);
            node->setFlippedY(c.flipY);
            // The default thirds when no insets are given.
            const Rect used = insets.equals(Rect::ZERO) ? Rect(30, 20, 30, 20) : insets;
            EXPECT_TRUE(sameFrame(draw(node), expected(input("nine.png"), used, Size(c.w, c.h), c.flipX, c.flipY)));
        }
    }
}

// The same picture, trimmed of its transparent border and stored in a sheet,
// slices as the untrimmed file does. The uneven borders tell the top from the
// bottom and the left from the right: the frame's trim offset counts y up,
// the texture rectangle y down.
struct S9TrimCase {
    const char* frame;
    bool rotated;
    const char* image;
    Rect insets; // the nine regions' own edges in the untrimmed image
};
const S9TrimCase kS9TrimCases[] = {
    {"nine.png", true, "padded.png", Rect(34, 25, 30, 20)},
    {"uneven_rotated.png", true, "uneven.png", Rect(37, 28, 30, 20)},
    {"uneven_upright.png", false, "uneven.png", Rect(37, 28, 30, 20)},
};

TEST_F(Scale9SpriteRenderTest, TrimmedFramesDrawAsTheUntrimmedImage)
{
    cc::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(input("sheet.plist"));
    for (const S9TrimCase& t : kS9TrimCases) {
        cc::SpriteFrame* frame = cc::SpriteFrameCache::getInstance()->getSpriteFrameByName(t.frame);
        ASSERT_NE(frame, nullptr) << t.frame;
        ASSERT_EQ(frame->isRotated(), t.rotated) << t.frame;
        frame->getTexture()->setAliasTexParameters();
        for (const NineCase& c : kNineCases) {
            const Size size(c.w + 10, c.h + 10);
            SCOPED_TRACE(::testing::Message() << t.frame << " " << size.width << "x" << size.height << " flip "
                                              << c.flipX << c.flipY);
            Scale9Sprite* fromSheet = Scale9Sprite::createWithSpriteFrameName(t.frame, t.insets);
            ASSERT_NE(fromSheet, nullptr);
            EXPECT_EQ(fromSheet->getOriginalSize().width, 100);
            EXPECT_EQ(fromSheet->getOriginalSize().height, 70);
            fromSheet->setPreferredSize(size);
            fromSheet->setFlippedX(c.flipX);
            fromSheet->setFlippedY(c.flipY);
            const std::string want = expected(input(t.image), t.insets, size, c.flipX, c.flipY);
            EXPECT_TRUE(sameFrame(draw(fromSheet), want));

            Scale9Sprite* fromFile = Scale9Sprite::create(t.insets, input(t.image));
            nearest(fromFile);
            fromFile->setPreferredSize(size);
            fromFile->setFlippedX(c.flipX);
            fromFile->setFlippedY(c.flipY);
            EXPECT_TRUE(sameFrame(draw(fromFile), want));
        }
    }
}

// Cap insets whose centre has no width (or height) leave nothing to stretch
// along that axis: it scales by 0, the far column (row) meets the near one,
// and no slice gets a NaN position.
TEST_F(Scale9SpriteRenderTest, ZeroCentreSideScalesThatAxisByZero)
{
    for (const Rect& insets : {Rect(30, 20, 0, 20), Rect(30, 20, 30, 0), Rect(90, 60, 0, 0)}) {
        SCOPED_TRACE(::testing::Message() << insets.size.width << "x" << insets.size.height);
        Scale9Sprite* node = Scale9Sprite::create(insets, input("nine.png"));
        nearest(node);
        node->setPreferredSize(Size(120, 80));
        const std::string got = draw(node);
        for (cc::Node* slice : node->getSlices()) {
            EXPECT_TRUE(std::isfinite(slice->getPositionX()) && std::isfinite(slice->getPositionY()));
            EXPECT_TRUE(std::isfinite(slice->getScaleX()) && std::isfinite(slice->getScaleY()));
        }
        EXPECT_TRUE(sameFrame(got, expected(input("nine.png"), insets, Size(120, 80), false, false)));
    }
}

// Default thirds for zero cap insets, and the layout of a stretched node:
// corners at their size, the right column and top row pushed out, the
// centre scaled by what is left over.
// Cap insets inside the transparent border of a trimmed frame: the pieces
// that lie wholly in the border are not made, and the rest still draw where
// the untrimmed image has them.
TEST_F(Scale9SpriteRenderTest, PiecesOutsideTheTrimmedAreaAreNotMade)
{
    cc::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(input("sheet.plist"));
    cc::SpriteFrame* frame = cc::SpriteFrameCache::getInstance()->getSpriteFrameByName("nine.png");
    ASSERT_NE(frame, nullptr);
    frame->getTexture()->setAliasTexParameters();
    const Rect insets(3, 4, 87, 56); // left column and top row in the border
    for (const Size& size : {Size(100, 70), Size(200, 100)}) {
        SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height);
        Scale9Sprite* node = Scale9Sprite::createWithSpriteFrame(frame, insets);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getSlices().size(), 4);
        node->setPreferredSize(size);
        EXPECT_TRUE(sameFrame(draw(node), expected(input("padded.png"), insets, size, false, false)));
    }
}

TEST_F(Scale9SpriteRenderTest, ZeroCapInsetsSliceIntoThirdsAndStretch)
{
    Scale9Sprite* node = Scale9Sprite::create(input("nine.png"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getSlices().size(), 9);
    EXPECT_TRUE(node->getCapInsets().equals(Rect::ZERO));
    EXPECT_TRUE(node->getContentSize().equals(Size(90, 60)));
    node->setCapInsets(Rect::ZERO);
    EXPECT_EQ(node->getInsetRight(), 90);
    EXPECT_EQ(node->getInsetBottom(), 60);

    node->setPreferredSize(Size(200, 100));
    node->prepareSlicesForVisit();
    float maxLeft = 0, maxBottom = 0;
    for (cc::Node* slice : node->getSlices()) {
        const Rect box = slice->getBoundingBox();
        EXPECT_TRUE(box.size.width == 30 || box.size.width == 140) << box.size.width;
        EXPECT_TRUE(box.size.height == 20 || box.size.height == 60) << box.size.height;
        maxLeft = std::max(maxLeft, box.origin.x);
        maxBottom = std::max(maxBottom, box.origin.y);
    }
    EXPECT_EQ(maxLeft, 170);
    EXPECT_EQ(maxBottom, 80);
}

// Cap insets and the four insets describe the same cut; changing either
// keeps the node's size.
TEST_F(Scale9SpriteRenderTest, InsetsFollowCapInsets)
{
    Scale9Sprite* node = Scale9Sprite::create(input("nine.png"));
    node->setPreferredSize(Size(150, 80));
    node->setCapInsets(Rect(30, 20, 25, 15));
    EXPECT_EQ(node->getInsetLeft(), 30);
    EXPECT_EQ(node->getInsetTop(), 20);
    EXPECT_EQ(node->getInsetRight(), 35);
    EXPECT_EQ(node->getInsetBottom(), 25);
    EXPECT_TRUE(node->getContentSize().equals(Size(150, 80)));
    EXPECT_TRUE(node->getPreferredSize().equals(Size(90, 60)));

    node->setInsetLeft(10);
    EXPECT_TRUE(node->getCapInsets().equals(Rect(10, 20, 45, 15)));
    node->setInsetBottom(5);
    EXPECT_TRUE(node->getCapInsets().equals(Rect(10, 20, 45, 35)));
    EXPECT_TRUE(node->getContentSize().equals(Size(150, 80)));
}

// Flipping turns the sign of the node's own scale only; callers see the
// scale they set.
TEST_F(Scale9SpriteRenderTest, FlippingKeepsTheReportedScale)
{
    Scale9Sprite* node = Scale9Sprite::create(input("nine.png"));
    node->setScaleX(2);
    node->setFlippedX(true);
    EXPECT_EQ(node->getScaleX(), 2);
    EXPECT_EQ(node->cc::Node::getScaleX(), -2);
    node->setScale(3);
    EXPECT_EQ(node->getScale(), 3);
    EXPECT_EQ(node->cc::Node::getScaleX(), -3);
    EXPECT_EQ(node->cc::Node::getScaleY(), 3);
    node->setFlippedY(true);
    EXPECT_EQ(node->getScaleY(), 3);
    EXPECT_EQ(node->cc::Node::getScaleY(), -3);
    node->setFlippedX(false);
    EXPECT_EQ(node->cc::Node::getScaleX(), 3);
}

// With nine-slicing off the source is drawn once at its natural size, placed
// by its anchor in the content box; back on, the slices come back at the
// original size.
TEST_F(Scale9SpriteRenderTest, SlicingOffDrawsTheSourceUnscaled)
{
    Scale9Sprite* node = Scale9Sprite::create(input("nine.png"));
    nearest(node);
    node->setPreferredSize(Size(200, 100));
    node->setScale9Enabled(false);
    EXPECT_TRUE(node->getSlices().empty());
    const std::string natural = expected(input("nine.png"), Rect(30, 20, 30, 20), Size(90, 60), false, false);
    EXPECT_TRUE(sameFrame(draw(node), natural));

    node->setScale9Enabled(true);
    EXPECT_EQ(node->getSlices().size(), 9);
    EXPECT_TRUE(node->getContentSize().equals(Size(90, 60)));
    EXPECT_TRUE(sameFrame(draw(node), natural));
}

// Opacity and colour reach the slices whatever the cascade flags; a new
// image keeps the node's opacity and colour.
TEST_F(Scale9SpriteRenderTest, OpacityAndColourReachTheSlices)
{
    Scale9Sprite* node = Scale9Sprite::create(input("nine.png"));
    node->setOpacity(128);
    node->setColor(cc::Color3B(255, 0, 0));
    node->setCapInsets(Rect(10, 10, 20, 20)); // a second image set-up: new slices
    ASSERT_EQ(node->getSlices().size(), 9);
    for (cc::Node* slice : node->getSlices()) {
        EXPECT_EQ(slice->getDisplayedOpacity(), 128);
        EXPECT_EQ(slice->getDisplayedColor().g, 0);
    }
    EXPECT_EQ(node->getSprite()->getDisplayedOpacity(), 128);
}

// Entering and exiting reach the slices; slices thrown away by a new image
// set-up while running exit first.
TEST_F(Scale9SpriteRenderTest, LifeCycleReachesTheSlices)
{
    Scale9Sprite* node = Scale9Sprite::create(input("nine.png"));
    node->onEnter();
    ASSERT_EQ(node->getSlices().size(), 9);
    for (cc::Node* slice : node->getSlices())
        EXPECT_TRUE(slice->isRunning());
    cc::Node* old = node->getSlices().at(0);
    old->retain();
    node->setCapInsets(Rect(10, 10, 20, 20));
    EXPECT_FALSE(old->isRunning());
    old->release();
    node->onExit();
}

TEST_F(Scale9SpriteRenderTest, MissingFileGivesAnEmptyNode)
{
    corvid::test::LogCapture log;
    Scale9Sprite* node = Scale9Sprite::create(input("absent.png"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getSprite(), nullptr);
    EXPECT_TRUE(node->getSlices().empty());
    EXPECT_EQ(node->getContentSize().width, 0);
    node->setPreferredSize(Size(40, 40));
    const std::string got = draw(node);
    std::string black;
    for (int i = 0; i < kNineW * kNineH; ++i)
        black += std::string("\0\0\0\xff", 4);
    EXPECT_TRUE(sameFrame(got, black));
    EXPECT_EQ(Scale9Sprite::createWithSpriteFrameName("no such frame"), nullptr);
    EXPECT_TRUE(log.contains("Could not allocate Scale9Sprite()"));
}

} // namespace
