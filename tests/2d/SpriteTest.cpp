// Sprites on Mesa: whole textures and texture rects land on exactly the
// expected pixels; sheet frames stored rotated and trimmed, flipped either
// way, draw as their tiles; quad corners and texture coordinates; colour and
// opacity into the vertices with the blend function from the texture's alpha
// kind; the shared white texture; culling; and the frame helpers.
#include "2d/SpriteTestSupport.h"

#include "2d/Animation.h"
#include "2d/AnimationCache.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"

using namespace cc;
using corvid::test::near;
using corvid::test::rgba;
using corvid::test::Tile;

namespace {

// Checks sprites from two sides: what reaches the 64 x 64 surface, and what a sprite reports
// through its quad, blend function, texture rect and frames. A pixel test builds or loads a
// texture, sets up a sprite and calls frame(), which clears, visits, renders and reads the surface
// back. The helpers px(), drawnPixels() and drawsTile() look only at that last read-back, so a
// change to the sprite needs a new frame() before they see it. Quad tests skip rendering and go
// through expectCorner(). Objects given to keep() stay alive until TearDown, which releases them
// before the GL context goes.
class SpriteTest : public corvid::test::SpriteRenderTest {
protected:
    // A w x h opaque texture whose every pixel has its own colour: red grows
    // to the right, green downwards (rows top first).
    Texture2D* gradient(int w, int h)
    {
        // The channel values must fit a byte: red reaches 245 at x = 9 and green 230 at y = 6, so
        // a texture wider than 10 or higher than 7 would wrap and repeat colours.
        std::vector<uint8_t> bytes;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                bytes.insert(bytes.end(), {uint8_t(20 + 25 * x), uint8_t(20 + 35 * y), 200, 255});
        return texture(w, h, bytes);
    }
    // Repeats the formula of gradient(), so the two must change together. The row counts from the
    // top, while px() counts from the bottom, and callers have to turn one into the other.
    static uint32_t gradientAt(int x, int yFromTop) { return rgba(uint8_t(20 + 25 * x), uint8_t(20 + 35 * yFromTop), 200); }
};

// Compares one quad corner with its expected position and texture coordinates; z and colour are
// left out. The trace puts the corner's name into a failure message, which otherwise would point
// only at this helper and not at the call.
void expectCorner(const V3F_C4B_T2F& v, float x, float y, float u, float t, const char* which)
{
    SCOPED_TRACE(which);
    EXPECT_FLOAT_EQ(v.vertices.x, x);
    EXPECT_FLOAT_EQ(v.vertices.y, y);
    EXPECT_FLOAT_EQ(v.texCoords.u, u);
    EXPECT_FLOAT_EQ(v.texCoords.v, t);
}

} // namespace

// ---- pixels ----

TEST_F(SpriteTest, WholeTextureLandsOnExactPixels)
{
    Texture2D* tex = gradient(8, 6);
    Sprite* sprite = keep(Sprite::createWithTexture(tex));
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getContentSize().equals(Size(8, 6)));
    // Anchor in the middle: the centre goes to (32, 32).
    sprite->setPosition(32, 32);
    frame(sprite);
    // With its centre at (32, 32) the 8 x 6 sprite covers x 28 to 35 and y 29 to 34. Texture row 0
    // is the top one, so it lands on screen row 29 + 5 = 34.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_TRUE(near(px(28 + x, 29 + (5 - y)), gradientAt(x, y), 1)) << x << "," << y;
    // The loop above looks only inside the sprite's box; a total of exactly 8 x 6 = 48 shows that
    // nothing was drawn outside it.
    EXPECT_EQ(drawnPixels(), 48);
    EXPECT_EQ(renderer->getDrawnBatches(), 1);

    // Scaled by 2 about the anchor: each texel covers 2 x 2 pixels.
    sprite->setScale(2.0f);
    frame(sprite);
    // 16 x 12 pixels now, x 24 to 39 and y 26 to 37. The two checks below take the outermost
    // pixels of opposite corners: top left (24, 37) shows texel (0, 0), bottom right (39, 26)
    // shows texel (7, 5).
    EXPECT_EQ(drawnPixels(), 192);
    EXPECT_TRUE(near(px(24, 37), gradientAt(0, 0), 1));
    EXPECT_TRUE(near(px(39, 26), gradientAt(7, 5), 1));
}

