// Grids and the grid node on Mesa: mesh layout, refused sizes, and frames
// drawn through the grabbed texture against frames drawn directly.

#include "2d/drawnodes/DrawNodeTestSupport.h"

#include "2d/drawnodes/Grabber.h"
#include "2d/drawnodes/Grid.h"
#include "2d/drawnodes/NodeGrid.h"
#include "renderer/RenderTargets.h"

#include <cmath>
#include <limits>

using namespace cc;
using namespace corvid::test;

namespace {

class GridTest : public DrawNodeRenderTest {
protected:
    // A grid node holding a white 16 x 16 box at (16, 16) and a red 8 x 8
    // one at (40, 36).
    NodeGrid* scene()
    {
        NodeGrid* node = keep(NodeGrid::create());
        node->addChild(box(16, 16, 16, 16, Color4B(255, 255, 255, 255)));
        node->addChild(box(40, 36, 8, 8, Color4B(255, 0, 0, 255)));
        return node;
    }
};

TEST_F(GridTest, MeshLayoutOfBothGrids)
{
    Grid3D* grid = Grid3D::create(Size(2, 2));
    ASSERT_NE(nullptr, grid);
    const Vec2 step = grid->getStep();
    EXPECT_FLOAT_EQ(32.0f, step.x);
    // Cell (1, 0) is cell 1: points a = (1, 0), b = (2, 0), c = (2, 1), d = (1, 1).
    const GLushort expected[6] = {3, 6, 4, 6, 7, 4};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], grid->getIndices()[6 + i]) << i;
    EXPECT_TRUE(Vec3(32, 32, 0) == grid->getOriginalVertex(Vec2(1, 1)));
    EXPECT_TRUE(Vec3(64, 64, 0) == grid->getOriginalVertex(Vec2(2, 2)));
    EXPECT_TRUE(Vec3(0, 0, 0) == grid->getOriginalVertex(Vec2(3, 0))) << "outside the grid";

    // reuse copies the current vertices only while reuse grid is positive.
    grid->setVertex(Vec2(1, 1), Vec3(30, 31, 2));
    grid->reuse();
    EXPECT_TRUE(Vec3(32, 32, 0) == grid->getOriginalVertex(Vec2(1, 1)));
    grid->setReuseGrid(2);
    grid->reuse();
    EXPECT_TRUE(Vec3(30, 31, 2) == grid->getOriginalVertex(Vec2(1, 1)));
    EXPECT_EQ(1, grid->getReuseGrid());

    TiledGrid3D* tiled = TiledGrid3D::create(Size(2, 2));
    ASSERT_NE(nullptr, tiled);
    // Tile (1, 0) is tile 2.
    const GLushort tileIndices[6] = {8, 9, 10, 9, 10, 11};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(tileIndices[i], tiled->getIndices()[12 + i]) << i;
    const Quad3 tile = tiled->getOriginalTile(Vec2(1, 0));
    EXPECT_TRUE(Vec3(32, 0, 0) == tile.bl);
    EXPECT_TRUE(Vec3(64, 32, 0) == tile.tr);

    // Flipped texture coordinates: v = (imageH - y) / h. A 48 x 40 window
    // gives a 64 x 64 texture with 40 rows of image.
    Director::getInstance()->setWinSize(Size(48, 40));
    Grid3D* flipped = Grid3D::create(Size(2, 2));
    ASSERT_NE(nullptr, flipped);
    EXPECT_EQ(64, flipped->getTexture()->getPixelsWide());
    EXPECT_EQ(64, flipped->getTexture()->getPixelsHigh());
    const float* t = flipped->getTexCoordinates();
    EXPECT_FLOAT_EQ(20.0f / 64.0f, t[4 * 2 + 1]) << "point (1, 1) unflipped";
    flipped->setTextureFlipped(true);
    t = flipped->getTexCoordinates();
    EXPECT_FLOAT_EQ((40.0f - 20.0f) / 64.0f, t[4 * 2 + 1]);
    EXPECT_FLOAT_EQ(40.0f / 64.0f, t[0 * 2 + 1]) << "point (0, 0) flipped";
    Director::getInstance()->setWinSize(Size(64, 64));
}

TEST_F(GridTest, RefusesSizesThatAreNotWholeOrOverflowSixteenBitIndices)
{
    LogCapture logs;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Size bad[] = {Size(0, 2), Size(2, 0), Size(-1, 3), Size(1.5f, 2), Size(2, 2.25f), Size(nan, 2),
                        Size(256, 255), Size(1, 65536)};
    for (const Size& s : bad)
        EXPECT_EQ(nullptr, Grid3D::create(s)) << s.width << " x " << s.height;
    EXPECT_NE(nullptr, Grid3D::create(Size(255, 255))) << "65536 points still fit";

    const Size badTiles[] = {Size(129, 128), Size(0.5f, 4), Size(16385, 1)};
    for (const Size& s : badTiles)
        EXPECT_EQ(nullptr, TiledGrid3D::create(s)) << s.width << " x " << s.height;
    EXPECT_NE(nullptr, TiledGrid3D::create(Size(128, 128))) << "65536 corners still fit";

    // A later size change is refused the same way and keeps the old size;
    // an accepted one rebuilds the mesh for the new size.
    Grid3D* grid = Grid3D::create(Size(2, 2));
    ASSERT_NE(nullptr, grid);
    grid->setGridSize(Size(300, 300));
    EXPECT_TRUE(Size(2, 2).equals(grid->getGridSize()));
    grid->setGridSize(Size(4, 1));
    EXPECT_FLOAT_EQ(16.0f, grid->getStep().x);
    EXPECT_FLOAT_EQ(64.0f, grid->getStep().y);
    EXPECT_TRUE(Vec3(64, 64, 0) == grid->getOriginalVertex(Vec2(4, 1)));
    EXPECT_TRUE(logs.contains("refused grid size"));
}

