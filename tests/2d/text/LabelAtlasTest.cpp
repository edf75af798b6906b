// The character-map atlas label and the director's statistics labels built
// on it, drawn on Mesa and compared with ImageMagick's crops of the sheets.
#include "2d/text/TextTestSupport.h"

#include "2d/text/LabelAtlas.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "renderer/TextureAtlas.h"
#include "support/DirectorClockSupport.h"

#include <cstdio>
#include <memory>

using namespace cc;
using namespace corvid::test;

namespace {

class LabelAtlasTest : public TextRenderTest {
protected:
    // The RGBA bytes of a crop of an image, top row first, by ImageMagick.
    std::vector<uint8_t> crop(const std::string& image, int w, int h, int x, int y)
    {
        const std::string out = dir.file("crop.rgba");
        EXPECT_EQ(run("/usr/bin/convert '" + image + "' -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" +
                      std::to_string(x) + "+" + std::to_string(y) + " +repage -depth 8 rgba:" + out),
                  0);
        const std::string bytes = readFile(out);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    // The drawn w x h block at (x0, y0) (bottom-left) matches the crop drawn
    // over black with straight alpha.
    ::testing::AssertionResult matches(const std::vector<uint8_t>& rgbaTopFirst, int w, int h, int x0, int y0,
                                       int tolerance)
    {
        if (rgbaTopFirst.size() != size_t(w * h * 4))
            return ::testing::AssertionFailure() << "crop of " << rgbaTopFirst.size() << " bytes";
        for (int row = 0; row < h; ++row) {
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = &rgbaTopFirst[size_t((row * w + x) * 4)];
                const uint32_t expected = rgba(uint8_t(p[0] * p[3] / 255), uint8_t(p[1] * p[3] / 255),
                                               uint8_t(p[2] * p[3] / 255), 255);
                const uint32_t actual = fx->ctx.pixel(x0 + x, y0 + h - 1 - row);
                auto r = near(actual, expected, tolerance);
                if (!r)
                    return r << " at " << x << "," << row;
            }
        }
        return ::testing::AssertionSuccess();
    }
    void draw(Node* node)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        node->visit(renderer, Mat4::IDENTITY, 0);
        renderer->render();
    }
    TempDir dir;
};

TEST_F(LabelAtlasTest, TilesAreTheSheetsCells)
{
    const std::string sheet = dir.file("sheet.png");
    // Four 8 x 8 cells with distinct pixels, opaque.
    ASSERT_EQ(run("/usr/bin/convert -size 32x8 gradient:red-blue -fill yellow -draw 'point 9,1' -draw 'point 20,6' "
                  "-alpha on PNG32:" + sheet),
              0);
    LabelAtlas* label = keep(LabelAtlas::create("cab", sheet, 8, 8, 'a'));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getContentSize().width, 24);
    EXPECT_EQ(label->getContentSize().height, 8);
    draw(label);
    EXPECT_TRUE(matches(crop(sheet, 8, 8, 16, 0), 8, 8, 0, 0, 1));
    EXPECT_TRUE(matches(crop(sheet, 8, 8, 0, 0), 8, 8, 8, 0, 1));
    EXPECT_TRUE(matches(crop(sheet, 8, 8, 8, 0), 8, 8, 16, 0, 1));

    // Longer text grows the atlas, shorter draws only its own quads.
    label->setString("dddddd");
    EXPECT_GE(label->getTextureAtlas()->getCapacity(), 6);
    label->setString("b");
    EXPECT_EQ(label->getQuadsToDraw(), 1);
    draw(label);
    EXPECT_TRUE(matches(crop(sheet, 8, 8, 8, 0), 8, 8, 0, 0, 1));
    EXPECT_EQ(fx->ctx.pixel(12, 4), rgba(0, 0, 0));
    EXPECT_EQ(label->getDescription(), "<LabelAtlas | Tag = -1, Label = 'b'>");
}

