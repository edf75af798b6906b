// The faster tile layer's cell sprites after they leave its children by any
// path: the layer forgets them, so no later cell call reaches a freed
// sprite (run under the sanitizers too), checked by fixed cases and by
// seeded random sequences of legal calls against a model of the cells.
#include "2d/SpriteTestSupport.h"

#include "2d/Sprite.h"
#include "2d/tilemaps/FastTMXLayer.h"
#include "2d/tilemaps/FastTMXTiledMap.h"

#include <functional>
#include <random>
#include <sstream>

using namespace cc;
using corvid::test::fixture;

namespace {

using FastSpritesMap = experimental::TMXTiledMap;
using FastSpritesLayer = experimental::TMXLayer;

// A w x 1 map of the desert sheet, cell i holding id i + 1.
std::string fastSpritesMapXml(int w)
{
    std::ostringstream out;
    out << "<map orientation=\"orthogonal\" width=\"" << w << "\" height=\"1\" tilewidth=\"32\" tileheight=\"32\">"
        << "<tileset firstgid=\"1\" name=\"desert\" tilewidth=\"32\" tileheight=\"32\" spacing=\"1\" margin=\"1\">"
        << "<image source=\"desert/tmw_desert_spacing.png\"/></tileset>"
        << "<layer name=\"ground\" width=\"" << w << "\" height=\"1\"><data encoding=\"csv\">";
    for (int i = 0; i < w; ++i)
        out << (i ? "," : "") << i + 1;
    out << "</data></layer></map>";
    return out.str();
}

class FastTMXLayerSpritesTest : public corvid::test::SpriteRenderTest {
protected:
    FastSpritesLayer* makeLayer(int w)
    {
        auto* map = keep(FastSpritesMap::createWithXML(fastSpritesMapXml(w), fixture("tmx")));
        return map ? map->getLayer("ground") : nullptr;
    }
    // Frees whatever the removals left only in the autorelease pool.
    void drainPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

} // namespace

TEST_F(FastTMXLayerSpritesTest, SpritesRemovedByAnyPathLeaveTheLayersCells)
{
    const struct {
        const char* name;
        std::function<void(FastSpritesLayer*, Sprite*)> remove;
    } paths[] = {
        {"removeAllChildren", [](FastSpritesLayer* l, Sprite*) { l->removeAllChildren(); }},
        {"removeAllChildrenWithCleanup(false)",
         [](FastSpritesLayer* l, Sprite*) { l->removeAllChildrenWithCleanup(false); }},
        {"removeChildByTag", [](FastSpritesLayer* l, Sprite* s) { l->removeChildByTag(s->getTag()); }},
        {"removeFromParent", [](FastSpritesLayer*, Sprite* s) { s->removeFromParent(); }},
        {"removeChild after a new tag",
         [](FastSpritesLayer* l, Sprite* s) {
             s->setTag(77);
             l->removeChild(s, true);
         }},
        {"removeChildByName",
         [](FastSpritesLayer* l, Sprite* s) {
             s->setName("cell");
             s->setTag(78);
             l->removeChildByName("cell");
         }},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        FastSpritesLayer* layer = makeLayer(3);
        ASSERT_NE(layer, nullptr);
        Sprite* sprite = layer->getTileAt(Vec2(1, 0));
        ASSERT_NE(sprite, nullptr);
        path.remove(layer, sprite);
        drainPool();
        EXPECT_EQ(layer->getChildrenCount(), 0);
        // The cell went to the sprite, and the sprite is gone.
        EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 0)), 0u);
        EXPECT_EQ(layer->getTileAt(Vec2(1, 0)), nullptr);
        // The cell takes a new id as a plain cell, and a new sprite on demand.
        layer->setTileGID(9, Vec2(1, 0));
        EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 0)), 9u);
        Sprite* again = layer->getTileAt(Vec2(1, 0));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->getParent(), layer);
        EXPECT_EQ(again->getTextureRect().origin.y, 34);
        // The other cells never had sprites and keep their ids.
        EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 0)), 1u);
        EXPECT_EQ(layer->getTileGIDAt(Vec2(2, 0)), 3u);
        frame(layer->getParent());
    }
}

// Seeded random cell calls and removals, checked against a model of what
// each cell holds; a failing seed names itself.
TEST_F(FastTMXLayerSpritesTest, RandomCallSequencesKeepCellsAndSpritesInStep)
{
    const int width = 5;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        FastSpritesLayer* layer = makeLayer(width);
        ASSERT_NE(layer, nullptr);
        std::mt19937 random(seed);
        std::vector<uint32_t> model(width);
        for (int i = 0; i < width; ++i)
            model[size_t(i)] = uint32_t(i + 1);
        std::vector<bool> hasSprite(width, false);
        auto pick = [&](int n) { return int(random() % unsigned(n)); };
        for (int step = 0; step < 60; ++step) {
            const int x = pick(width);
            const Vec2 at(float(x), 0);
            switch (pick(8)) {
            case 0:
            case 1: {
                Sprite* s = layer->getTileAt(at);
                ASSERT_EQ(s != nullptr, model[size_t(x)] != 0) << "step " << step;
                if (s) {
                    EXPECT_EQ(s->getParent(), layer);
                    hasSprite[size_t(x)] = true;
                }
                break;
            }
            case 2: {
                const uint32_t gid = uint32_t(pick(4)) * 7; // 0 removes
                layer->setTileGID(gid, at);
                if (gid == 0)
                    hasSprite[size_t(x)] = false;
                model[size_t(x)] = gid;
                break;
            }
            case 3:
                layer->removeTileAt(at);
                model[size_t(x)] = 0;
                hasSprite[size_t(x)] = false;
                break;
            case 4:
                layer->removeAllChildren();
                for (int i = 0; i < width; ++i) {
                    if (hasSprite[size_t(i)])
                        model[size_t(i)] = 0;
                    hasSprite[size_t(i)] = false;
                }
                break;
            case 5:
                if (layer->getChildrenCount() > 0) {
                    Node* child = layer->getChildren().at(pick(int(layer->getChildrenCount())));
                    const int cell = child->getTag();
                    child->removeFromParent();
                    model[size_t(cell)] = 0;
                    hasSprite[size_t(cell)] = false;
                }
                break;
            case 6:
                drainPool();
                break;
            default:
                frame(layer->getParent());
                break;
            }
            for (int i = 0; i < width; ++i)
                ASSERT_EQ(layer->getTileGIDAt(Vec2(float(i), 0)), model[size_t(i)])
                    << "cell " << i << " after step " << step;
        }
        drainPool();
    }
}
