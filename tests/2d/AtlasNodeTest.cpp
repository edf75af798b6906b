// The atlas node on Mesa: tile counts, blending and colour from the
// texture's alpha kind, colours written into the quads, and frames drawn
// from a character-map image (tests/fixtures/atlas) read back pixel by pixel.
#include "2d/AtlasNode.h"

#include "renderer/RendererTestSupport.h"
#include "support/TestSupport.h"

#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace cc;
using corvid::test::near;
using corvid::test::rgba;

namespace {

// Renders small atlas nodes and checks their tile arithmetic, the quads they write and the pixels
// that come out. CharMap turns a text into quads through updateAtlasValues, which runs for a new
// text and again when colour or opacity changes. A test then calls frame() to clear, visit and
// render, and px() to read the result. The content scale set here belongs to the director and not
// to a node, so the test that changes it sets it back to 1.
struct ContentScale {
    static void set(float scale) { Director::getInstance()->setContentScaleFactor(scale); }
};

// A character-map label in miniature: one tile per character of the text,
// '0' being the first tile, laid out left to right from the node's origin.
class CharMap : public AtlasNode {
public:
    static CharMap* create(Texture2D* texture, int tile, const std::string& text)
    {
        // The atlas gets one quad per character, so a text set later should be no longer than the
        // first one. The init result decides whether there is a node at all.
        auto* node = createWith<CharMap>([&](CharMap* n) {
            return n->initWithTexture(texture, tile, tile, int(text.size()));
        });
        // The text is set only after a successful init, because updateAtlasValues uses the texture
        // and the atlas without checking them.
        if (node)
            node->setText(text);
        return node;
    }
    void setText(const std::string& text)
    {
        // The text is stored first, since updateAtlasValues reads it. Quads beyond a shorter text
        // keep their old contents, and lowering the number of quads to draw is what hides them:
        // "7300" after eight characters draws four.
        _text = text;
        updateAtlasValues();
        setQuadsToDraw(ssize_t(text.size()));
    }
    // Writes one quad per character, in text order. The tile index is split into column and row by
    // the tiles per row, which must not be 0. With 8 pixel tiles on a 32 x 16 texture there are 4
    // per row, so '5' is column 1, row 1: left 8/32 = 0.25, right 0.5, top 8/16 = 0.5, bottom 1.
    // Characters below '0' would give a negative index.
    void updateAtlasValues() override
    {
        Texture2D* texture = getTexture();
        const float texW = float(texture->getPixelsWide());
        const float texH = float(texture->getPixelsHigh());
        // The displayed colour is already scaled by the opacity when the texture has premultiplied
        // alpha, so it is copied as it is; scaling again here would darken the tile twice.
        const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
        for (size_t i = 0; i < _text.size(); ++i) {
            const int a = _text[i] - '0';
            const float left = float(_itemWidth * (a % _itemsPerRow)) / texW;
            const float right = left + float(_itemWidth) / texW;
            const float top = float(_itemHeight * (a / _itemsPerRow)) / texH;
            const float bottom = top + float(_itemHeight) / texH;
            const float x = float(i) * float(_itemWidth);
            const float w = float(_itemWidth);
            const float h = float(_itemHeight);
            V3F_C4B_T2F_Quad q;
            // Positions grow upwards while texture rows are counted from the image's top, so the
            // upper vertices take the smaller vertical coordinate. Swapping them would draw the
            // tile upside down.
            q.tl = {Vec3(x, h, 0), color, Tex2F(left, top)};
            q.bl = {Vec3(x, 0, 0), color, Tex2F(left, bottom)};
            q.tr = {Vec3(x + w, h, 0), color, Tex2F(right, top)};
            q.br = {Vec3(x + w, 0, 0), color, Tex2F(right, bottom)};
            _textureAtlas->updateQuad(&q, ssize_t(i));
        }
    }

private:
    std::string _text;
};

// Tile colours of tests/fixtures/atlas/charmap.png, tiles '0' to '7'; the
// last is red at alpha 128, premultiplied on load to (128, 0, 0, 128).
const uint32_t kTile[8] = {rgba(255, 0, 0), rgba(0, 255, 0),   rgba(0, 0, 255),   rgba(255, 255, 255),
                           rgba(255, 255, 0), rgba(0, 255, 255), rgba(255, 0, 255), rgba(128, 0, 127)};
// Has to match the clear colour in frame().
const uint32_t kBackground = rgba(0, 0, 255);

class AtlasNodeTest : public ::testing::Test {
protected:
    // The GL context comes first, because the renderer sets up its GL objects in initGLView and
    // needs a current context for that.
    void SetUp() override
    {
        fx = std::make_unique<corvid::test::RenderFixture>();
        ASSERT_TRUE(fx->ctx.ok());
        renderer = std::make_unique<Renderer>();
        renderer->initGLView();
    }
    void TearDown() override
    {
        // Gives back the one reference that each entry of kept stands for. Everything owning GL
        // objects goes before the context: kept objects, pooled nodes, the director with its
        // textures, then the renderer.
        for (Ref* r : kept)
            r->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        // The texture cache holds GL textures: it goes while the context lives.
        Director::destroyInstance();
        renderer.reset();
        fx.reset();
    }