TEST_F(LabelAtlasTest, ZeroSizedCellsAndMissingImages)
{
    const std::string sheet = dir.file("sheet.png");
    ASSERT_EQ(run("/usr/bin/convert -size 16x8 xc:white PNG32:" + sheet), 0);
    LabelAtlas* label = keep(LabelAtlas::create("ab", sheet, 0, 8, 'a'));
    if (label) {
        label->setString("abc");
        draw(label);
    }
    EXPECT_EQ(LabelAtlas::create("ab", dir.file("none.png"), 8, 8, 'a'), nullptr);
    // The property-list form still answers a label without an image.
    writeFile(dir.file("map.plist"), "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                                     "<key>textureFilename</key><string>none.png</string>"
                                     "<key>itemWidth</key><integer>8</integer></dict></plist>");
    LabelAtlas* fromPlist = keep(LabelAtlas::create("12", dir.file("map.plist")));
    ASSERT_NE(fromPlist, nullptr);
    fromPlist->setString("123");
    EXPECT_EQ(fromPlist->getString(), "123");
}

TEST_F(LabelAtlasTest, DirectorStatisticsLabelsDrawTheBuiltInSheet)
{
    Director* director = Director::getInstance();
    // While statistics are off nothing is built.
    director->createStatsLabel();
    EXPECT_EQ(director->getFPSLabel(), nullptr);
    director->setDisplayStats(true);
    director->createStatsLabel();
    ASSERT_NE(director->getFPSLabel(), nullptr);
    EXPECT_EQ(director->getFPSLabel()->getString(), "00.0");
    EXPECT_EQ(director->getDrawnBatchesLabel()->getString(), "000");
    EXPECT_EQ(director->getDrawnVerticesLabel()->getString(), "00000");
    EXPECT_EQ(director->getDrawnBatchesLabel()->getPosition(), Vec2(0, 22));
    EXPECT_EQ(director->getDrawnVerticesLabel()->getPosition(), Vec2(0, 44));

    LabelAtlas* fps = director->getFPSLabel();
    fps->setString("7/");
    draw(fps);
    // The sheet holds '.' first: '7' is cell 9, '/' cell 1. The texture is
    // stored in 4 bits a channel.
    const std::string sheet = fixture("../../tools/stats_image/stats_sheet.png");
    EXPECT_TRUE(matches(crop(sheet, 12, 32, 9 * 12, 0), 12, 32, 0, 0, 18));
    EXPECT_TRUE(matches(crop(sheet, 12, 32, 12, 0), 12, 32, 12, 0, 18));

    // A content scale of 2 rebuilds them at half scale, 11 points apart,
    // keeping their texts.
    ContentScale::set(2.0f);
    ASSERT_NE(director->getFPSLabel(), fps);
    EXPECT_EQ(director->getFPSLabel()->getString(), "7/");
    EXPECT_FLOAT_EQ(director->getFPSLabel()->getScale(), 0.5f);
    EXPECT_EQ(director->getDrawnBatchesLabel()->getPosition(), Vec2(0, 11));
}

TEST_F(LabelAtlasTest, StatisticsFollowTheFrames)
{
    Director* director = Director::getInstance();
    director->setClock(corvid::test::steppingClock());
    // The first frame shown with statistics builds the labels.
    director->setDisplayStats(true);
    Scene* scene = Scene::create();
    scene->addChild(Sprite::createWithTexture(solid(4, 4, Color4B(255, 0, 0, 255))));
    director->runWithScene(scene);
    for (int i = 0; i < 12; ++i)
        director->drawScene();
    // The scene's one draw call; the text of the frame rate moved on.
    EXPECT_EQ(director->getDrawnBatchesLabel()->getString(), "GL calls:     1");
    EXPECT_EQ(director->getDrawnVerticesLabel()->getString().substr(0, 9), "GL verts:");
    EXPECT_NE(director->getFPSLabel()->getString(), "00.0");
    EXPECT_NE(director->getFPSLabel()->getString().find(" / "), std::string::npos);
}

} // namespace
