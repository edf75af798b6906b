// Sprite frames and the sprite-frame cache: sheets of formats 0 to 3 (made
// by tests/fixtures/sprites/make_sheets.py) load, every frame draws equal to
// its tile, the cache's lookup, alias, reload and removal rules, and broken
// sheets that add only their sound frames, each problem with a log line.
#include "2d/SpriteTestSupport.h"

#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "platform/FileUtils.h"

using namespace cc;
using corvid::test::fixture;

namespace {

class SpriteFrameCacheTest : public corvid::test::SpriteRenderTest {
protected:
    SpriteFrameCache* cache() { return SpriteFrameCache::getInstance(); }
    SpriteFrame* get(const std::string& name) { return cache()->getSpriteFrameByName(name); }
    Texture2D* sheetTexture(const char* png)
    {
        return Director::getInstance()->getTextureCache()->getTextureForKey(fixture(std::string("sprites/") + png));
    }
};

// Where each tile sits in its sheet: the cell origin, the stored (trimmed)
// size, whether sheet_rot.png holds it turned, and the untrimmed size.
struct Expected {
    char name;
    Rect rect;
    bool rotatedInRotSheet;
    Vec2 offset;
    Size original;
};
const Expected kFrames[] = {
    {'a', Rect(1, 1, 6, 10), false, Vec2(0, 0), Size(6, 10)},
    {'b', Rect(15, 1, 10, 6), true, Vec2(0, 0), Size(10, 6)},
    {'c', Rect(29, 1, 7, 5), false, Vec2(-0.5f, 0.5f), Size(12, 12)},
    {'d', Rect(43, 1, 5, 8), true, Vec2(-1, -0.5f), Size(9, 11)},
};

} // namespace

TEST_F(SpriteFrameCacheTest, EveryFormatLoadsAndEachFrameDrawsItsTile)
{
    const struct {
        const char* sheet;
        const char* texture;
        bool rotated;
    } sheets[] = {{"sheet0.plist", "sheet0.png", false},
                  {"sheet1.plist", "sheet0.png", false},
                  {"sheet2.plist", "sheet_rot.png", true},
                  {"sheet3.plist", "sheet_rot.png", true}};
    for (const auto& sheet : sheets) {
        SCOPED_TRACE(sheet.sheet);
        SpriteFrameCache::destroyInstance();
        corvid::test::LogCapture log;
        cache()->addSpriteFramesWithFile(fixture(std::string("sprites/") + sheet.sheet));
        EXPECT_TRUE(log.lines().empty()) << log.lines().front();
        EXPECT_EQ(cache()->getSpriteFrameCount(), 4);
        EXPECT_TRUE(cache()->isSpriteFramesWithFileLoaded(fixture(std::string("sprites/") + sheet.sheet)));
        Texture2D* texture = sheetTexture(sheet.texture);
        ASSERT_NE(texture, nullptr);

        for (const Expected& e : kFrames) {
            SCOPED_TRACE(e.name);
            SpriteFrame* f = get(std::string(1, e.name) + ".png");
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->getTexture(), texture);
            EXPECT_TRUE(f->getRectInPixels().equals(e.rect));
            EXPECT_EQ(f->isRotated(), sheet.rotated && e.rotatedInRotSheet);
            EXPECT_TRUE(f->getOffsetInPixels().equals(e.offset));
            EXPECT_TRUE(f->getOriginalSizeInPixels().equals(e.original));

            Sprite* sprite = Sprite::createWithSpriteFrame(f);
            sprite->setAnchorPoint(Vec2::ZERO);
            sprite->setPosition(30, 20);
            frame(sprite);
            EXPECT_TRUE(drawsTile(corvid::test::tile(e.name), 30, 20));
        }
    }
}

