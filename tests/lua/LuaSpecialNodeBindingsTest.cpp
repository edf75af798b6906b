// The special nodes from Lua: clipping nodes, the motion streak, the
// progress timer, images, render textures and the grid node. Their manifest,
// the exact texts of wrong calls, what the rows pass and keep, hostile calls
// on every function, and real pixels drawn through them on Mesa.
#include "LuaTestSupport.h"
#include "lua/LuaBinder.h"
#include "lua/tolua.h"

#include "2d/drawnodes/DrawNodeTestSupport.h"
#include "support/TestSupport.h"

#include "2d/drawnodes/ClippingNode.h"
#include "2d/drawnodes/ClippingRectangleNode.h"
#include "2d/drawnodes/Grid.h"
#include "2d/drawnodes/MotionStreak.h"
#include "2d/drawnodes/NodeGrid.h"
#include "2d/drawnodes/ProgressTimer.h"
#include "2d/drawnodes/RenderTexture.h"
#include "2d/Sprite.h"
#include "base/EventDispatcher.h"
#include "platform/Image.h"
#include "support/DirectorClockSupport.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace cc;

namespace {

// A Lua engine over a 64 x 64 Mesa surface behind a minimal GL view, the
// director in its 2-D projection (one point per pixel), and the bundle and
// writable folder in a temporary folder. Globals for scripts: `white` and
// `red` (16 x 16 textures), `pngFile` (a 37 x 23 RGBA picture).
class SnbTest : public corvid::test::LuaRenderTest {
protected:
    void SetUp() override
    {
        // An assertion that fails inside the base SetUp returns only from that function, so the
        // check that follows is needed to stop before the engine and the bundle are used.
        corvid::test::LuaRenderTest::SetUp();
        if (HasFatalFailure())
            return;
        // The trailing slash belongs to the path, since file names are appended to it. Scripts get
        // the same folder without the slash in the global folder and add their own.
        FileUtils::getInstance()->setWritablePath((bundle.path() + "/").c_str());
        pushTexture("white", solid(Color4B(255, 255, 255, 255)));
        pushTexture("red", solid(Color4B(255, 0, 0, 255)));
        setGlobal("pngFile", corvid::test::fixture("images/png_rgba.png"));
        setGlobal("folder", bundle.path());
    }

    // Makes a 16 x 16 texture of one colour. The reference from new goes into kept, so a caller
    // must not release the result.
    Texture2D* solid(Color4B c)
    {
        // Four bytes per pixel in the order r, g, b, a: 16 * 16 * 4 = 1024 bytes, the length that
        // RGBA8888 needs at this size.
        std::vector<uint8_t> bytes;
        for (int i = 0; i < 16 * 16; ++i)
            bytes.insert(bytes.end(), {c.r, c.g, c.b, c.a});
        auto* t = new Texture2D();
        EXPECT_TRUE(t->initWithData(bytes.data(), ssize_t(bytes.size()), Texture2D::PixelFormat::RGBA8888, 16, 16, Size(16, 16)));
        kept.push_back(t);
        return t;
    }

    // object_to_luaval leaves the value on top of the Lua stack and lua_setglobal pops it, so the
    // stack is level again afterwards.
    void pushTexture(const char* name, Texture2D* t)
    {
        object_to_luaval(L, "cc.Texture2D", t);
        lua_setglobal(L, name);
    }

    // The pixels of the last frame that are not black, against the pixels
    // whose centres lie in the box [x0, x1) x [y0, y1): the count of pixels
    // where the two differ.
    int mismatches(float x0, float y0, float x1, float y1, uint32_t colour) const
    {
        // With x0 = 10 and x1 = 30, pixel 10 has its centre at 10.5 and counts as inside, pixel 29
        // at 29.5 too, and pixel 30 is outside: 20 columns. Centres never fall on a whole-number
        // edge, so the strict comparisons leave no ties.
        int bad = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
                const bool inside = cx > x0 && cx < x1 && cy > y0 && cy < y1;
                // Pixels outside the box must be exactly black, so stray drawing counts as much as
                // a gap inside. An empty box therefore asks for a wholly black frame.
                bad += (px(x, y) == (inside ? colour : corvid::test::rgba(0, 0, 0))) ? 0 : 1;
            }
        return bad;
    }
};

} // namespace

// Every special node class with its base and exactly the functions its
// declaration registers.
TEST_F(SnbTest, ManifestOfTheSpecialNodeClasses)
{
    // One row per class. The function list names what the class itself registers, separated by
    // blanks; inherited functions are left to the base named beside it.
    const struct {
        const char* type;
        const char* base;
        const char* functions;
        // A reference is enough here because type_info objects live until the program ends.
        const std::type_info& cpp;
    } manifest[] = {
        {"cc.ClippingNode", "cc.Node",
         "hasContent setInverted setStencil getAlphaThreshold getStencil setAlphaThreshold isInverted create", typeid(ClippingNode)},
        {"cc.ClippingRectangleNode", "cc.Node", "isClippingEnabled setClippingEnabled getClippingRegion setClippingRegion create",
         typeid(ClippingRectangleNode)},
        {"cc.MotionStreak", "cc.Node",
         "reset setTexture getTexture tintWithColor setStartingPositionInitialized isStartingPositionInitialized isFastMode "
         "setFastMode create setBlendFunc",
         typeid(MotionStreak)},
        {"cc.ProgressTimer", "cc.Node",
         "isReverseDirection setBarChangeRate getPercentage setSprite getType getSprite setMidpoint getBarChangeRate "
         "setReverseDirection getMidpoint setPercentage setType create",
         typeid(ProgressTimer)},
        {"cc.Image", "cc.Ref",
         "new hasPremultipliedAlpha saveToFile hasAlpha isCompressed getHeight initWithImageFile getWidth getBitPerPixel "
         "getFileType getNumberOfMipmaps getRenderFormat setPVRImagesHavePremultipliedAlpha",
         typeid(Image)},
        {"cc.RenderTexture", "cc.Node",
         "new setVirtualViewport clearStencil getClearDepth getClearStencil end setClearStencil setSprite getSprite isAutoDraw "
         "setKeepMatrix setClearFlags begin saveToFile setAutoDraw setClearColor endToLua beginWithClear clearDepth "
         "getClearColor clear getClearFlags newImage setClearDepth initWithWidthAndHeight create",
         typeid(RenderTexture)},
        {"cc.NodeGrid", "cc.Node", "setTarget getGrid setGrid create", typeid(NodeGrid)},
    };
    for (const auto& entry : manifest) {
        EXPECT_TRUE(classIs(entry.type, entry.base, entry.functions));
        EXPECT_EQ(eval("tolua.type(" + std::string(entry.type) + ")"), "table") << entry.type;
        // The lookup in the other direction: the C++ type's typeid name must lead to the same Lua
        // class name.
        EXPECT_EQ(g_luaType[entry.cpp.name()], entry.type);
    }
}

