// A faster tile map and a batch tile map in one moving scene, the batch map
// added frames after the faster one: every frame draws both maps' tiles on
// their pixels (the faster layer's index uploads while the scene moves once
// went into the batch atlas's vertex array and crashed its next draw).
#include "2d/SpriteTestSupport.h"

#include "2d/tilemaps/FastTMXTiledMap.h"
#include "2d/tilemaps/TMXTiledMap.h"
#include "platform/Image.h"

#include <sstream>

using namespace cc;
using corvid::test::fixture;
using corvid::test::near;
using corvid::test::rgba;

namespace {

// A 1 x 1 map of 32-pixel cells of the desert sheet holding one id.
std::string movingMapXml(uint32_t gid)
{
    std::ostringstream out;
    out << "<map orientation=\"orthogonal\" width=\"1\" height=\"1\" tilewidth=\"32\" tileheight=\"32\">"
        << "<tileset firstgid=\"1\" name=\"desert\" tilewidth=\"32\" tileheight=\"32\" spacing=\"1\" margin=\"1\">"
        << "<image source=\"desert/tmw_desert_spacing.png\"/></tileset>"
        << "<layer name=\"ground\" width=\"1\" height=\"1\"><data encoding=\"csv\">" << gid
        << "</data></layer></map>";
    return out.str();
}

class TMXBothMapKindsMovingTest : public corvid::test::SpriteRenderTest {
protected:
    void SetUp() override
    {
        SpriteRenderTest::SetUp();
        ASSERT_TRUE(sheet.initWithImageFile(fixture("tmx/desert/tmw_desert_spacing.png")));
    }
    // Pixel (i, j) of tile gid of the sheet, j from the tile's top row.
    uint32_t sheetAt(uint32_t gid, int i, int j) const
    {
        const int local = int(gid) - 1;
        const int x = 1 + (local % 8) * 33 + i, y = 1 + (local / 8) * 33 + j;
        const unsigned char* p = sheet.getData() + (size_t(y) * size_t(sheet.getWidth()) + size_t(x)) * 4;
        return rgba(p[0], p[1], p[2], p[3]);
    }
    // Wrong interior pixels of tile gid drawn with its bottom-left corner at
    // surface pixel (x0, y0).
    int wrongPixels(uint32_t gid, int x0, int y0) const
    {
        int wrong = 0;
        for (int j = 2; j < 30; ++j)
            for (int i = 2; i < 30; ++i)
                wrong += !near(px(x0 + i, y0 + 31 - j), sheetAt(gid, i, j), 1);
        return wrong;
    }

    Image sheet;
};

} // namespace

TEST_F(TMXBothMapKindsMovingTest, BatchMapAddedToAMovingSceneWithAFasterMapDrawsBoth)
{
    Node* root = keep(Node::create());
    auto* fast = experimental::TMXTiledMap::createWithXML(movingMapXml(9), fixture("tmx"));
    ASSERT_NE(fast, nullptr);
    fast->setPosition(0, 32);
    root->addChild(fast);
    for (int f = 0; f < 6; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        if (f == 2) {
            auto* batch = TMXTiledMap::createWithXML(movingMapXml(26), fixture("tmx"));
            ASSERT_NE(batch, nullptr);
            batch->setPosition(32, 0);
            root->addChild(batch);
        }
        // The scene moves every frame: a pixel right and down, then back.
        const int d = f % 2;
        root->setPosition(float(d), -float(d));
        frame(root);
        EXPECT_EQ(wrongPixels(9, d, 32 - d), 0);
        if (f >= 2) {
            EXPECT_EQ(wrongPixels(26, 32 + d, -d), 0);
        }
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}