    Texture2D* load(const char* name)
    {
        Texture2D* t = Director::getInstance()->getTextureCache()->addImage(corvid::test::fixture(name));
        // The ASSERT macros work only in functions returning void, so a failed load is reported
        // here and null is still returned to the caller.
        EXPECT_NE(t, nullptr) << name;
        return t;
    }
    // An uploaded RGBA texture of w x h pixels, all of one colour (straight alpha).
    Texture2D* solid(int w, int h, Color4B c = Color4B(255, 255, 255, 255))
    {
        std::vector<uint8_t> bytes;
        for (int i = 0; i < w * h; ++i)
            bytes.insert(bytes.end(), {c.r, c.g, c.b, c.a});
        auto* t = new Texture2D();
        EXPECT_TRUE(t->initWithData(bytes.data(), ssize_t(bytes.size()), Texture2D::PixelFormat::RGBA8888, w, h,
                                    Size(float(w), float(h))));
        // The reference from new passes to kept, with no retain, and TearDown releases it.
        kept.push_back(t);
        return t;
    }
    // Holds an object until TearDown with a reference of its own. A caller that passes a fresh
    // object from new must therefore still release the reference it got from new. Null is passed
    // through and not stored.
    template <class T>
    T* keep(T* object)
    {
        if (object) {
            object->retain();
            kept.push_back(object);
        }
        return object;
    }

    // One frame of the node over the background colour.
    void frame(Node* node)
    {
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Reset for each frame, so the batch and vertex counts the tests read belong to the latest
        // frame only.
        renderer->clearDrawStats();
        // Visiting only queues the node's draw commands; render() then issues them.
        node->visit(renderer.get(), Mat4::IDENTITY, VISIT_TRANSFORM_DIRTY);
        renderer->render();
    }
    uint32_t px(int x, int y) const { return fx->ctx.pixel(x, y); }