// Wrong counts and arguments raise the texts of each row's form, with the
// reported counts of the class tables.
TEST_F(SnbTest, WrongCallsRaiseTheirTexts)
{
    // live() gives each object a reference of its own, so it outlives the autorelease pool, and
    // stores it in keep so the Lua value stays reachable. The globals are the receivers that the
    // table of cases calls.
    ASSERT_EQ(run(R"(
        keep = {}
        local function live(o) o:retain(); keep[#keep + 1] = o; return o end
        clip = live(cc.ClippingNode:create())
        rect = live(cc.ClippingRectangleNode:create())
        streak = live(cc.MotionStreak:create(0.5, 1, 10, {r = 255, g = 255, b = 255}, white))
        timer = live(cc.ProgressTimer:create(cc.Sprite:createWithTexture(white)))
        img = live(cc.Image:new())
        rt = live(cc.RenderTexture:create(8, 8))
        grid = live(cc.NodeGrid:create())
    )"),
              "");
    // Two kinds of text appear. Single-form rows report a bad count as a wrong number and a bad
    // type as invalid arguments. Overloaded rows and several creators report both as a wrong
    // number, which is why create(8, 'x') says 2, was expecting 2.
    const struct {
        // An explicit nil counts as an argument: getStencil(nil) reports 1. A call with a dot uses
        // its first argument as the receiver, so cc.ProgressTimer.create(sprite) reports 0.
        const char* code;
        // The ending is part of the text and differs between rows: a blank and a line end, a line
        // end and a blank, a line end alone, or nothing. Tidying one up breaks its case.
        const char* text;
    } cases[] = {
        // cc.ClippingNode
        {"clip:hasContent(1)", "cc.ClippingNode:hasContent has wrong number of arguments: 1, was expecting 0 \n"},
        {"clip:setInverted('yes')", "invalid arguments in function 'lua_cc_ClippingNode_setInverted'"},
        {"clip:setInverted()", "cc.ClippingNode:setInverted has wrong number of arguments: 0, was expecting 1 \n"},
        {"clip:setStencil({})", "invalid arguments in function 'lua_cc_ClippingNode_setStencil'"},
        {"clip:setStencil(white)", "invalid arguments in function 'lua_cc_ClippingNode_setStencil'"},
        {"clip:setAlphaThreshold(true)", "invalid arguments in function 'lua_cc_ClippingNode_setAlphaThreshold'"},
        {"clip:getStencil(nil)", "cc.ClippingNode:getStencil has wrong number of arguments: 1, was expecting 0 \n"},
        {"cc.ClippingNode:create(1)", "cc.ClippingNode:create has wrong number of arguments: 1, was expecting 0"},
        {"cc.ClippingNode:create(nil, nil)", "cc.ClippingNode:create has wrong number of arguments: 2, was expecting 0"},
        {"cc.ClippingNode.isInverted(rect)", "invalid arguments in function 'lua_cc_ClippingNode_isInverted'"},
        // cc.ClippingRectangleNode
        {"rect:setClippingRegion(5)", "invalid arguments in function 'lua_cc_ClippingRectangleNode_setClippingRegion'"},
        {"rect:setClippingEnabled(0)", "invalid arguments in function 'lua_cc_ClippingRectangleNode_setClippingEnabled'"},
        {"rect:getClippingRegion(1)", "cc.ClippingRectangleNode:getClippingRegion has wrong number of arguments: 1, was expecting 0 \n"},
        {"cc.ClippingRectangleNode:create('r')", "cc.ClippingRectangleNode:create has wrong number of arguments: 1, was expecting 1"},
        {"cc.ClippingRectangleNode:create({}, {})", "cc.ClippingRectangleNode:create has wrong number of arguments: 2, was expecting 1"},
        // cc.MotionStreak
        {"streak:reset(1)", "cc.MotionStreak:reset has wrong number of arguments: 1, was expecting 0 \n"},
        {"streak:setTexture('tex')", "invalid arguments in function 'lua_cc_MotionStreak_setTexture'"},
        {"streak:tintWithColor(3)", "invalid arguments in function 'lua_cc_MotionStreak_tintWithColor'"},
        {"streak:setFastMode({})", "invalid arguments in function 'lua_cc_MotionStreak_setFastMode'"},
        {"streak:setStartingPositionInitialized()",
         "cc.MotionStreak:setStartingPositionInitialized has wrong number of arguments: 0, was expecting 1 \n"},
        {"cc.MotionStreak:create(0.5, 1, 10, {})", "cc.MotionStreak:create has wrong number of arguments: 4, was expecting 5"},
        {"cc.MotionStreak:create(0.5, 1, 10, 7, white)", "cc.MotionStreak:create has wrong number of arguments: 5, was expecting 5"},
        {"cc.MotionStreak:create(0.5, 1, 10, {}, {})", "cc.MotionStreak:create has wrong number of arguments: 5, was expecting 5"},
        {"streak:setBlendFunc(1)", "'setBlendFunc' has wrong number of arguments: 1, was expecting 2\n"},
        // cc.ProgressTimer
        {"timer:setPercentage('half')", "invalid arguments in function 'lua_cc_ProgressTimer_setPercentage'"},
        {"timer:setMidpoint(0.5)", "invalid arguments in function 'lua_cc_ProgressTimer_setMidpoint'"},
        {"timer:setType({})", "invalid arguments in function 'lua_cc_ProgressTimer_setType'"},
        {"timer:getType(1)", "cc.ProgressTimer:getType has wrong number of arguments: 1, was expecting 0 \n"},
        {"timer:setReverseDirection(1)", "cc.ProgressTimer:setReverseDirection has wrong number of arguments: 1, was expecting 1 \n"},
        {"timer:setReverseDirection()", "cc.ProgressTimer:setReverseDirection has wrong number of arguments: 0, was expecting 1 \n"},
        {"timer:setReverseDirection(true, true)",
         "cc.ProgressTimer:setReverseDirection has wrong number of arguments: 2, was expecting 1 \n"},
        // The sprite must be a live sprite, for the creator and the setter.
        {"timer:setSprite(nil)", "invalid arguments in function 'lua_cc_ProgressTimer_setSprite'"},
        {"timer:setSprite(cc.Node:create())", "invalid arguments in function 'lua_cc_ProgressTimer_setSprite'"},
        {"cc.ProgressTimer:create(nil)", "invalid arguments in function 'lua_cc_ProgressTimer_create'"},
        {"cc.ProgressTimer:create(white)", "invalid arguments in function 'lua_cc_ProgressTimer_create'"},
        {"cc.ProgressTimer:create()", "cc.ProgressTimer:create has wrong number of arguments: 0, was expecting 1\n "},
        {"cc.ProgressTimer.create(cc.Sprite:createWithTexture(white))",
         "cc.ProgressTimer:create has wrong number of arguments: 0, was expecting 1\n "},
        // cc.Image
        {"cc.Image:new(1)", "cc.Image:Image has wrong number of arguments: 1, was expecting 0 \n"},
        {"img:saveToFile()", "cc.Image:saveToFile has wrong number of arguments: 0, was expecting 1 \n"},
        {"img:saveToFile('a.png', true, 1)", "cc.Image:saveToFile has wrong number of arguments: 3, was expecting 1 \n"},
        {"img:saveToFile('a.png', 1)", "invalid arguments in function 'lua_cc_Image_saveToFile'"},
        {"img:initWithImageFile({})", "invalid arguments in function 'lua_cc_Image_initWithImageFile'"},
        {"img:getWidth(0)", "cc.Image:getWidth has wrong number of arguments: 1, was expecting 0 \n"},
        {"cc.Image:setPVRImagesHavePremultipliedAlpha()",
         "cc.Image:setPVRImagesHavePremultipliedAlpha has wrong number of arguments: 0, was expecting 1\n "},
        {"cc.Image:setPVRImagesHavePremultipliedAlpha(1)", "invalid arguments in function 'lua_cc_Image_setPVRImagesHavePremultipliedAlpha'"},
        {"cc.Image.getWidth(rt)", "invalid arguments in function 'lua_cc_Image_getWidth'"},
        // cc.RenderTexture
        {"cc.RenderTexture:new(8)", "cc.RenderTexture:RenderTexture has wrong number of arguments: 1, was expecting 0 \n"},
        {"cc.RenderTexture:create(8)", "cc.RenderTexture:create has wrong number of arguments: 1, was expecting 2"},
        {"cc.RenderTexture:create(8, 'x')", "cc.RenderTexture:create has wrong number of arguments: 2, was expecting 2"},
        {"cc.RenderTexture:create(8, 8, 2, 0, 0)", "cc.RenderTexture:create has wrong number of arguments: 5, was expecting 2"},
        {"rt:initWithWidthAndHeight(8, 8)", "cc.RenderTexture:initWithWidthAndHeight has wrong number of arguments: 2, was expecting 3 \n"},
        {"rt:initWithWidthAndHeight(8, 8, {})",
         "cc.RenderTexture:initWithWidthAndHeight has wrong number of arguments: 3, was expecting 3 \n"},
        {"rt:beginWithClear(1, 0, 0)", "cc.RenderTexture:beginWithClear has wrong number of arguments: 3, was expecting 6 \n"},
        {"rt:beginWithClear(1, 0, 0, 'a')", "cc.RenderTexture:beginWithClear has wrong number of arguments: 4, was expecting 6 \n"},
        {"rt:beginWithClear(1, 0, 0, 1, 0, 0, 0)",
         "cc.RenderTexture:beginWithClear has wrong number of arguments: 7, was expecting 6 \n"},
        {"rt:saveToFile('a.png', 'jpg')", "cc.RenderTexture:saveToFile has wrong number of arguments: 2, was expecting 1 \n"},
        {"rt:saveToFile()", "cc.RenderTexture:saveToFile has wrong number of arguments: 0, was expecting 1 \n"},
        {"rt:saveToFile({})", "cc.RenderTexture:saveToFile has wrong number of arguments: 1, was expecting 1 \n"},
        {"rt:saveToFile('a.png', 1, 'x')", "cc.RenderTexture:saveToFile has wrong number of arguments: 3, was expecting 1 \n"},
        {"rt:saveToFile('a.png', 1, true, 1, 1)", "cc.RenderTexture:saveToFile has wrong number of arguments: 5, was expecting 1 \n"},
        {"rt:newImage(true, true)", "cc.RenderTexture:newImage has wrong number of arguments: 2, was expecting 0 \n"},
        {"rt:newImage(1)", "invalid arguments in function 'lua_cc_RenderTexture_newImage'"},
        {"rt:clear(1, 1, 1)", "cc.RenderTexture:clear has wrong number of arguments: 3, was expecting 4 \n"},
        {"rt:setVirtualViewport({}, {})", "cc.RenderTexture:setVirtualViewport has wrong number of arguments: 2, was expecting 3 \n"},
        {"rt:setVirtualViewport({}, {}, 1)", "invalid arguments in function 'lua_cc_RenderTexture_setVirtualViewport'"},
        {"rt:setClearColor(1)", "invalid arguments in function 'lua_cc_RenderTexture_setClearColor'"},
        {"rt:setClearFlags('all')", "invalid arguments in function 'lua_cc_RenderTexture_setClearFlags'"},
        {"rt:setSprite(white)", "invalid arguments in function 'lua_cc_RenderTexture_setSprite'"},
        {"rt:endToLua(1)", "cc.RenderTexture:endToLua has wrong number of arguments: 1, was expecting 0 \n"},
        {"rt['end'](rt, 1)", "cc.RenderTexture:end has wrong number of arguments: 1, was expecting 0 \n"},
        {"cc.RenderTexture.begin(img)", "invalid arguments in function 'lua_cc_RenderTexture_begin'"},
        // cc.NodeGrid
        {"grid:setTarget(5)", "invalid arguments in function 'lua_cc_NodeGrid_setTarget'"},
        {"grid:setGrid(cc.Node:create())", "invalid arguments in function 'lua_cc_NodeGrid_setGrid'"},
        {"grid:getGrid(1)", "cc.NodeGrid:getGrid has wrong number of arguments: 1, was expecting 0 \n"},
        {"cc.NodeGrid:create({})", "cc.NodeGrid:create has wrong number of arguments: 1, was expecting 0\n "},
    };
    // The cases share the globals made above, and each call is expected to fail, so their order
    // carries no meaning.
    for (const auto& c : cases)
        expectError(c.code, c.text);
}

// What the rows pass and keep: the edge cases of the class tables, nil
// objects where the operation takes them, and the forms chosen by the
// overloaded creators.
TEST_F(SnbTest, RowsPassTheirArgumentsAndKeepTheirValues)
{
    // GridBase::create does not leave the caller an owned reference, so one is taken with retain
    // before the object goes into kept, matching the textures that solid() makes with new.
    GridBase* gridBase = GridBase::create(Size(2, 2));
    ASSERT_NE(gridBase, nullptr);
    gridBase->retain();
    kept.push_back(gridBase);
    object_to_luaval(L, "cc.GridBase", gridBase);
    lua_setglobal(L, "gridBase");
    // The objects differ on purpose. other is cut down to 8 x 4 while sprite stays 16 x 16, so a
    // change of sprite shows in the timer's size. The four streaks differ only in their last
    // argument, which selects the creation form.
    ASSERT_EQ(run(R"(
        keep = {}
        local function live(o) o:retain(); keep[#keep + 1] = o; return o end
        stencil = live(cc.Node:create())
        clip = live(cc.ClippingNode:create())
        clipStencil = live(cc.ClippingNode:create(stencil))
        clipNil = live(cc.ClippingNode:create(nil))
        rect = live(cc.ClippingRectangleNode:create({x = 0, y = 0, width = 100, height = 50}))
        rectBare = live(cc.ClippingRectangleNode:create())
        sprite = live(cc.Sprite:createWithTexture(white))
        other = live(cc.Sprite:createWithTexture(red))
        other:setTextureRect({x = 0, y = 0, width = 8, height = 4})
        timer = live(cc.ProgressTimer:create(sprite))
        fromFile = live(cc.MotionStreak:create(0.5, 1, 10, {r = 255, g = 255, b = 255}, pngFile))
        fromTexture = live(cc.MotionStreak:create(0.5, 1, 10, {r = 255, g = 255, b = 255}, white))
        fromNil = live(cc.MotionStreak:create(0.5, 1, 10, {r = 255, g = 255, b = 255}, nil))
        fromNumber = live(cc.MotionStreak:create(0.5, 1, 10, {r = 255, g = 255, b = 255}, 5))
        grid = live(cc.NodeGrid:create())
    )"),
              "");
    auto* stencil = globalObject<Node>("stencil");
    ASSERT_NE(stencil, nullptr);

    // Clipping nodes: the stencil is kept (retained) and nil clears it.
    EXPECT_EQ(eval("clipStencil:getStencil() == stencil and clip:getStencil() == nil and clipNil:getStencil() == nil"), "true");
    // The count is taken while clipStencil already holds the stencil. Setting it on clip adds one,
    // and clearing both takes two away, which ends one below this number: from 3 to 4, then to 2.
    const unsigned stencilRefs = stencil->getReferenceCount();
    ASSERT_EQ(run("clip:setStencil(stencil)"), "");
    EXPECT_EQ(stencil->getReferenceCount(), stencilRefs + 1);
    ASSERT_EQ(run("clip:setStencil(nil); clipStencil:setStencil(nil)"), "");
    EXPECT_EQ(stencil->getReferenceCount(), stencilRefs - 1);
    EXPECT_EQ(eval("tostring(clip:getStencil()) .. ' ' .. tostring(clipStencil:getStencil())"), "nil nil");
    // 0.25 has an exact binary form, so it comes back from a float as the same text. The same
    // holds for the other fractions this test reads back.
    ASSERT_EQ(run("clip:setAlphaThreshold(0.25); clip:setInverted(true)"), "");
    EXPECT_EQ(eval("clip:getAlphaThreshold() .. ' ' .. tostring(clip:isInverted()) .. ' ' .. tostring(clip:hasContent())"),
              "0.25 true false");
    // nil is accepted as a boolean and means false. hasContent turns true with the first child,
    // even a plain node that draws nothing.
    ASSERT_EQ(run("clip:setInverted(nil); clip:addChild(cc.Node:create())"), "");
    EXPECT_EQ(eval("tostring(clip:isInverted()) .. ' ' .. tostring(clip:hasContent())"), "false true");

    // The rectangle as a table, and the flag.
    const std::string region = "(function(r) return r.x .. ' ' .. r.y .. ' ' .. r.width .. ' ' .. r.height end)";
    // region is the text of a Lua function in parentheses. Putting the argument list behind it
    // calls it at once, so four fields come back as one string.
    EXPECT_EQ(eval(region + "(rect:getClippingRegion())"), "0 0 100 50");
    EXPECT_EQ(eval(region + "(rectBare:getClippingRegion())"), "0 0 0 0");
    // A table with missing fields replaces the whole rectangle: the absent ones become 0, and the
    // earlier width of 100 and height of 50 are gone.
    ASSERT_EQ(run("rect:setClippingRegion({x = 1}); rect:setClippingEnabled(false)"), "");
    EXPECT_EQ(eval(region + "(rect:getClippingRegion()) .. ' ' .. tostring(rect:isClippingEnabled())"), "1 0 0 0 false");

    // The streak's creation forms: a texture first, then a file name; nil
    // takes the texture form with no texture, a number the file form.
    EXPECT_EQ(eval("fromFile:getTexture():getPixelsWide() .. ' ' .. tostring(fromTexture:getTexture() == white)"), "37 true");
    // Both calls return a streak, but neither streak has a texture. The number 5 is taken as a
    // file name, and no such picture loads.
    EXPECT_EQ(eval("tostring(fromNil:getTexture()) .. ' ' .. tostring(fromNumber:getTexture())"), "nil nil");
    ASSERT_EQ(run("fromFile:setTexture(nil)"), "");
    EXPECT_EQ(eval("tostring(fromFile:getTexture())"), "nil");
    ASSERT_EQ(run("fromFile:setTexture(red)"), "");
    EXPECT_EQ(eval("fromFile:getTexture() == red"), "true");
    auto* streak = globalObject<MotionStreak>("fromTexture");
    ASSERT_NE(streak, nullptr);
    // A streak grows points from its movement between updates. The first update records the start,
    // and a move of 20 units is well beyond the minimum segment of 1 given to create.
    ASSERT_EQ(run("fromTexture:setPosition(0, 0)"), "");
    streak->update(0.01f);
    ASSERT_EQ(run("fromTexture:setPosition(20, 0)"), "");
    streak->update(0.01f);
    // This must be fatal, because the colour checks read the first entries of the colour array,
    // which only mean something once a point exists.
    ASSERT_GT(streak->getNumberOfPoints(), 0u);
    ASSERT_EQ(run("fromTexture:tintWithColor({r = 10, g = 20, b = 30})"), "");
    // The colours are stored as bytes per vertex, so index 0 is red and index 2 is blue. The tint
    // reaches points that already exist, not just later ones.
    EXPECT_EQ(streak->getColors()[0], 10);
    EXPECT_EQ(streak->getColors()[2], 30);
    ASSERT_EQ(run("fromTexture:reset(); fromTexture:setFastMode(false); fromTexture:setStartingPositionInitialized(false)"), "");
    // reset drops the points already made. Without it, the two points from the updates above would
    // still count.
    EXPECT_EQ(streak->getNumberOfPoints(), 0u);
    EXPECT_EQ(eval("tostring(fromTexture:isFastMode()) .. ' ' .. tostring(fromTexture:isStartingPositionInitialized())"),
              "false false");
    ASSERT_EQ(run("fromTexture:setBlendFunc(1, 771)"), "");
    // Both factors are read back in C++, since the class registers no Lua getter for the blend
    // function.
    EXPECT_EQ(streak->getBlendFunc().src, 1u);
    EXPECT_EQ(streak->getBlendFunc().dst, 771u);

    // The progress timer: clamps, the stored rate, the older reverse switch.
    ASSERT_EQ(run("timer:setPercentage(150); timer:setBarChangeRate({x = 1}); timer:setReverseDirection(true)"), "");
    const std::string vec = "(function(v) return v.x .. ' ' .. v.y end)";
    // 150 percent is clamped to 100, and the missing y of the rate becomes 0.
    EXPECT_EQ(eval("timer:getPercentage() .. ' ' .. " + vec + "(timer:getBarChangeRate()) .. ' ' .. tostring(timer:isReverseDirection())"),
              "100 1 0 true");
    // The midpoint is clamped to the range from 0 to 1 on each axis, so x = 2 becomes 1 and y = -1
    // becomes 0. nil again counts as false.
    ASSERT_EQ(run("timer:setReverseDirection(nil); timer:setMidpoint({x = 2, y = -1}); timer:setType(1)"), "");
    EXPECT_EQ(eval("tostring(timer:isReverseDirection()) .. ' ' .. " + vec + "(timer:getMidpoint()) .. ' ' .. timer:getType()"),
              "false 1 0 1");
    EXPECT_EQ(eval("timer:getSprite() == sprite"), "true");
    ASSERT_EQ(run("timer:setSprite(other)"), "");
    // The timer takes its content size from the sprite it is given, so the size goes to 8x4 with
    // the replacement.
    EXPECT_EQ(eval("tostring(timer:getSprite() == other) .. ' ' .. timer:getContentSize().width .. 'x' .. timer:getContentSize().height"),
              "true 8x4");

    // The grid node: target and grid kept, nil clears them.
    auto* grid = globalObject<NodeGrid>("grid");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(run("grid:setTarget(stencil)"), "");
    EXPECT_EQ(grid->getTarget(), stencil);
    // Set from C++ so that the node holds a grid even when scripts cannot pass one. The
    // setGrid(nil) at the end then has something to clear in either case.
    grid->setGrid(gridBase);
    // The grid class is declared by the grid-action family; until it is,
    // grids reach Lua as nil.
    if (lua::isClassRegistered(L, "cc.GridBase")) {
        // Clearing first removes the grid that C++ set, so the pointer check proves that the
        // script's own setGrid call worked.
        ASSERT_EQ(run("grid:setGrid(nil); grid:setGrid(gridBase)"), "");
        EXPECT_EQ(grid->getGrid(), gridBase);
        EXPECT_EQ(eval("grid:getGrid() == gridBase and tolua.type(grid:getGrid())"), "cc.GridBase");
    }
    ASSERT_EQ(run("grid:setTarget(nil); grid:setGrid(nil)"), "");
    EXPECT_EQ(grid->getTarget(), nullptr);
    EXPECT_EQ(eval("tostring(grid:getGrid())"), "nil");
}

// Render textures from Lua: the creation forms, the clear settings and the
// forms of beginWithClear, the sprite, and the constructor's two steps.
TEST_F(SnbTest, RenderTextureRowsKeepTheirSettings)
{
    // The creators cover the two-, three- and four-argument forms. bare comes from new alone and
    // has neither texture nor sprite until it is initialised further down.
    ASSERT_EQ(run(R"(
        keep = {}
        local function live(o) o:retain(); keep[#keep + 1] = o; return o end
        rt = live(cc.RenderTexture:create(256, 256))
        rt565 = live(cc.RenderTexture:create(16, 16, 4))
        rtDepth = live(cc.RenderTexture:create(16, 16, 2, 0x88F0))
        bare = live(cc.RenderTexture:new())
    )"),
              "");
    auto* rt = globalObject<RenderTexture>("rt");
    auto* rtDepth = globalObject<RenderTexture>("rtDepth");
    ASSERT_TRUE(rt && rtDepth);
    EXPECT_EQ(rt->getPixelFormat(), Texture2D::PixelFormat::RGBA8888);
    EXPECT_EQ(globalObject<RenderTexture>("rt565")->getPixelFormat(), Texture2D::PixelFormat::RGB565);
    // 256 x 256 with no depth-stencil buffer; the four-argument form has one.
    auto depthAttachment = [](RenderTexture* r) {
        // The query needs the texture's framebuffer bound, so the previous binding is saved and
        // put back; otherwise later drawing would go into the wrong target. type starts at -1
        // because GL_NONE is 0, and a query that failed must not look like an absent buffer.
        GLint old = 0, type = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &old);
        glBindFramebuffer(GL_FRAMEBUFFER, r->getFramebuffer());
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(old));
        return type;
    };
    EXPECT_EQ(depthAttachment(rt), GL_NONE);
    EXPECT_EQ(depthAttachment(rtDepth), GL_RENDERBUFFER);
    // Size in points and width in pixels agree, so the texture is made at one pixel per point.
    EXPECT_EQ(eval("rt:getSprite():getContentSize().width .. ' ' .. rt:getSprite():getTexture():getPixelsWide()"), "256 256");

    const std::string colour = "(function(c) return c.r .. ' ' .. c.g .. ' ' .. c.b .. ' ' .. c.a end)";
    // These values probe the conversions: missing colour fields become 0, 3.9 loses its fraction,
    // and 2^40 stops at the largest 32-bit value, 4294967295. Wrapping around would have given 0.
    ASSERT_EQ(run("rt:setClearColor({r = 0.5}); rt:setClearDepth(0.25); rt:setClearStencil(3.9); rt:setClearFlags(2^40)"), "");
    EXPECT_EQ(eval(colour + "(rt:getClearColor()) .. ' ' .. rt:getClearDepth() .. ' ' .. rt:getClearStencil() .. ' ' .. rt:getClearFlags()"),
              "0.5 0 0 0 0.25 3 4294967295");
    // The class registers no getter for the keep-matrix setting, so it is only called with both
    // values and left off. Auto-draw is switched off again too, so that it does not affect the
    // captures below.
    ASSERT_EQ(run("rt:setAutoDraw(true); rt:setKeepMatrix(true); rt:setKeepMatrix(false)"), "");
    EXPECT_EQ(eval("tostring(rt:isAutoDraw())"), "true");
    ASSERT_EQ(run("rt:setAutoDraw(false)"), "");

    // Each form of beginWithClear clears its own buffers.
    const struct {
        // The argument list goes into the script as text: four, five or six numbers for a colour,
        // then a depth, then a stencil value.
        const char* args;
        // Read as flags, r, g, b, a, depth, stencil. Each extra argument adds one bit to the
        // flags: 16384, then 16384 + 256 = 16640, then 16640 + 1024 = 17664. Values that a short
        // form leaves out are stored as 0, which is why the first row loses the earlier depth of
        // 0.25 and stencil of 3.
        const char* stored;
    } clears[] = {
        {"1, 0, 0, 1", "16384 1 0 0 1 0 0"},
        {"0, 1, 0, 1, 0.5", "16640 0 1 0 1 0.5 0"},
        {"0, 0, 1, 1, 0.75, 7", "17664 0 0 1 1 0.75 7"},
    };
    for (const auto& c : clears) {
        ASSERT_EQ(run(std::string("rt:beginWithClear(") + c.args + "); rt:endToLua()"), "") << c.args;
        EXPECT_EQ(eval("rt:getClearFlags() .. ' ' .. " + colour + "(rt:getClearColor()) .. ' ' .. rt:getClearDepth() .. ' ' .. rt:getClearStencil()"),
                  c.stored)
            << c.args;
    }
    // begin, clear and end only queue commands. This runs the three captures before the separate
    // clears are queued.
    renderer->render();
    ASSERT_EQ(run("rt:clear(0, 0, 0, 0); rt:clearDepth(1); rt:clearStencil(0)"), "");
    // clearDepth also stores its argument as the clear depth, replacing the 0.75 from the last
    // capture.
    EXPECT_EQ(eval("rt:getClearDepth()"), "1");
    renderer->render();

    // The sprite: nil clears it, a sprite is kept.
    ASSERT_EQ(run("shown = rt:getSprite(); rt:setSprite(nil)"), "");
    EXPECT_EQ(eval("tostring(rt:getSprite())"), "nil");
    ASSERT_EQ(run("rt:setSprite(shown)"), "");
    EXPECT_EQ(eval("rt:getSprite() == shown"), "true");

    // new makes the object; initWithWidthAndHeight makes its texture once.
    EXPECT_EQ(eval("tostring(bare:getSprite()) .. ' ' .. tostring(bare:newImage())"), "nil nil");
    // Lua evaluates the operands from left to right, so the first call makes the texture and
    // returns true, and the second finds it already made and returns false.
    EXPECT_EQ(eval("tostring(bare:initWithWidthAndHeight(16, 8, 2)) .. ' ' .. tostring(bare:initWithWidthAndHeight(16, 8, 2))"),
              "true false");
    // The size is the one from the successful call, 16 wide and 8 high. Unequal sides would expose
    // swapped arguments.
    EXPECT_EQ(eval("bare:getSprite():getContentSize().width .. 'x' .. bare:getSprite():getContentSize().height"), "16x8");
    EXPECT_EQ(eval("tostring(cc.RenderTexture:new():initWithWidthAndHeight(4, 4, 2, 0x81A5))"), "true");
}

// A clipping node built from Lua shows its child only inside the stencil
// (outside it when inverted, nowhere once the stencil is cleared with nil);
// a clipping rectangle only inside its region.
TEST_F(SnbTest, ClippingNodesFromLuaShowTheirChildOnlyInsideTheStencil)
{
    // The stencil is 20 x 12 at (10, 20), so it covers columns 10 to 29 and rows 20 to 31. Both
    // children fill the whole 64 x 64 surface, so a black pixel can only come from the clipping.
    // The stencil is a local because the clipping node retains it.
    ASSERT_EQ(run(R"(
        keep = {}
        local function live(o) o:retain(); keep[#keep + 1] = o; return o end
        local stencil = cc.LayerColor:create({r = 255, g = 255, b = 255, a = 255}, 20, 12)
        stencil:setPosition(10, 20)
        clip = live(cc.ClippingNode:create(stencil))
        clip:addChild(cc.LayerColor:create({r = 255, g = 0, b = 0, a = 255}, 64, 64))
        rect = live(cc.ClippingRectangleNode:create({x = 8, y = 4, width = 16, height = 24}))
        rect:addChild(cc.LayerColor:create({r = 0, g = 255, b = 0, a = 255}, 64, 64))
    )"),
              "");
    const uint32_t red = corvid::test::rgba(255, 0, 0), green = corvid::test::rgba(0, 255, 0);
    auto* clip = globalObject<ClippingNode>("clip");
    auto* rect = globalObject<ClippingRectangleNode>("rect");
    ASSERT_TRUE(clip && rect);
    frame(clip);
    EXPECT_EQ(mismatches(10, 20, 30, 32, red), 0);
    EXPECT_EQ(px(15, 25), red);

    ASSERT_EQ(run("clip:setInverted(true)"), "");
    frame(clip);
    // Black is both the colour inside the box and the colour outside it here, so the count is
    // simply the number of pixels that are not black: 4096 - 240 = 3856.
    EXPECT_EQ(mismatches(10, 20, 30, 32, corvid::test::rgba(0, 0, 0)), 64 * 64 - 20 * 12) << "red everywhere but the stencil";
    // One point in the hole and one outside it pin down which side is shown; the count alone would
    // not.
    EXPECT_EQ(px(15, 25), corvid::test::rgba(0, 0, 0));
    EXPECT_EQ(px(5, 5), red);

    ASSERT_EQ(run("clip:setInverted(false); clip:setStencil(nil)"), "");
    frame(clip);
    // The box is empty, so the colour passed plays no part and each pixel has to be black.
    EXPECT_EQ(mismatches(0, 0, 0, 0, red), 0) << "no stencil: nothing shows";

    frame(rect);
    // The region starts at (8, 4) and is 16 x 24, so its far corner is (24, 28).
    EXPECT_EQ(mismatches(8, 4, 24, 28, green), 0);
    ASSERT_EQ(run("rect:setClippingRegion({x = 0, y = 32, width = 64, height = 8})"), "");
    frame(rect);
    // The new region lies wholly above the old one, so pixels left over from the old region would
    // count as mismatches.
    EXPECT_EQ(mismatches(0, 32, 64, 40, green), 0);
    ASSERT_EQ(run("rect:setClippingEnabled(false)"), "");
    frame(rect);
    // With clipping off, the child fills the surface although a region is still set.
    EXPECT_EQ(mismatches(0, 0, 64, 64, green), 0);
}

// A progress timer built from Lua at 50 percent draws half its sprite: the
// left half as a bar growing from the left, the right half as a clockwise
// sweep from twelve o'clock.
TEST_F(SnbTest, ProgressTimerAtHalfDrawsHalfItsSprite)
{
    // The 16 x 16 sprite at scale 2 covers 32 pixels centred on (32, 32), which is 16 to 48 on
    // both axes. The change rate (1, 0) lets only the width follow the percentage, and the
    // midpoint x of 0 fixes the left edge.
    ASSERT_EQ(run(R"(
        keep = {}
        timer = cc.ProgressTimer:create(cc.Sprite:createWithTexture(white))
        timer:retain()
        keep[1] = timer
        timer:setPosition(32, 32)
        timer:setScale(2)
        timer:setType(1)
        timer:setMidpoint({x = 0, y = 0})
        timer:setBarChangeRate({x = 1, y = 0})
        timer:setPercentage(50)
    )"),
              "");
    const uint32_t white = corvid::test::rgba(255, 255, 255);
    auto* timer = globalObject<ProgressTimer>("timer");
    ASSERT_NE(timer, nullptr);
    frame(timer);
    // Half of the 32 columns from the left: 16 to 32, at full height.
    EXPECT_EQ(mismatches(16, 16, 32, 48, white), 0);

    ASSERT_EQ(run("timer:setPercentage(100)"), "");
    frame(timer);
    EXPECT_EQ(mismatches(16, 16, 48, 48, white), 0);

    // Type 0 is the sweep. It turns about the midpoint, so that moves to the centre; left at the
    // corner (0, 0), half a turn would not give half the sprite.
    ASSERT_EQ(run("timer:setType(0); timer:setMidpoint({x = 0.5, y = 0.5}); timer:setPercentage(50)"), "");
    frame(timer);
    EXPECT_EQ(mismatches(32, 16, 48, 48, white), 0);
    // Going to 49 and back makes the final call a real change of value after the direction was
    // switched.
    ASSERT_EQ(run("timer:setReverseDirection(true); timer:setPercentage(49); timer:setPercentage(50)"), "");
    frame(timer);
    EXPECT_EQ(mismatches(16, 16, 32, 48, white), 0) << "reversed: the sweep runs counter-clockwise";
}

// A render texture drawn into from Lua holds the pixels drawn: read back
// with newImage (an image the script owns) and shown by the node's sprite.
TEST_F(SnbTest, RenderTextureDrawnFromLuaHoldsThePixelsDrawn)
{
    // The box is 10 x 5 at (2, 3), which covers columns 2 to 11 and rows 3 to 7 of the texture.
    // visit has to stand between beginWithClear and endToLua for the box to land in the texture.
    ASSERT_EQ(run(R"(
        keep = {}
        rt = cc.RenderTexture:create(32, 16)
        rt:retain()
        keep[1] = rt
        local box = cc.LayerColor:create({r = 255, g = 0, b = 0, a = 255}, 10, 5)
        box:setPosition(2, 3)
        rt:beginWithClear(0, 0, 1, 1)
        box:visit()
        rt:endToLua()
    )"),
              "");
    // The capture is only queued so far. Rendering has to come before newImage, or there would be
    // nothing drawn to read back.
    renderer->render();
    // The argument chooses the row order: none and true give the same picture with the top row
    // first, and false leaves the bottom row first.
    ASSERT_EQ(run("img = rt:newImage(); raw = rt:newImage(false); same = rt:newImage(true)"), "");
    // Emptying the pool here does what the end of a frame would do to objects that nobody owns.
    // The images have to survive it.
    PoolManager::getInstance()->getCurrentPool()->clear();
    auto* image = globalObject<Image>("img");
    auto* raw = globalObject<Image>("raw");
    auto* same = globalObject<Image>("same");
    ASSERT_TRUE(image && raw && same) << "the images are the script's: the frame's pool does not free them";
    // The one reference is the script's own, so a single release from the script frees the image.
    EXPECT_EQ(image->getReferenceCount(), 1u);
    EXPECT_EQ(eval("tolua.type(img) .. ' ' .. img:getWidth() .. 'x' .. img:getHeight() .. ' ' .. img:getRenderFormat()"),
              "cc.Image 32x16 2");
    ASSERT_EQ(image->getDataLen(), 32 * 16 * 4);
    int bad = 0;
    for (int row = 0; row < 16; ++row)
        for (int x = 0; x < 32; ++x) {
            // For example, row 0 of the image is y = 15 in the texture, and row 12 is y = 3, the
            // lowest row of the box.
            const int y = 15 - row; // newImage() gives the top row first
            const bool inBox = x >= 2 && x < 12 && y >= 3 && y < 8;
            const unsigned char* p = image->getData() + (row * 32 + x) * 4;
            // raw is indexed by y, not by row, so the same point of the texture is compared in
            // both images.
            const unsigned char* q = raw->getData() + (y * 32 + x) * 4;
            // The conditional binds more loosely than &&, so a pixel passes only when its colour
            // and its alpha are both right: red inside the box, blue outside, opaque everywhere.
            bad += (inBox ? (p[0] == 255 && p[2] == 0) : (p[0] == 0 && p[2] == 255)) && p[3] == 255 ? 0 : 1;
            bad += std::equal(p, p + 4, q) ? 0 : 1;
        }
    EXPECT_EQ(bad, 0);
    // The images hold the same number of bytes, so the length of the first bounds the comparison
    // for both.
    EXPECT_TRUE(std::equal(image->getData(), image->getData() + image->getDataLen(), same->getData()));

    // The node shows the texture centred on its position.
    ASSERT_EQ(run("rt:setPosition(32, 32)"), "");
    // A 32 x 16 sprite centred on (32, 32) has its lower left corner at (16, 24). The checks that
    // follow add that corner to texture coordinates.
    frame(globalObject<RenderTexture>("rt"));
    // Column 2 is the first one of the red box, column 12 the first one past it, and x = 15 lies
    // just outside the sprite, where the frame is black.
    EXPECT_EQ(px(16 + 2, 24 + 3), corvid::test::rgba(255, 0, 0));
    EXPECT_EQ(px(16 + 12, 24 + 3), corvid::test::rgba(0, 0, 255));
    EXPECT_EQ(px(15, 24), corvid::test::rgba(0, 0, 0));

    // The script releases its images.
    ASSERT_EQ(run("img:release(); raw:release(); same:release()"), "");
    // The Lua variable still exists after the release, but the object behind it is gone, and
    // isnull reports that.
    EXPECT_EQ(eval("tostring(tolua.isnull(img))"), "true");
}

// A script's capture left open, or closed without being opened or out of
// order, changes nothing outside the render texture: the director's frames
// still show the scene, with the director's projection as it was. (What a
// frame draws after an open begin goes into the texture, as asked; the next
// frames are the scene's.)
TEST_F(SnbTest, UnpairedCapturesFromScriptsLeaveTheFramesAlone)
{
    Director* director = Director::getInstance();
    // The clock advances in fixed steps, so the frames do not depend on how fast the test runs.
    director->setClock(corvid::test::steppingClock(1000000 + corvid::test::kFrameMicros));
    director->getEventDispatcher()->setEnabled(true);
    // The red layer fills the whole surface, so a capture that leaks into the screen, or a frame
    // that goes elsewhere, changes the pixels.
    ASSERT_EQ(run(R"(
        keep = {}
        local scene = cc.Scene:create()
        scene:addChild(cc.LayerColor:create({r = 255, g = 0, b = 0, a = 255}, 64, 64))
        cc.Director:getInstance():runWithScene(scene)
        rt = cc.RenderTexture:create(16, 16)
        rt:retain()
        keep[1] = rt
        other = cc.RenderTexture:create(16, 16)
        other:retain()
        keep[2] = other
    )"),
              "");
    director->mainLoop(); // the first frame only starts the clock
    // A copy and not a reference, because the frames that follow work on the same matrix stack.
    const Mat4 projection = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    // Runs one frame and checks three things that a stray capture could disturb: the bound
    // framebuffer, the screen's pixels and the projection matrix.
    auto frameShowsTheScene = [&](const std::string& step) {
        director->mainLoop();
        // mainLoop does not go through frame(), so the pixels that mismatches() looks at have to
        // be refreshed here.
        pixels = fx->ctx.readPixels();
        GLint fbo = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
        // 0 is the window's own framebuffer. Any other number means that a render texture is still
        // bound after the frame.
        EXPECT_EQ(fbo, 0) << step;
        EXPECT_EQ(mismatches(0, 0, 64, 64, corvid::test::rgba(255, 0, 0)), 0) << step;
        EXPECT_TRUE(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION) == projection) << step;
    };
    frameShowsTheScene("before any capture");
    const struct {
        const char* code;
        const char* step;
        // True when the script ends with a capture still open. The frame that follows is then
        // drawn into the texture, so it runs without a check of the screen.
        bool leftOpen;
    } steps[] = {
        {"rt:endToLua()", "an end without a begin", false},
        {"rt['end'](rt); rt:endToLua()", "two ends without a begin", false},
        {"rt:begin()", "a begin left open", true},
        {"rt:beginWithClear(0, 1, 0, 1)", "a begin with a clear left open", true},
        {"rt:begin(); rt:begin(); rt:endToLua()", "a second begin of an open capture", false},
        {"rt:begin(); rt:beginWithClear(0, 1, 0, 1); rt:clear(1, 1, 1, 1); rt:clearDepth(1); rt:endToLua()",
         "clears inside an open capture", false},
        {"rt:begin(); other:begin(); rt:endToLua(); other:endToLua()", "captures closed out of order", false},
        {"rt:begin(); other:begin(); other:endToLua()", "an outer capture left open", true},
        {"rt:clear(0, 0, 1, 1); rt:endToLua()", "a clear followed by an end", false},
    };
    // The steps share rt and other and run one after another, so whatever a step leaves behind is
    // carried into the next. The second frame is checked in both cases.
    for (const auto& s : steps) {
        ASSERT_EQ(run(s.code), "") << s.step;
        if (!s.leftOpen)
            frameShowsTheScene(s.step);
        else
            director->mainLoop();
        frameShowsTheScene(std::string(s.step) + ", the next frame");
    }
    // Captures still work after all that.
    ASSERT_EQ(run(R"(
        rt:beginWithClear(0, 1, 0, 1)
        rt:endToLua()
    )"),
              "");
    // Draws only the queued capture, without a full frame, before the image is read.
    director->getRenderer()->render();
    ASSERT_EQ(run("img = rt:newImage()"), "");
    Image* image = globalObject<Image>("img");
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->getDataLen(), 16 * 16 * 4);
    // Byte 1 is the green of the first pixel and byte 0 its red, so the texture holds the clear
    // colour of this last capture and not the scene's red.
    EXPECT_EQ(image->getData()[1], 255);
    EXPECT_EQ(image->getData()[0], 0);
    ASSERT_EQ(run("img:release()"), "");
}