TEST_F(SpriteTest, TextureRectFromFileDrawsThatRegion)
{
    // Tile a sits at (1, 1) in sheet0.png.
    Sprite* sprite = keep(Sprite::create(corvid::test::fixture("sprites/sheet0.png"), Rect(1, 1, 6, 10)));
    ASSERT_NE(sprite, nullptr);
    // With the anchor at the corner, the position is the bottom-left pixel of the tile, which is
    // what drawsTile() takes as its origin.
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setPosition(5, 7);
    frame(sprite);
    EXPECT_TRUE(drawsTile(corvid::test::tile('a'), 5, 7));

    // The same texture by file through setTexture covers it whole.
    sprite->setTexture(corvid::test::fixture("sprites/sheet0.png"));
    // The 6 x 10 rect given at creation must not survive: setting a texture by file name resets
    // both the rect and the content size to the full 56 x 14.
    EXPECT_TRUE(sprite->getTextureRect().equals(Rect(0, 0, 56, 14)));
    EXPECT_TRUE(sprite->getContentSize().equals(Size(56, 14)));

    // A file that can't be loaded gives no sprite at all, unlike create() without arguments, which
    // falls back to the white texture.
    EXPECT_EQ(Sprite::create(corvid::test::fixture("sprites/no_such.png")), nullptr);
    EXPECT_EQ(Sprite::create(""), nullptr);
}

TEST_F(SpriteTest, SheetFramesDrawTheirTilesRotatedTrimmedAndFlipped)
{
    // sheet2 stores b and d turned; c and d are trimmed.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(corvid::test::fixture("sprites/sheet2.plist"));
    // The same sprite goes through the four combinations in this order, so the step from the
    // second to the third also shows that a horizontal flip can be undone.
    const struct {
        bool x, y;
    } flips[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (char name : {'a', 'b', 'c', 'd'}) {
        const Tile t = corvid::test::tile(name);
        Sprite* sprite = Sprite::createWithSpriteFrameName(std::string(1, name) + ".png");
        ASSERT_NE(sprite, nullptr) << name;
        // The content size is that of the untrimmed, upright tile, even where the sheet holds a
        // smaller or turned image. For b that is 10 x 6, not 6 x 10.
        EXPECT_TRUE(sprite->getContentSize().equals(Size(float(t.width), float(t.height))));
        sprite->setAnchorPoint(Vec2::ZERO);
        sprite->setPosition(20, 30);
        for (const auto& f : flips) {
            SCOPED_TRACE(testing::Message() << name << " flipX " << f.x << " flipY " << f.y);
            sprite->setFlippedX(f.x);
            sprite->setFlippedY(f.y);
            frame(sprite);
            // drawsTile() expects background where the tile's alpha is zero, so transparent
            // margins cut off by trimming are checked as well. A flipped tile must stay in the
            // same box, which catches a trim offset that isn't mirrored along with the image.
            EXPECT_TRUE(drawsTile(t, 20, 30, f.x, f.y));
        }
    }
}

// ---- geometry ----

TEST_F(SpriteTest, TrimmedFrameOffsetsTheQuadAndFlippingNegatesTheOffset)
{
    Texture2D* tex = solid(64, 64, Color4B(255, 255, 255, 255));
    // A 10 x 20 image trimmed from 16 x 20, its centre 3 to the right.
    SpriteFrame* f = SpriteFrame::createWithTexture(tex, Rect(8, 4, 10, 20), false, Vec2(3, 0), Size(16, 20));
    Sprite* sprite = keep(Sprite::createWithSpriteFrame(f));
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getContentSize().equals(Size(16, 20)));
    // The trimmed image is centred in the original size and then moved by the frame's offset: x =
    // 3 + (16 - 10) / 2 = 6, y = 0 + (20 - 20) / 2 = 0.
    EXPECT_TRUE(sprite->getOffsetPosition().equals(Vec2(6, 0)));
    // Edges of the rect as fractions of the 64-pixel texture: x runs from 8 to 8 + 10 = 18, y from
    // 4 to 4 + 20 = 24. Since texture rows start at the top, the lower corners of the quad take
    // the larger value b.
    const float l = 8 / 64.0f, r = 18 / 64.0f, t = 4 / 64.0f, b = 24 / 64.0f;
    expectCorner(sprite->getQuad().bl, 6, 0, l, b, "bl");
    expectCorner(sprite->getQuad().br, 16, 0, r, b, "br");
    expectCorner(sprite->getQuad().tl, 6, 20, l, t, "tl");
    expectCorner(sprite->getQuad().tr, 16, 20, r, t, "tr");

    sprite->setFlippedX(true);
    // -3 enters the offset position; left and right swap.
    EXPECT_TRUE(sprite->getOffsetPosition().equals(Vec2(0, 0)));
    // The offset is now -3 + (16 - 10) / 2 = 0, so the quad spans x 0 to 10 instead of 6 to 16.
    // Only u changes sides; v stays as it was.
    expectCorner(sprite->getQuad().bl, 0, 0, r, b, "flipped bl");
    expectCorner(sprite->getQuad().tr, 10, 20, l, t, "flipped tr");

    sprite->setFlippedY(true);
    expectCorner(sprite->getQuad().bl, 0, 0, r, t, "flipped both bl");
}