    std::unique_ptr<corvid::test::RenderFixture> fx;
    std::unique_ptr<Renderer> renderer;
    std::vector<Ref*> kept;
};

TEST_F(AtlasNodeTest, TilesAcrossAndDownTheTexture)
{
    // Tile counts are whole tiles, with the rest cut off: 24 goes into 256 ten times with 16 left
    // over, and into 64 twice with 16 left over, giving 10 and 2.
    struct Case {
        int texW, texH, tileW, tileH;
        float scale;
        bool ignoreScale;
        int perRow, perColumn;
    } cases[] = {
        {256, 64, 16, 16, 1, false, 16, 4},
        {256, 64, 24, 24, 1, false, 10, 2},
        // Scale 2: the texture is 128 x 32 points, unless measured in pixels.
        {256, 64, 16, 16, 2, false, 8, 2},
        {256, 64, 16, 16, 2, true, 16, 4},
        {32, 16, 8, 8, 1, false, 4, 2},
        // A tile without extent fits no times.
        {256, 64, 0, 16, 1, false, 0, 4},
        {256, 64, 16, -4, 1, false, 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.texW << "x" << c.texH << " tiles " << c.tileW << "x" << c.tileH
                                        << " scale " << c.scale << (c.ignoreScale ? " in pixels" : ""));
        ContentScale::set(c.scale);
        auto* node = keep(new AtlasNode());
        // keep() has taken its own reference, so the one from new is given back.
        node->release();
        // Set before the init, which works out the tile counts checked below.
        node->setIgnoreContentScaleFactor(c.ignoreScale);
        ASSERT_TRUE(node->initWithTexture(solid(c.texW, c.texH), c.tileW, c.tileH, 3));
        EXPECT_EQ(node->getItemsPerRow(), c.perRow);
        EXPECT_EQ(node->getItemsPerColumn(), c.perColumn);
        // The number of quads comes from the init argument alone and does not depend on how many
        // tiles the texture holds.
        EXPECT_EQ(node->getQuadsToDraw(), 3);
        EXPECT_EQ(node->getTextureAtlas()->getCapacity(), 3);
    }
    ContentScale::set(1);
}

TEST_F(AtlasNodeTest, CreateFromFileTakesBlendAndProgramFromTheTexture)
{
    AtlasNode* node = AtlasNode::create(corvid::test::fixture("atlas/charmap.png"), 8, 8, 5);
    ASSERT_NE(node, nullptr);
    Texture2D* premultiplied = node->getTexture();
    ASSERT_NE(premultiplied, nullptr);
    EXPECT_TRUE(premultiplied->hasPremultipliedAlpha());
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_TRUE(node->isOpacityModifyRGB());
    EXPECT_EQ(node->getItemsPerRow(), 4);
    EXPECT_EQ(node->getItemsPerColumn(), 2);
    EXPECT_EQ(node->getQuadsToDraw(), 5);
    ASSERT_NE(node->getGLProgramState(), nullptr);
    EXPECT_EQ(node->getGLProgramState()->getGLProgram(),
              GLProgramCache::getInstance()->getGLProgram("ShaderPositionTextureColor_noMVP"));

    // Straight alpha: the other blend function, colours not premultiplied.
    Texture2D* straight = load("atlas/charmap_rgb.png");
    // Checks the fixture itself: the blend function can only be seen to change if this texture
    // really has straight alpha.
    ASSERT_FALSE(straight->hasPremultipliedAlpha());
    node->setTexture(straight);
    EXPECT_EQ(node->getTexture(), straight);
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_FALSE(node->isOpacityModifyRGB());
    node->setTexture(premultiplied);
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_TRUE(node->isOpacityModifyRGB());

    // A blend function set by hand stays until the texture changes.
    node->setBlendFunc(BlendFunc::ADDITIVE);
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ADDITIVE);
}

TEST_F(AtlasNodeTest, ColourAndOpacityByAlphaKind)
{
    // Each row: a texture kind, then setOpacity and setColor in the given
    // order; the colour read back, the colour shown and the quad colour.
    struct Case {
        const char* what;
        bool premultiplied;
        bool opacityFirst;
        uint8_t opacity;
        Color3B set, got, shown;
    } cases[] = {
        {"straight", false, true, 255, {200, 100, 50}, {200, 100, 50}, {200, 100, 50}},
        {"straight, half opacity", false, false, 128, {200, 100, 50}, {200, 100, 50}, {200, 100, 50}},
        {"premultiplied", true, true, 255, {200, 100, 50}, {200, 100, 50}, {200, 100, 50}},
        {"premultiplied, opacity then colour", true, true, 128, {200, 100, 50}, {200, 100, 50}, {100, 50, 25}},
        {"premultiplied, colour then opacity", true, false, 128, {200, 100, 50}, {200, 100, 50}, {100, 50, 25}},
        {"premultiplied, transparent", true, false, 0, {200, 100, 50}, {200, 100, 50}, {0, 0, 0}},
    };
    Texture2D* premultiplied = load("atlas/charmap.png");
    Texture2D* straight = load("atlas/charmap_rgb.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new node for each row, so that no colour or opacity carries over from the row before.
        CharMap* node = CharMap::create(c.premultiplied ? premultiplied : straight, 8, "0123");
        ASSERT_NE(node, nullptr);
        if (c.opacityFirst)
            node->setOpacity(c.opacity);
        node->setColor(c.set);
        if (!c.opacityFirst)
            node->setOpacity(c.opacity);

        // getColor gives back the colour as set, whatever the opacity. With premultiplied alpha
        // the displayed colour is scaled by opacity / 255: at 128, 200 becomes 100, 100 becomes 50
        // and 50 becomes 25, in either order of the setters.
        EXPECT_EQ(node->getColor(), c.got);
        EXPECT_EQ(node->getDisplayedColor(), c.shown);
        if (!c.premultiplied) {
            EXPECT_EQ(node->getColor(), node->Node::getColor());
        }
        const V3F_C4B_T2F_Quad* quads = node->getTextureAtlas()->getQuads();
        // The quads were last written by the setters and not by a new text. Their alpha is the
        // opacity for both kinds of texture; only the colour channels differ.
        const Color4B expected(c.shown.r, c.shown.g, c.shown.b, c.opacity);
        for (int i = 0; i < 4; ++i) {
            for (const V3F_C4B_T2F* v : {&quads[i].tl, &quads[i].bl, &quads[i].tr, &quads[i].br}) {
                EXPECT_EQ(v->colors, expected) << "quad " << i;
            }
        }
    }
}