// Images from Lua: a picture read and its properties, files that are not
// pictures (missing, empty, junk, cut short, a folder) read as false and
// leave the image empty, and saves with isToRGB true by default.
TEST_F(SnbTest, ImagesFromLuaReadFilesAndRefuseBadOnes)
{
    const std::string png = corvid::test::readFile(corvid::test::fixture("images/png_rgba.png"));
    // The picture must be long enough that half of it, and its first 8 bytes, are truly cut short.
    ASSERT_GT(png.size(), 100u);
    corvid::test::writeFile(bundle.file("empty.png"), "");
    corvid::test::writeFile(bundle.file("junk.png"), std::string(300, 'x'));
    corvid::test::writeFile(bundle.file("cut.png"), png.substr(0, png.size() / 2));
    // Eight bytes are just the PNG signature, so the file looks like a picture by its start but
    // has no header or data.
    corvid::test::writeFile(bundle.file("header.png"), png.substr(0, 8));
    // describe joins the properties in a fixed order: size, file type, render format, bits per
    // pixel, alpha, compressed, premultiplied, mipmaps. An image that was never loaded is
    // described first, to have its defaults on record.
    ASSERT_EQ(run(R"(
        keep = {}
        img = cc.Image:new()
        img:retain()
        keep[1] = img
        function describe(i)
            return i:getWidth() .. 'x' .. i:getHeight() .. ' ' .. i:getFileType() .. ' ' .. i:getRenderFormat() .. ' ' ..
                   i:getBitPerPixel() .. ' ' .. tostring(i:hasAlpha()) .. ' ' .. tostring(i:isCompressed()) .. ' ' ..
                   tostring(i:hasPremultipliedAlpha()) .. ' ' .. i:getNumberOfMipmaps()
        end
        empty = describe(img)
    )"),
              "");
    EXPECT_EQ(eval("empty"), "0x0 10 -1 0 false false true 0");
    EXPECT_EQ(eval("img:initWithImageFile(pngFile)"), "true");
    // Compared with the empty image, the mipmap count stays 0 and the premultiplied flag stays
    // true, while the size, the types, the bit depth and the alpha flag change.
    EXPECT_EQ(eval("describe(img)"), "37x23 1 2 32 true false true 0");

    // The list includes an empty name and a dot, which name no picture file. missing.png is simply
    // never written.
    for (const char* bad : {"missing.png", "empty.png", "junk.png", "cut.png", "header.png", "", "."}) {
        // A new image for each name, so the 0x0 that follows cannot be left over from an earlier
        // round.
        ASSERT_EQ(run("other = cc.Image:new()"), "");
        EXPECT_EQ(eval(std::string("other:initWithImageFile('") + bad + "')"), "false") << bad;
        // An image without pixels refuses to save and returns false, so a failed read cannot end
        // in an empty picture file.
        EXPECT_EQ(eval("other:getWidth() .. 'x' .. other:getHeight() .. ' ' .. tostring(other:saveToFile(folder .. '/no.png'))"),
                  "0x0 false")
            << bad;
        // A bad file read into an image that holds a picture keeps it whole.
        ASSERT_EQ(run(std::string("img:initWithImageFile('") + bad + "')"), "") << bad;
    }
    EXPECT_EQ(eval("tostring(img:initWithImageFile(folder))"), "false");

    // isToRGB defaults to true: the saved picture has no alpha channel.
    ASSERT_EQ(run("assert(img:initWithImageFile(pngFile))"), "");
    // The two saves differ only in the last argument; reading both files back shows what it does.
    EXPECT_EQ(eval("tostring(img:saveToFile(folder .. '/rgb.png')) .. ' ' .. tostring(img:saveToFile(folder .. '/rgba.png', false))"),
              "true true");
    // The function is built and called in one expression, because eval takes an expression.
    // Without alpha, the file comes back as format 3 with 24 bits per pixel.
    EXPECT_EQ(eval("(function() local i = cc.Image:new(); i:initWithImageFile(folder .. '/rgb.png'); return describe(i) end)()"),
              "37x23 1 3 24 false false false 0");
    // With the flag false, the alpha survives, and the description equals that of the source
    // picture.
    EXPECT_EQ(eval("(function() local i = cc.Image:new(); i:initWithImageFile(folder .. '/rgba.png'); return describe(i) end)()"),
              "37x23 1 2 32 true false true 0");

    ASSERT_EQ(run("cc.Image:setPVRImagesHavePremultipliedAlpha(true); cc.Image:setPVRImagesHavePremultipliedAlpha(nil)"), "");
}