TEST_F(SpriteFrameCacheTest, SheetsLoadOnceAndTheFirstFrameOfANameStays)
{
    const std::string sheet1 = fixture("sprites/sheet1.plist");
    const std::string sheet2 = fixture("sprites/sheet2.plist");
    cache()->addSpriteFramesWithFile(sheet1);
    SpriteFrame* a = get("a.png");
    SpriteFrame* c = get("c.png");
    ASSERT_NE(a, nullptr);
    cache()->addSpriteFramesWithFile(sheet2);
    EXPECT_EQ(get("a.png"), a);
    EXPECT_EQ(get("a.png")->getTexture(), sheetTexture("sheet0.png"));
    EXPECT_FALSE(get("b.png")->isRotated());

    // Removing one frame forgets which sheets were read: the next load reads
    // sheet1 again and restores only the missing frame.
    cache()->removeSpriteFrameByName("b.png");
    EXPECT_EQ(get("b.png"), nullptr);
    EXPECT_FALSE(cache()->isSpriteFramesWithFileLoaded(sheet1));
    cache()->addSpriteFramesWithFile(sheet1);
    ASSERT_NE(get("b.png"), nullptr);
    EXPECT_EQ(get("c.png"), c);
    EXPECT_TRUE(cache()->isSpriteFramesWithFileLoaded(sheet1));

    // A frame that only the cache holds goes with removeUnusedSpriteFrames.
    keep(a);
    // (Frames made during this frame are also held by the autorelease pool.)
    PoolManager::getInstance()->getCurrentPool()->clear();
    cache()->removeUnusedSpriteFrames();
    EXPECT_EQ(get("a.png"), a);
    EXPECT_EQ(get("b.png"), nullptr);
    EXPECT_EQ(cache()->getSpriteFrameCount(), 1);
    EXPECT_FALSE(cache()->isSpriteFramesWithFileLoaded(sheet1));

    cache()->removeSpriteFrames();
    EXPECT_EQ(cache()->getSpriteFrameCount(), 0);
}

TEST_F(SpriteFrameCacheTest, AliasesOfFormat3)
{
    cache()->addSpriteFramesWithFile(fixture("sprites/sheet3.plist"));
    SpriteFrame* a = get("a.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(get("alias_a.png"), a);
    EXPECT_EQ(get("nothing.png"), nullptr);

    // Removing by alias removes the frame; the alias stays and works again
    // once the sheet is read again.
    cache()->removeSpriteFrameByName("alias_a.png");
    EXPECT_EQ(get("a.png"), nullptr);
    EXPECT_EQ(get("alias_a.png"), nullptr);
    cache()->addSpriteFramesWithFile(fixture("sprites/sheet3.plist"));
    ASSERT_NE(get("a.png"), nullptr);
    EXPECT_EQ(get("alias_a.png"), get("a.png"));

    // Removing the sheet's frames keeps the aliases, which then find nothing.
    cache()->removeSpriteFramesFromFile(fixture("sprites/sheet3.plist"));
    EXPECT_EQ(cache()->getSpriteFrameCount(), 0);
    EXPECT_EQ(get("alias_a.png"), nullptr);
    EXPECT_FALSE(cache()->isSpriteFramesWithFileLoaded(fixture("sprites/sheet3.plist")));
    cache()->removeSpriteFrameByName("");
}

TEST_F(SpriteFrameCacheTest, SheetTextAndExplicitTextures)
{
    Texture2D* rot = load("sprites/sheet_rot.png");
    const std::string text = corvid::test::readFile(fixture("sprites/sheet2.plist"));
    cache()->addSpriteFramesWithFileContent(text, rot);
    EXPECT_EQ(cache()->getSpriteFrameCount(), 4);
    EXPECT_TRUE(get("d.png")->isRotated());
    cache()->removeSpriteFramesFromFileContent(text);
    EXPECT_EQ(cache()->getSpriteFrameCount(), 0);

    // The sheet's own texture name is overridden by the one given.
    cache()->addSpriteFramesWithFile(fixture("sprites/sheet2.plist"), fixture("sprites/sheet0.png"));
    EXPECT_EQ(get("a.png")->getTexture(), sheetTexture("sheet0.png"));
    cache()->removeSpriteFramesFromTexture(sheetTexture("sheet0.png"));
    EXPECT_EQ(cache()->getSpriteFrameCount(), 0);

    corvid::test::LogCapture log;
    cache()->addSpriteFramesWithFile(fixture("sprites/sheet2.plist"), fixture("sprites/none.png"));
    cache()->addSpriteFramesWithFileContent(text, nullptr);
    cache()->addSpriteFramesWithFileContent("not a property list", rot);
    EXPECT_EQ(cache()->getSpriteFrameCount(), 0);
    EXPECT_TRUE(log.contains("cannot load the texture"));
    EXPECT_TRUE(log.contains("no texture"));
    EXPECT_TRUE(log.contains("not a property-list dictionary"));
}

TEST_F(SpriteFrameCacheTest, RectsInPointsFollowTheContentScale)
{
    corvid::test::ContentScale::set(2.0f);
    cache()->addSpriteFramesWithFile(fixture("sprites/sheet2.plist"));
    SpriteFrame* d = get("d.png");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->getRectInPixels().equals(Rect(43, 1, 5, 8)));
    EXPECT_TRUE(d->getRect().equals(Rect(21.5f, 0.5f, 2.5f, 4)));
    EXPECT_TRUE(d->getOffset().equals(Vec2(-0.5f, -0.25f)));
    EXPECT_TRUE(d->getOriginalSize().equals(Size(4.5f, 5.5f)));

    // Setters keep both forms in step.
    d->setRect(Rect(1, 2, 3, 4));
    EXPECT_TRUE(d->getRectInPixels().equals(Rect(2, 4, 6, 8)));
    d->setOffsetInPixels(Vec2(4, 6));
    EXPECT_TRUE(d->getOffset().equals(Vec2(2, 3)));

    // A sprite of it at scale 2 still draws the tile, two pixels per texel
    // being one point.
    SpriteFrame* a = get("a.png");
    Sprite* sprite = keep(Sprite::createWithSpriteFrame(a));
    EXPECT_TRUE(sprite->getContentSize().equals(Size(3, 5)));
    EXPECT_FLOAT_EQ(sprite->getQuad().tr.texCoords.u, 7 / 56.0f);
    EXPECT_FLOAT_EQ(sprite->getQuad().bl.texCoords.v, 11 / 14.0f);
}