TEST_F(AtlasNodeTest, OpacityModifyRGBSwitchKeepsTheColour)
{
    CharMap* node = CharMap::create(load("atlas/charmap.png"), 8, "0");
    ASSERT_NE(node, nullptr);
    node->setOpacity(128);
    node->setColor(Color3B(200, 100, 50));
    EXPECT_EQ(node->getDisplayedColor(), Color3B(100, 50, 25));

    // The full colour must come back exactly, so it has to be stored and not recovered from the
    // scaled one: 100 * 255 / 128 is 199.2, not 200.
    node->setOpacityModifyRGB(false);
    EXPECT_EQ(node->getColor(), Color3B(200, 100, 50));
    EXPECT_EQ(node->getDisplayedColor(), Color3B(200, 100, 50));

    node->setOpacityModifyRGB(true);
    EXPECT_EQ(node->getColor(), Color3B(200, 100, 50));
    EXPECT_EQ(node->getDisplayedColor(), Color3B(100, 50, 25));
}

TEST_F(AtlasNodeTest, DrawsTheTilesOfItsQuadsInOneCall)
{
    CharMap* node = CharMap::create(load("atlas/charmap.png"), 8, "01234567");
    ASSERT_NE(node, nullptr);
    node->setPosition(0, 16);
    frame(node);

    // All tiles share one texture, blend function and program, so the eight quads go out together,
    // each as two triangles of three vertices.
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_EQ(renderer->getDrawnVertices(), 8 * 6);
    // Reads the centre of each tile: tile i starts at 8 * i, and the row from 16 to 23 has its
    // middle at 20. The last tile lets the background through: red 128 over blue leaves 255 - 128
    // = 127 of the blue, hence (128, 0, 127).
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(near(px(8 * i + 4, 20), kTile[i], 2)) << "tile " << i;
    // Every pixel of a tile: no bleeding from its neighbours.
    for (int y = 16; y < 24; ++y)
        for (int x = 8; x < 16; ++x)
            ASSERT_EQ(px(x, y), kTile[1]) << x << "," << y;
    // One point below and one above the row of tiles, which ends before 24.
    EXPECT_EQ(px(4, 12), kBackground);
    EXPECT_EQ(px(4, 26), kBackground);

    // The node's transform moves the quads.
    node->setText("7300");
    node->setPosition(24, 40);
    frame(node);
    // The first tile now starts at x = 24, so the centres are at 28, 36, 44 and 52, and 4 above y
    // = 40.
    EXPECT_TRUE(near(px(28, 44), kTile[7], 2));
    EXPECT_EQ(px(36, 44), kTile[3]);
    EXPECT_EQ(px(44, 44), kTile[0]);
    EXPECT_EQ(px(52, 44), kTile[0]);
    // The place of the first drawing shows the background again.
    EXPECT_EQ(px(4, 20), kBackground);
}

TEST_F(AtlasNodeTest, ColourAndOpacityReachThePixels)
{
    // A white tile tinted (200, 100, 50) at opacity 128 over blue gives
    // (100, 50, 25 + 127) with either alpha kind: premultiplied colours with
    // {ONE, 1 - SRC_ALPHA}, straight ones with {SRC_ALPHA, 1 - SRC_ALPHA}.
    // The surface alpha shows the factor: 128 + 127 against 64 + 127.
    struct Case {
        const char* file;
        uint8_t alpha;
    } cases[] = {{"atlas/charmap.png", 255}, {"atlas/charmap_rgb.png", 191}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CharMap* node = CharMap::create(load(c.file), 8, "3");
        ASSERT_NE(node, nullptr);
        node->setColor(Color3B(200, 100, 50));
        frame(node);
        // At full opacity both blend functions replace the background completely, so the two files
        // give the same tint.
        EXPECT_TRUE(near(px(4, 4), rgba(200, 100, 50), 1));
        node->setOpacity(128);
        frame(node);
        EXPECT_TRUE(near(px(4, 4), rgba(100, 50, 152, c.alpha), 2));
    }
}