// Saves of a render texture from Lua: each form returns true and writes its
// file once the renderer runs; a Lua function given as a fourth value is
// never called; names leaving the writable folder are refused.
TEST_F(SnbTest, RenderTextureSavesFromLuaWriteTheirFiles)
{
    // The second argument may be a boolean, where true keeps the alpha, or a number that selects
    // the file type, with the boolean moving to third place. The saves follow one clear and only
    // queue their work, so the returned text exists before any file does.
    ASSERT_EQ(run(R"(
        keep = {}
        rt = cc.RenderTexture:create(8, 4)
        rt:retain()
        keep[1] = rt
        rt:clear(1, 0, 0, 1)
        called = false
        results = table.concat({tostring(rt:saveToFile('name.png')), tostring(rt:saveToFile('rgb.png', false)),
                                tostring(rt:saveToFile('typed.jpg', 0, false)), tostring(rt:saveToFile('typed.png', 1)),
                                tostring(rt:saveToFile('nilrgba.png', nil)), tostring(rt:saveToFile('ignored.png', true, 'x')),
                                tostring(rt:saveToFile('callback.png', 1, true, function() called = true end)),
                                tostring(rt:saveToFile('named.png', true, function() called = true end)),
                                tostring(rt:saveToFile('../up.png')), tostring(rt:saveToFile('/abs.png'))}, ' ')
    )"),
              "");
    // Eight names are accepted. The last two are refused at once: one climbs out of the folder and
    // the other is absolute.
    EXPECT_EQ(eval("results"), "true true true true true true true true false false");
    // The files are written here, so the checks below must come after it.
    renderer->render();
    EXPECT_EQ(eval("called"), "false");
    for (const char* name : {"name.png", "rgb.png", "typed.jpg", "typed.png", "nilrgba.png", "ignored.png", "callback.png", "named.png"}) {
        // ok and i are globals because each run is a separate chunk, and the eval that follows
        // reads them.
        ASSERT_EQ(run(std::string("i = cc.Image:new(); ok = i:initWithImageFile(folder .. '/") + name + "')"), "") << name;
        EXPECT_EQ(eval("tostring(ok) .. ' ' .. i:getWidth() .. 'x' .. i:getHeight()"), "true 8x4") << name;
    }
    // isRGBA false (and nil) writes without alpha; true keeps it.
    EXPECT_EQ(eval("(function() local i = cc.Image:new(); i:initWithImageFile(folder .. '/rgb.png'); return i:getRenderFormat() end)()"),
              "3");
    EXPECT_EQ(eval("(function() local i = cc.Image:new(); i:initWithImageFile(folder .. '/nilrgba.png'); return i:getRenderFormat() end)()"),
              "3");
    // name.png was saved without a second argument, so format 2 here shows that a render texture
    // keeps its alpha by default, unlike Image, whose saves drop it.
    EXPECT_EQ(eval("(function() local i = cc.Image:new(); i:initWithImageFile(folder .. '/name.png'); return i:getRenderFormat() end)()"),
              "2");
}