TEST_F(SpriteFrameCacheTest, FramesCloneAndLoadTheirTextureByName)
{
    const std::string png = fixture("sprites/sheet0.png");
    SpriteFrame* byName = SpriteFrame::create(png, Rect(1, 1, 6, 10));
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->getTextureFilename(), png);
    Texture2D* loaded = byName->getTexture();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Director::getInstance()->getTextureCache()->getTextureForKey(png), loaded);

    // b, stored turned in sheet_rot.png.
    Texture2D* rot = load("sprites/sheet_rot.png");
    SpriteFrame* original = SpriteFrame::createWithTexture(rot, Rect(15, 1, 10, 6), true, Vec2::ZERO, Size(10, 6));
    SpriteFrame* copy = original->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->getTexture(), rot);
    EXPECT_TRUE(copy->getRectInPixels().equals(original->getRectInPixels()));
    EXPECT_TRUE(copy->isRotated());
    EXPECT_TRUE(copy->getOriginalSizeInPixels().equals(Size(10, 6)));

    Sprite* sprite = Sprite::createWithSpriteFrame(copy);
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setPosition(8, 8);
    frame(sprite);
    EXPECT_TRUE(drawsTile(corvid::test::tile('b'), 8, 8));
}

// ---- broken sheets ----

TEST_F(SpriteFrameCacheTest, OddValuesReadAsEmptyValuesAndOnlyNonDictionariesAreSkipped)
{
    {
        // Missing keys read as empty values and malformed strings as zeros,
        // as a ValueMap subscript and the brace forms give them.
        corvid::test::LogCapture log;
        cache()->addSpriteFramesWithFile(fixture("sprites/bad_values2.plist"));
        EXPECT_EQ(cache()->getSpriteFrameCount(), 10);
        EXPECT_EQ(get("notdict.png"), nullptr);
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.contains("\"notdict.png\""));
        struct Case {
            const char* name;
            Rect rect;
        } cases[] = {
            {"ok.png", Rect(1, 1, 6, 10)},
            {"nokey.png", Rect::ZERO},
            {"wrongtype.png", Rect::ZERO},
            {"malformed.png", Rect::ZERO},
            {"outside.png", Rect(50, 1, 10, 10)},
        };
        for (const Case& c : cases) {
            SpriteFrame* f = get(c.name);
            ASSERT_NE(f, nullptr) << c.name;
            EXPECT_TRUE(f->getRectInPixels().equals(c.rect)) << c.name;
        }
        EXPECT_TRUE(get("badoffset.png")->getOffsetInPixels().equals(Vec2::ZERO));
        EXPECT_FALSE(get("badrotated.png")->isRotated());
        EXPECT_TRUE(cache()->isSpriteFramesWithFileLoaded(fixture("sprites/bad_values2.plist")));
    }
    {
        corvid::test::LogCapture log;
        cache()->addSpriteFramesWithFile(fixture("sprites/bad_values0.plist"));
        EXPECT_TRUE(log.lines().empty());
        ASSERT_NE(get("text.png"), nullptr);
        EXPECT_EQ(get("text.png")->getRectInPixels().origin.x, 0);
        EXPECT_EQ(get("noheight.png")->getOriginalSizeInPixels().height, 0);
        EXPECT_EQ(get("array.png")->getRectInPixels().origin.y, 0);
    }
    for (const char* sheet : {"bad_noframes.plist", "bad_format.plist", "no_such.plist"}) {
        SCOPED_TRACE(sheet);
        corvid::test::LogCapture log;
        const ssize_t before = cache()->getSpriteFrameCount();
        cache()->addSpriteFramesWithFile(fixture(std::string("sprites/") + sheet));
        EXPECT_EQ(cache()->getSpriteFrameCount(), before);
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_FALSE(cache()->isSpriteFramesWithFileLoaded(fixture(std::string("sprites/") + sheet)));
    }
}