TEST_F(AtlasNodeTest, QuadsToDrawLimitsTheDrawing)
{
    CharMap* node = CharMap::create(load("atlas/charmap.png"), 8, "0123");
    ASSERT_NE(node, nullptr);
    struct Case {
        ssize_t quadsToDraw;
        int tilesShown;
    } cases[] = {
        {2, 2},
        {0, 0},
        // Never more than the atlas holds, and never fewer than none.
        {1000, 4},
        {-5, 0},
        {4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "quads to draw " << c.quadsToDraw);
        node->setQuadsToDraw(c.quadsToDraw);
        // The getter returns the number as it was set, even 1000 or -5; the limits apply only when
        // drawing.
        EXPECT_EQ(node->getQuadsToDraw(), c.quadsToDraw);
        frame(node);
        // With 1000 asked for, the atlas of four quads gives 24 vertices. With nothing to draw
        // there is no batch at all, not an empty one.
        EXPECT_EQ(renderer->getDrawnVertices(), 6 * c.tilesShown);
        EXPECT_EQ(renderer->getDrawnBatches(), c.tilesShown > 0 ? 1 : 0);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(px(8 * i + 4, 4), i < c.tilesShown ? kTile[i] : kBackground) << "tile " << i;
    }
}

TEST_F(AtlasNodeTest, MissingTextureOrAtlasFailsOrDrawsNothing)
{
    corvid::test::LogCapture log;
    EXPECT_EQ(AtlasNode::create(corvid::test::fixture("atlas/absent.png"), 8, 8, 4), nullptr);
    EXPECT_TRUE(log.contains("AtlasNode: could not load the tile image"));

    auto* node = keep(new AtlasNode());
    node->release();
    EXPECT_FALSE(node->initWithTexture(nullptr, 8, 8, 4));
    EXPECT_TRUE(log.contains("AtlasNode: no texture to cut tiles from"));
    // The same node is used for each failing init, so the check below also shows that none of them
    // leaves an atlas behind.
    EXPECT_FALSE(node->initWithTexture(solid(8, 8), 8, 8, -1));
    EXPECT_FALSE(node->initWithTexture(solid(8, 8), 8, 8, TextureAtlas::MAX_QUADS + 1));
    EXPECT_TRUE(log.contains("AtlasNode: could not make an atlas of -1 quads"));
    EXPECT_EQ(node->getTextureAtlas(), nullptr);

    // Without an atlas: no texture, nothing drawn, colour changes are safe.
    node->setTexture(solid(8, 8));
    EXPECT_TRUE(log.contains("AtlasNode: setTexture before the node has an atlas"));
    EXPECT_EQ(node->getTexture(), nullptr);
    node->setColor(Color3B(1, 2, 3));
    node->setOpacity(9);
    frame(node);
    EXPECT_EQ(renderer->getDrawnBatches(), 0);

    // The texture removed, or the atlas replaced by none: nothing drawn.
    CharMap* map = CharMap::create(load("atlas/charmap.png"), 8, "01");
    ASSERT_NE(map, nullptr);
    map->setTexture(nullptr);
    EXPECT_EQ(map->getTexture(), nullptr);
    frame(map);
    EXPECT_EQ(renderer->getDrawnBatches(), 0);
    EXPECT_EQ(px(4, 4), kBackground);

    CharMap* other = CharMap::create(load("atlas/charmap.png"), 8, "01");
    ASSERT_NE(other, nullptr);
    TextureAtlas* atlas = other->getTextureAtlas();
    // Held here because the node lets go of its reference when it is given null, and the atlas
    // would otherwise be freed before it is handed on.
    atlas->retain();
    other->setTextureAtlas(nullptr);
    frame(other);
    EXPECT_EQ(renderer->getDrawnBatches(), 0);

    // An atlas handed over to another node is drawn by it.
    map->setTextureAtlas(atlas);
    // The receiving node has its own reference by now.
    atlas->release();
    frame(map);
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    // These are the quads the other node wrote. The receiving node's texture had been removed, so
    // the tiles show that the texture comes along with the atlas.
    EXPECT_EQ(px(4, 4), kTile[0]);
    EXPECT_EQ(px(12, 4), kTile[1]);
}

} // namespace