// A rotated frame's rect gives the upright size, 10 x 20, while the texture holds the image lying
// on its side, 20 wide and 10 high. So moving up the sprite runs along u, and moving right runs
// along v.
TEST_F(SpriteTest, RotatedFrameTextureCoordinates)
{
    Texture2D* tex = solid(64, 64, Color4B(255, 255, 255, 255));
    Sprite* sprite = keep(Sprite::createWithTexture(tex, Rect(0, 0, 10, 20), true));
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isTextureRectRotated());
    // Width and height trade places here: the right edge comes from the rect's height, 20, and the
    // bottom edge from its width, 10.
    const float l = 0, r = 20 / 64.0f, t = 0, b = 10 / 64.0f;
    expectCorner(sprite->getQuad().bl, 0, 0, l, t, "bl");
    expectCorner(sprite->getQuad().br, 10, 0, l, b, "br");
    expectCorner(sprite->getQuad().tl, 0, 20, r, t, "tl");
    expectCorner(sprite->getQuad().tr, 10, 20, r, b, "tr");

    // Flipping a rotated frame horizontally swaps top and bottom; vertically,
    // left and right.
    sprite->setFlippedX(true);
    expectCorner(sprite->getQuad().bl, 0, 0, l, b, "flipX bl");
    expectCorner(sprite->getQuad().tr, 10, 20, r, t, "flipX tr");
    // The horizontal flip is taken back first, so that the next two corners show the vertical flip
    // alone.
    sprite->setFlippedX(false);
    sprite->setFlippedY(true);
    expectCorner(sprite->getQuad().bl, 0, 0, r, t, "flipY bl");
    expectCorner(sprite->getQuad().tr, 10, 20, l, b, "flipY tr");
}