TEST_F(GridTest, AnUntouchedGridDrawsTheSubtreeAsDrawnDirectly)
{
    NodeGrid* node = scene();
    frame(node);
    const std::vector<uint8_t> direct = pixels;
    ASSERT_TRUE(near(px(20, 20), rgba(255, 255, 255)));

    for (bool tiled : {false, true}) {
        GridBase* grid = tiled ? static_cast<GridBase*>(TiledGrid3D::create(Size(4, 4)))
                               : static_cast<GridBase*>(Grid3D::create(Size(4, 4)));
        ASSERT_NE(nullptr, grid);
        node->setGrid(grid);
        frame(node);
        EXPECT_EQ(direct, pixels) << "inactive grid, tiled " << tiled;
        grid->setActive(true);
        frame(node);
        EXPECT_EQ(direct, pixels) << "active untouched grid, tiled " << tiled;
    }
    // A target is drawn inside the grid besides the children.
    Sprite* target = keep(box(0, 0, 4, 4, Color4B(0, 255, 0, 255)));
    node->setTarget(target);
    frame(node);
    EXPECT_TRUE(near(px(2, 2), rgba(0, 255, 0)));
    EXPECT_TRUE(near(px(20, 20), rgba(255, 255, 255)));
}

TEST_F(GridTest, MovedVerticesMoveThePixels)
{
    NodeGrid* node = scene();
    Grid3D* grid = Grid3D::create(Size(4, 4));
    ASSERT_NE(nullptr, grid);
    grid->setActive(true);
    node->setGrid(grid);
    // Every point shifted by (8, 4): the whole picture moves with them.
    for (int x = 0; x <= 4; ++x) {
        for (int y = 0; y <= 4; ++y) {
            const Vec3 v = grid->getOriginalVertex(Vec2(float(x), float(y)));
            grid->setVertex(Vec2(float(x), float(y)), Vec3(v.x + 8, v.y + 4, v.z));
        }
    }
    frame(node);
    const Mask white = mask([](uint32_t p) { return near(p, rgba(255, 255, 255), 8); });
    EXPECT_EQ(white, centres([](float x, float y) { return x > 24 && x < 40 && y > 20 && y < 36; }));
    EXPECT_TRUE(near(px(50, 42), rgba(255, 0, 0)));

    // One tile moved by (16, 0): the white box (exactly tile (1, 1)) now
    // stands on tile (2, 1); the rest stays.
    TiledGrid3D* tiles = TiledGrid3D::create(Size(4, 4));
    ASSERT_NE(nullptr, tiles);
    tiles->setActive(true);
    node->setGrid(tiles);
    Quad3 q = tiles->getOriginalTile(Vec2(1, 1));
    for (Vec3* corner : {&q.bl, &q.br, &q.tl, &q.tr})
        corner->x += 16;
    tiles->setTile(Vec2(1, 1), q);
    frame(node);
    const Mask moved = mask([](uint32_t p) { return near(p, rgba(255, 255, 255), 8); });
    EXPECT_EQ(moved, centres([](float x, float y) { return x > 32 && x < 48 && y > 16 && y < 32; }));
    EXPECT_TRUE(near(px(44, 40), rgba(255, 0, 0)));
    EXPECT_EQ(1, renderer->getDrawnBatches() >= 1);
}

TEST_F(GridTest, GrabberCapturesReturnToTheTargetBoundBeforeThem)
{
    std::vector<unsigned char> zeros(8 * 8 * 4, 0);
    Texture2D* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithData(zeros.data(), ssize_t(zeros.size()), Texture2D::PixelFormat::RGBA8888, 8, 8,
                                      Size(8, 8)));
    Grabber* grabber = new Grabber();
    EXPECT_FALSE(grabber->grab(nullptr));
    ASSERT_TRUE(grabber->grab(texture));

    // Captures from the surface and from inside another target.
    RenderTargets* targets = RenderTargets::getInstance();
    GLuint outerTexture = 0;
    glGenTextures(1, &outerTexture);
    glBindTexture(GL_TEXTURE_2D, outerTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    const GLuint outer = targets->createFramebuffer();
    ASSERT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), targets->attachColor(outer, outerTexture));
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    for (const GLuint before : {GLuint(0), outer}) {
        SCOPED_TRACE(before);
        const size_t level = targets->push(before);
        grabber->beginCapture(texture);
        EXPECT_EQ(grabber->getFramebuffer(), targets->boundFramebuffer());
        unsigned char pixel[4] = {1, 1, 1, 1};
        glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(0, pixel[0] | pixel[1] | pixel[2] | pixel[3]) << "cleared to transparent black";
        // A second begin while open is refused: the end still returns to the
        // target bound before the first.
        grabber->beginCapture(texture);
        grabber->endCapture(texture);
        EXPECT_EQ(before, targets->boundFramebuffer());
        grabber->endCapture(texture);
        EXPECT_EQ(before, targets->boundFramebuffer());
        GLfloat color[4] = {0, 0, 0, 0};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
        EXPECT_FLOAT_EQ(0.5f, color[0]);
        targets->popTo(level);
    }
    EXPECT_EQ(0u, targets->depth());
    targets->deleteFramebuffer(outer);
    glDeleteTextures(1, &outerTexture);
    grabber->release();
    texture->release();
}

} // namespace