// Render texture sizes that are empty, negative or beyond the largest
// texture give nil (or false), and nothing is allocated for them.
TEST_F(SnbTest, RenderTextureSizesThatCannotBeHeldGiveNil)
{
    // The entries are Lua source, so 0/0 is NaN and 2^31 is one more than the largest 32-bit
    // signed number. The later ones have a valid size but a third or fourth argument that cannot
    // be used.
    const char* sizes[] = {"0, 0",         "0, 16",        "16, -1",         "-2^31, 8",          "2^31, 2^31", "1e300, 1",
                           "0/0, 8",       "1e5, 1e5",     "16, 16, 0",      "16, 16, 99",        "16, 16, 2^40",
                           "16, 16, 2, 12345"};
    for (const std::string args : sizes) {
        EXPECT_EQ(eval("cc.RenderTexture:create(" + args + ")"), "nil") << args;
        // One comma means that only a width and a height are given. initWithWidthAndHeight needs
        // at least three arguments, so "0, 16" gets ", 2" appended; without it the call would
        // raise an error about the count and never reach the size check.
        const bool sized = std::count(args.begin(), args.end(), ',') == 1;
        EXPECT_EQ(eval("cc.RenderTexture:new():initWithWidthAndHeight(" + args + (sized ? ", 2)" : ")")), "false") << args;
    }
    // The smallest valid size succeeds, so the nil results come from the arguments and not from a
    // creator that always fails.
    EXPECT_EQ(eval("tolua.type(cc.RenderTexture:create(1, 1))"), "cc.RenderTexture");
}