TEST_F(SpriteTest, ContentScaleConvertsRectsToPixelsForTextureCoordinates)
{
    // The scale has to be set before the sprite is created, because the content size in points is
    // worked out from it. TearDown puts it back to 1 for the tests that follow.
    corvid::test::ContentScale::set(2.0f);
    Texture2D* tex = solid(64, 32, Color4B(255, 255, 255, 255));
    // 32 x 16 points.
    Sprite* sprite = keep(Sprite::createWithTexture(tex));
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getContentSize().equals(Size(32, 16)));
    sprite->setTextureRect(Rect(4, 2, 8, 4));
    // The rect (4, 2, 8, 4) in points is (8, 4, 16, 8) in pixels, so u runs from 8 / 64 to 24 / 64
    // and v from 4 / 32 to 12 / 32. The vertex positions stay in points, 8 x 4.
    expectCorner(sprite->getQuad().tr, 8, 4, 24 / 64.0f, 4 / 32.0f, "tr");
    expectCorner(sprite->getQuad().bl, 0, 0, 8 / 64.0f, 12 / 32.0f, "bl");
}

// ---- colour and blending ----

TEST_F(SpriteTest, ColourAndOpacityFollowTheTexturesAlphaKind)
{
    // Straight alpha (raw data): SRC_ALPHA blending, colour not multiplied.
    Sprite* straight = keep(Sprite::createWithTexture(solid(4, 4, Color4B(255, 255, 255, 255))));
    ASSERT_NE(straight, nullptr);
    EXPECT_EQ(straight->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_FALSE(straight->isOpacityModifyRGB());
    straight->setColor(Color3B(200, 100, 50));
    straight->setOpacity(128);
    EXPECT_EQ(straight->getQuad().tl.colors, Color4B(200, 100, 50, 128));
    EXPECT_EQ(straight->getQuad().br.colors, Color4B(200, 100, 50, 128));

    // A PNG with alpha loads premultiplied: ONE blending, colour x opacity / 255.
    Texture2D* png = load("sprites/sheet0.png");
    // The expectations below hold only for a premultiplied texture, so the test stops here if the
    // loader delivers another kind.
    ASSERT_TRUE(png->hasPremultipliedAlpha());
    Sprite* premultiplied = keep(Sprite::createWithTexture(png, Rect(1, 1, 6, 10)));
    EXPECT_EQ(premultiplied->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_TRUE(premultiplied->isOpacityModifyRGB());
    premultiplied->setColor(Color3B(200, 100, 50));
    premultiplied->setOpacity(128);
    // Each channel is multiplied by 128 / 255 and loses its fraction: 200 gives 100.4, 100 gives
    // 50.2 and 50 gives 25.1. The alpha stays at 128.
    EXPECT_EQ(premultiplied->getQuad().bl.colors, Color4B(100, 50, 25, 128));
    EXPECT_EQ(premultiplied->getQuad().tr.colors, Color4B(100, 50, 25, 128));

    // Both draw half-strength red over black; only the alpha written differs.
    straight->setColor(Color3B(255, 0, 0));
    straight->setAnchorPoint(Vec2::ZERO);
    frame(straight);
    // SRC_ALPHA weights the alpha channel too, so the surface gets 128 x 128 / 255 + 255 x 127 /
    // 255, about 64 + 127 = 191. The red is 255 x 128 / 255 = 128.
    EXPECT_TRUE(near(px(1, 1), rgba(128, 0, 0, 191), 2));

    Sprite* white = keep(Sprite::createWithTexture(solid(4, 4, Color4B(255, 255, 255, 255))));
    // The blend function and the colour multiplication belong together. With ONE blending and an
    // unmultiplied colour, red would arrive at its full 255 instead of 128.
    white->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    white->setOpacityModifyRGB(true);
    white->setColor(Color3B(255, 0, 0));
    white->setOpacity(128);
    EXPECT_EQ(white->getQuad().bl.colors, Color4B(128, 0, 0, 128));
    white->setAnchorPoint(Vec2::ZERO);
    frame(white);
    // ONE blending adds the source alpha unweighted, 128 + 127 = 255, so the surface stays opaque
    // where the straight sprite left 191.
    EXPECT_TRUE(near(px(1, 1), rgba(128, 0, 0, 255), 2));
}

TEST_F(SpriteTest, NullTextureInstallsTheSharedWhiteTexture)
{
    Sprite* a = keep(Sprite::create());
    ASSERT_NE(a, nullptr);
    Texture2D* white = a->getTexture();
    ASSERT_NE(white, nullptr);
    // Looking the texture up by its key shows that it lives in the texture cache, where later
    // sprites can find it, and isn't private to this sprite.
    EXPECT_EQ(Director::getInstance()->getTextureCache()->getTextureForKey("/cc_2x2_white_image"), white);
    EXPECT_EQ(white->getPixelsWide(), 2);
    EXPECT_EQ(white->getPixelsHigh(), 2);
    EXPECT_FALSE(white->hasPremultipliedAlpha());
    EXPECT_EQ(a->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    // The white texture is 2 x 2, yet the sprite has no size of its own until a rect is set, as
    // happens further down.
    EXPECT_TRUE(a->getContentSize().equals(Size::ZERO));

    // A second sprite reuses it; setTexture(null) swaps a texture for it.
    Sprite* b = keep(Sprite::createWithTexture(solid(2, 2, Color4B(0, 255, 0, 255))));
    EXPECT_NE(b->getTexture(), white);
    // The cast picks the texture overload; a bare nullptr would also fit the one that takes a file
    // name.
    b->setTexture(static_cast<Texture2D*>(nullptr));
    EXPECT_EQ(b->getTexture(), white);

    // It draws white where the rect is.
    a->setTextureRect(Rect(0, 0, 2, 2));
    a->setScale(4);
    a->setPosition(10, 10);
    frame(a);
    EXPECT_EQ(px(10, 10), rgba(255, 255, 255));
    // The 2 x 2 rect scaled by 4 gives 8 x 8 = 64 pixels, centred on (10, 10).
    EXPECT_EQ(drawnPixels(), 64);
}

TEST_F(SpriteTest, ProgramStateIsThePositionTextureColourOneWithoutMatrix)
{
    Sprite* sprite = keep(Sprite::create());
    ASSERT_NE(sprite->getGLProgramState(), nullptr);
    // This compares pointers, so the sprite must hold the shared state for that program name, not
    // an equal copy.
    EXPECT_EQ(sprite->getGLProgramState(),
              GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    EXPECT_EQ(sprite->getDescription(),
              "<Sprite | Tag = -1, TextureID = " + std::to_string(sprite->getTexture()->getName()) + ">");
}

// ---- culling ----

TEST_F(SpriteTest, SpritesOffScreenAreCulledUntilTheirTransformChanges)
{
    Sprite* sprite = keep(Sprite::createWithTexture(solid(8, 8, Color4B(255, 0, 0, 255))));
    sprite->setAnchorPoint(Vec2::ZERO);

    // Partly on screen: drawn.
    sprite->setPosition(60, 60);
    frame(sprite);
    EXPECT_TRUE(sprite->isInsideBounds());
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    // Of the 8 x 8 sprite at (60, 60) only the 4 x 4 corner inside the 64 x 64 surface is visible.
    EXPECT_EQ(drawnPixels(), 16);

    // Wholly off screen: no command.
    sprite->setPosition(100, 10);
    frame(sprite);
    EXPECT_FALSE(sprite->isInsideBounds());
    EXPECT_EQ(renderer->getDrawnBatches(), 0);
    EXPECT_EQ(drawnPixels(), 0);

    // A larger window would show it, but without a transform change the
    // last answer stands.
    Director::getInstance()->setWinSize(Size(200, 64));
    // The flags must be 0 here: the default of frame() reports a changed transform, which would
    // run the visibility test again.
    frame(sprite, 0);
    EXPECT_EQ(renderer->getDrawnBatches(), 0);

    // The content-size flag alone does not test again either.
    frame(sprite, VISIT_CONTENT_SIZE_DIRTY);
    EXPECT_EQ(renderer->getDrawnBatches(), 0);

    // A transform change tests again.
    sprite->setPosition(100, 11);
    // Even with flags 0 the test runs again, because setPosition() marks the sprite's own
    // transform as changed.
    frame(sprite, 0);
    EXPECT_TRUE(sprite->isInsideBounds());
    // Only the batch is counted. The GL surface is still 64 pixels wide, so a sprite at x = 100
    // leaves no pixel to look for.
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
}

// ---- frames ----

TEST_F(SpriteTest, FrameHelpersDescribeWhatTheSpriteShows)
{
    Texture2D* tex = solid(32, 32, Color4B(255, 255, 255, 255));
    SpriteFrame* f = SpriteFrame::createWithTexture(tex, Rect(2, 4, 6, 8), true, Vec2(1, -1), Size(10, 12));
    Sprite* sprite = keep(Sprite::createWithSpriteFrame(f));
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isFrameDisplayed(f));
    EXPECT_TRUE(sprite->isTextureRectRotated());

    // Rect, offset and original size are compared in pixels. The content scale is 1 here, so they
    // equal the values the frame was created with.
    SpriteFrame* shown = sprite->getSpriteFrame();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getTexture(), tex);
    EXPECT_TRUE(shown->getRectInPixels().equals(Rect(2, 4, 6, 8)));
    EXPECT_TRUE(shown->isRotated());
    EXPECT_TRUE(shown->getOffsetInPixels().equals(Vec2(1, -1)));
    EXPECT_TRUE(shown->getOriginalSizeInPixels().equals(Size(10, 12)));
    EXPECT_TRUE(sprite->isFrameDisplayed(shown));

    // Differs from the first frame in height, 9 against 8, and is neither rotated nor trimmed, so
    // showing it must also clear the rotation.
    SpriteFrame* other = SpriteFrame::createWithTexture(tex, Rect(2, 4, 6, 9));
    EXPECT_FALSE(sprite->isFrameDisplayed(other));
    sprite->setDisplayFrame(other);
    EXPECT_TRUE(sprite->isFrameDisplayed(other));
    EXPECT_FALSE(sprite->isTextureRectRotated());

    EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);
}

TEST_F(SpriteTest, UnknownFramesAndAnimationFramesAreRefusedWithALogLine)
{
    Texture2D* tex = solid(32, 32, Color4B(255, 255, 255, 255));
    SpriteFrame* f = SpriteFrame::createWithTexture(tex, Rect(0, 0, 4, 4));
    Sprite* sprite = keep(Sprite::createWithSpriteFrame(f));
    // The animation has a single frame, so 0 is its only valid index; 1 and -1 below fall just
    // outside on either side.
    Animation* animation = Animation::createWithSpriteFrames(
        Vector<SpriteFrame*>{SpriteFrame::createWithTexture(tex, Rect(4, 4, 8, 8))}, 0.1f);
    AnimationCache::getInstance()->addAnimation(animation, "blink");

    // Capturing starts after the set-up, so that only the refused calls are counted.
    corvid::test::LogCapture log;
    sprite->setSpriteFrame("nothing.png");
    sprite->setSpriteFrame(static_cast<SpriteFrame*>(nullptr));
    sprite->setDisplayFrameWithAnimationName("nothing", 0);
    sprite->setDisplayFrameWithAnimationName("blink", 1);
    sprite->setDisplayFrameWithAnimationName("blink", -1);
    // Five refused calls, one line each. The count comes before createWithSpriteFrameName() below,
    // so anything that call logs can't disturb it.
    EXPECT_EQ(log.lines().size(), 5u);
    EXPECT_TRUE(log.contains("nothing.png"));
    // A refused call must leave the sprite as it was, still showing its first frame.
    EXPECT_TRUE(sprite->isFrameDisplayed(f));
    EXPECT_EQ(Sprite::createWithSpriteFrameName("nothing.png"), nullptr);

    sprite->setDisplayFrameWithAnimationName("blink", 0);
    EXPECT_TRUE(sprite->getTextureRect().equals(Rect(4, 4, 8, 8)));
}