TEST_F(SpriteFrameCacheTest, SheetsWhoseTextureIsMissingAddNothing)
{
    corvid::test::TempDir dir;
    // A copy of sheet0 without its image next to it, and one naming a
    // texture that does not exist; the texture name must also be a string.
    corvid::test::writeFile(dir.path() + "/alone.plist", corvid::test::readFile(fixture("sprites/sheet0.plist")));
    std::string text = corvid::test::readFile(fixture("sprites/sheet1.plist"));
    const std::string named = text;
    text.replace(text.find("sheet0.png"), 10, "gone.png");
    corvid::test::writeFile(dir.path() + "/gone.plist", text);
    std::string wrongType = named;
    const size_t at = wrongType.find("<string>sheet0.png</string>");
    ASSERT_NE(at, std::string::npos);
    wrongType.replace(at, 27, "<integer>5</integer>");
    corvid::test::writeFile(dir.path() + "/typed.plist", wrongType);

    corvid::test::LogCapture log;
    for (const char* name : {"/alone.plist", "/gone.plist", "/typed.plist"}) {
        cache()->addSpriteFramesWithFile(dir.path() + name);
        EXPECT_FALSE(cache()->isSpriteFramesWithFileLoaded(dir.path() + name));
    }
    EXPECT_EQ(cache()->getSpriteFrameCount(), 0);
    // One line per sheet, and the texture cache's own line for each
    // picture that is missing.
    EXPECT_EQ(log.lines().size(), 5u);
    EXPECT_TRUE(log.contains("alone.png"));
    EXPECT_TRUE(log.contains("gone.png"));
    EXPECT_TRUE(log.contains("cannot load texture \"" + dir.path() + "/gone.png\": file not found"));
    EXPECT_TRUE(log.contains("textureFileName"));
}

TEST_F(SpriteFrameCacheTest, TruncatedSheetTextIsSafe)
{
    Texture2D* rot = load("sprites/sheet_rot.png");
    const std::string text = corvid::test::readFile(fixture("sprites/sheet3.plist"));
    ASSERT_FALSE(text.empty());
    for (size_t n = 0; n < text.size(); n += 7) {
        cache()->addSpriteFramesWithFileContent(text.substr(0, n), rot);
        cache()->removeSpriteFrames();
    }
    cache()->addSpriteFramesWithFileContent(text, rot);
    EXPECT_EQ(cache()->getSpriteFrameCount(), 4);
}