// Every function of the special node classes called with nil, wrong types,
// destroyed receivers and arguments, NaN, huge numbers and short lists: a
// Lua error or a return, never a crash; the nodes still draw afterwards.
TEST_F(SnbTest, HostileCallsRaiseOrReturn)
{
    Director* director = Director::getInstance();
    director->setClock(corvid::test::steppingClock(1000000 + corvid::test::kFrameMicros));
    director->getEventDispatcher()->setEnabled(true);
    // Image saves take any path: the hammer's texts land in the temporary
    // folder.
    struct SnbInFolder {
        // The folder to return to, recorded by the constructor before it leaves.
        char cwd[4096] = {};
        // Stays false when either step fails, and the destructor then leaves the working folder
        // alone.
        bool moved = false;
        // The && makes chdir run only after getcwd succeeded, so the process never moves without
        // knowing the way back.
        explicit SnbInFolder(const std::string& folder) { moved = getcwd(cwd, sizeof cwd) && chdir(folder.c_str()) == 0; }
        // Runs when the test returns early from a failed assertion too, so other tests do not
        // inherit the changed folder.
        ~SnbInFolder()
        {
            if (moved && chdir(cwd) != 0)
                ADD_FAILURE() << "could not return to " << cwd;
        }
    } inFolder(bundle.path());
    ASSERT_TRUE(inFolder.moved);
    // dead, deadRt and deadImage are made without live(), so nothing but the pool holds them. The
    // receivers in instances are grouped by class name, which is also the key under which the
    // script below finds each class's functions.
    ASSERT_EQ(run(R"(
        keep = {}
        local function live(o) o:retain(); keep[#keep + 1] = o; return o end
        dead = cc.Node:create()
        deadRt = cc.RenderTexture:create(4, 4)
        deadImage = cc.Image:new()
        sprite = live(cc.Sprite:createWithTexture(white))
        node = live(cc.Node:create())
        local loaded = live(cc.Image:new())
        loaded:initWithImageFile(pngFile)
        instances = {
            ["cc.ClippingNode"] = {live(cc.ClippingNode:create(cc.Sprite:createWithTexture(white))), live(cc.ClippingNode:create())},
            ["cc.ClippingRectangleNode"] = {live(cc.ClippingRectangleNode:create({x = 0, y = 0, width = 8, height = 8}))},
            ["cc.MotionStreak"] = {live(cc.MotionStreak:create(0.5, 1, 10, {r = 255, g = 255, b = 255}, white)),
                                   live(cc.MotionStreak:create(0.5, -1, 4, {}, nil))},
            ["cc.ProgressTimer"] = {live(cc.ProgressTimer:create(cc.Sprite:createWithTexture(red)))},
            ["cc.Image"] = {live(cc.Image:new()), loaded},
            ["cc.RenderTexture"] = {live(cc.RenderTexture:create(16, 8)), live(cc.RenderTexture:new()),
                                    live(cc.RenderTexture:create(8, 8, 2, 0x88F0))},
            ["cc.NodeGrid"] = {live(cc.NodeGrid:create())},
        }
        instances["cc.MotionStreak"][1]:setPosition(5, 5)
        instances["cc.MotionStreak"][1]:setPosition(30, 9)
    )"),
              "");
    // Destroys the three unretained objects while their Lua values remain, which gives the script
    // receivers and arguments whose C++ object is gone.
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(eval("tolua.isnull(dead) and tolua.isnull(deadRt) and tolua.isnull(deadImage)"), "true");
    // values.n is written out because the list starts with nil and # is unreliable with holes.
    // Index 18 yields one more nil. pcall absorbs the Lua errors, so only a crash or a mistake in
    // the script itself can show. Names that begin with two underscores are metamethods and are
    // passed over.
    std::string error = run(R"(
        local values = {n = 17, nil, true, "text", 0/0, 1e300, -1e300, 2^31, -2^53, {}, {x = 0/0, y = 1e300, width = -1e300,
                        height = 2^31, r = 1e300, g = -1, b = 0/0, a = 2}, print, dead, deadRt, node, sprite, white, "../up.png"}
        local calls = 0
        local function hammer(f, self)
            for i = 1, values.n + 1 do
                for j = 1, values.n + 1, 2 do
                    pcall(f, self, values[i])
                    pcall(f, self, values[i], values[j])
                    pcall(f, self, values[i], values[j], values[i])
                    pcall(f, self, values[i], values[j], values[i], values[j])
                    pcall(f, self, values[i], values[j], values[i], values[j], values[i])
                    pcall(f, self, values[i], values[j], values[i], values[j], values[i], values[j])
                    calls = calls + 6
                end
            end
            pcall(f, self)
        end
        -- newImage gives the caller an image to release: it is hammered
        -- below with its results released.
        local skip = {newImage = true}
        for className, live in pairs(instances) do
            local mt = debug.getregistry()[className]
            for name, f in pairs(mt) do
                if type(f) == "function" and not name:find("^__") and not skip[name] then
                    for _, self in ipairs({5, "x", {}, dead, deadRt, deadImage, cc.Node, node, white}) do hammer(f, self) end
                    for _, self in ipairs(live) do hammer(f, self) end
                    hammer(f, nil)
                end
            end
        end
        for _, rt in ipairs(instances["cc.RenderTexture"]) do
            for _, v in ipairs({true, false, 0, "x", {}}) do
                local ok, image = pcall(rt.newImage, rt, v)
                if ok and image then image:release() end
            end
            local image = rt:newImage()
            if image then image:release() end
        end
        __calls = calls
    )");
    EXPECT_EQ(error, "");
    // One hammer round counts 18 * 9 * 6 = 972 calls, and each function gets at least 11 rounds,
    // so the bound shows that functions were found and called; it does not show that each class
    // was covered.
    EXPECT_GT(std::stoi(eval("__calls")), 10000);
    // Captures left open close with the frame; queued saves run.
    for (int i = 0; i < 3; ++i)
        director->mainLoop();

    // The nodes are still sound: each draws what it should.
    ASSERT_EQ(run(R"(
        clip = instances["cc.ClippingNode"][1]
        local stencil = cc.LayerColor:create({r = 255, g = 255, b = 255, a = 255}, 8, 8)
        clip:setStencil(stencil)
        clip:setInverted(false)
        clip:setAlphaThreshold(1)
        clip:setPosition(0, 0)
        clip:setScale(1)
        clip:setVisible(true)
        clip:removeAllChildren()
        clip:addChild(cc.LayerColor:create({r = 255, g = 0, b = 0, a = 255}, 64, 64))
        grid = instances["cc.NodeGrid"][1]
        grid:setTarget(nil)
        grid:setGrid(nil)
        rt = instances["cc.RenderTexture"][1]
        rt:setSprite(nil)
        rt:setVirtualViewport({x = 0, y = 0}, {x = 0, y = 0, width = 16, height = 8}, {x = 0, y = 0, width = 16, height = 8})
        rt:setKeepMatrix(false)
        rt:beginWithClear(0, 1, 0, 1)
        rt:endToLua()
    )"),
              "");
    // The render texture's settings were put back by the script above, because the hammering
    // leaves arbitrary values in them. This draws the green clear.
    director->getRenderer()->render();
    auto* clip = globalObject<ClippingNode>("clip");
    ASSERT_NE(clip, nullptr);
    // The clipping node likewise got its position, scale, visibility, threshold, stencil and
    // children set again, so the frame depends on nothing that the random calls stored.
    frame(clip);
    EXPECT_EQ(mismatches(0, 0, 8, 8, corvid::test::rgba(255, 0, 0)), 0);
    ASSERT_EQ(run("img = rt:newImage()"), "");
    Image* image = globalObject<Image>("img");
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->getDataLen(), 16 * 8 * 4);
    EXPECT_EQ(image->getData()[1], 255);
    // The data is 16 * 8 * 4 = 512 bytes, and index 509 is the green of the last pixel. With the
    // first pixel checked above, the clear reached both ends of the texture.
    EXPECT_EQ(image->getData()[16 * 8 * 4 - 3], 255);
    ASSERT_EQ(run("img:release(); clip:setStencil(nil)"), "");
    // A grid node made its own target draws its children once.
    ASSERT_EQ(run("grid:setTarget(grid); grid:addChild(cc.LayerColor:create({r = 0, g = 0, b = 255, a = 255}, 8, 8))"), "");
    // The node is its own target here, so following the target without a check for this case would
    // visit it again and again.
    frame(globalObject<NodeGrid>("grid"));
    EXPECT_EQ(mismatches(0, 0, 8, 8, corvid::test::rgba(0, 0, 255)), 0);
    // Drops the node's reference to itself, so that it does not keep itself alive.
    ASSERT_EQ(run("grid:setTarget(nil)"), "");
}

// Several captures of one render texture in a frame (a clear, then a
// drawing, as a painting script does per touch) draw each once, and a save
// queued inside one of them runs once: the node lives on.
TEST_F(SnbTest, SeveralCapturesInOneFrameDrawOnceAndKeepTheNode)
{
    // The first capture is empty and the second one draws the veil. The save is queued between the
    // begin and the end of the second, so it has to cope with being run as part of that capture.
    ASSERT_EQ(run(R"(
        keep = {}
        rt = cc.RenderTexture:create(8, 8)
        rt:retain()
        keep[1] = rt
        local veil = cc.LayerColor:create({r = 255, g = 255, b = 255, a = 128}, 8, 8)
        rt:begin()
        rt:endToLua()
        rt:begin()
        veil:visit()
        ok = rt:saveToFile('inside.png')
        rt:endToLua()
    )"),
              "");
    EXPECT_EQ(eval("ok"), "true");
    // The save is queued, so the file is written and any reference held for it is given back
    // during this call.
    renderer->render();
    // If the queued save ran twice and gave its reference back twice, the node would be gone once
    // the pool is emptied. The isnull check that follows would show it.
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(eval("tostring(tolua.isnull(rt))"), "false");
    ASSERT_EQ(run("img = rt:newImage()"), "");
    Image* image = globalObject<Image>("img");
    ASSERT_NE(image, nullptr);
    // Alpha 128 of 255 over an empty texture gives about 128. A second blend would add about half
    // of the remaining 127 and reach roughly 192, far outside the tolerance of 2 below.
    ASSERT_EQ(image->getDataLen(), 8 * 8 * 4);
    // Half-transparent white over the empty texture, blended once.
    EXPECT_NEAR(image->getData()[0], 128, 2);
    ASSERT_EQ(run("img:release()"), "");
    // A successful read shows that the save finished with a whole picture, not just that
    // saveToFile accepted the name.
    EXPECT_EQ(eval("(function() local i = cc.Image:new(); return tostring(i:initWithImageFile(folder .. '/inside.png')) end)()"),
              "true");
}
