// The layer and sprite classes of the core module's second part, driven
// from Lua: their rows, the exact error texts, and what they draw.
#include "LuaTestSupport.h"
#include "lua/tolua.h"

#include "2d/SceneRenderSupport.h"
#include "support/TestSupport.h"

#include "2d/Layer.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "platform/FileUtils.h"

using namespace cc;
using corvid::test::rgba;

namespace {

// The class adds nothing to LuaTest, but its name gives these tests a suite of their own.
class LuaModule2Test : public corvid::test::LuaTest {
};

} // namespace

TEST_F(LuaModule2Test, LayerRowsConvertAndReport)
{
    // The names are globals on purpose: the later eval, run and errorOf calls are separate chunks
    // and could not see locals of this one.
    ASSERT_EQ(run(R"(
        red = cc.LayerColor:create({r = 255, g = 0, b = 0, a = 255}, 100, 50)
        clear = cc.LayerColor:create({r = 255, g = 0, b = 0})
        g = cc.LayerGradient:create({r = 255, g = 0, b = 0, a = 255}, {r = 0, g = 0, b = 255, a = 255}, {x = 1})
        g:setStartOpacity(300)
        g:setCompressedInterpolation(nil)
        l0 = cc.Layer:create(); l1 = cc.Layer:create()
        m = cc.LayerMultiplex:create(l0, 5, nil)
        m:addLayer(l1)
        m:switchTo(1.7)
    )"),
              "");
    EXPECT_EQ(eval("tolua.type(red) .. ' ' .. tolua.type(g) .. ' ' .. tolua.type(m)"), "cc.LayerColor cc.LayerGradient cc.LayerMultiplex");
    EXPECT_EQ(eval("red:getContentSize().width .. 'x' .. red:getContentSize().height .. ' ' .. red:getOpacity()"), "100x50 255");
    EXPECT_EQ(eval("clear:getOpacity()"), "0") << "a colour without a reads as transparent";
    // 300 is 256 + 44, so the value wraps; it is neither clamped to 255 nor refused.
    EXPECT_EQ(eval("g:getStartOpacity()"), "44") << "the low 8 bits of 300";
    // The nil passed above is taken as false and raises no error.
    EXPECT_EQ(eval("g:isCompressedInterpolation()"), "false");
    // The vector table had only x = 1; the absent y reads as 0.
    EXPECT_EQ(eval("g:getVector().x .. ',' .. g:getVector().y"), "1,0");
    EXPECT_EQ(eval("g:getStartColor().r .. ',' .. g:getEndColor().b"), "255,255");
    // Layer indices count from 0, while the children table counts from 1. That l1 sits at index 1
    // also shows that the 5 and the nil given to create added no layers: the list is l0, l1.
    EXPECT_EQ(eval("m:getChildren()[1] == l1"), "true") << "switchTo truncates 1.7 to 1";
    EXPECT_EQ(eval("red.changeWidth ~= nil and cc.Layer.create ~= nil"), "true");
    // A string that converts to a number is accepted as one, so '20' sets the height, while 'x' is
    // refused in the cases below.
    ASSERT_EQ(run("red:changeWidthAndHeight(10, '20')"), "");
    EXPECT_EQ(eval("red:getContentSize().height"), "20");

    struct Case {
        const char* code;
        const char* text;
    };
    // Texts are compared whole, so the differing endings (a newline, a space and newline, a
    // newline and space, or none) are part of what is checked. The count leaves out self, hence 0
    // for red:changeWidth(). "1, was expecting 1" is what a right count with an unsuitable
    // argument gives. The last case calls with a dot to pass a cc.Node as self.
    const Case cases[] = {
        {"cc.LayerColor:create(255)", "cc.LayerColor:create has wrong number of arguments: 1, was expecting 1"},
        {"cc.LayerGradient:create({})", "cc.LayerGradient:create has wrong number of arguments: 1, was expecting 3"},
        {"cc.Layer:create(1)", "cc.Layer:create has wrong number of arguments: 1, was expecting 0\n "},
        {"red:changeWidth()", "cc.LayerColor:changeWidth has wrong number of arguments: 0, was expecting 1 \n"},
        {"red:changeWidth('x')", "invalid arguments in function 'lua_cc_LayerColor_changeWidth'"},
        {"g:setVector(5)", "invalid arguments in function 'lua_cc_LayerGradient_setVector'"},
        {"m:addLayer(nil)", "invalid arguments in function 'lua_cc_LayerMultiplex_addLayer'"},
        {"cc.LayerMultiplex:create()", "cc.LayerMultiplex:create has wrong number of arguments: 0, was expecting 1\n"},
        {"cc.LayerMultiplex:create(cc.DelayTime:create(1))", "error in tolua_cc_LayerMultiplex_create \n"},
        {"cc.LayerColor.changeWidth(cc.Node:create(), 5)", "invalid arguments in function 'lua_cc_LayerColor_changeWidth'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.code), c.text) << c.code;
    // An index outside the list changes nothing.
    ASSERT_EQ(run("m:switchTo(7); m:switchTo(-1)"), "");
    // With two layers the valid indices are 0 and 1, so after 7 and -1 the layer shown is still
    // the one from switchTo(1.7).
    EXPECT_EQ(eval("m:getChildren()[1] == l1"), "true");
}

TEST_F(LuaModule2Test, SpriteRowsConvertAndReport)
{
    // This has to come before the chunk, which names quad.png without a directory.
    FileUtils::getInstance()->addSearchPath(corvid::test::fixture("lua"));
    ASSERT_EQ(run(R"(
        empty = cc.Sprite:create()
        whole = cc.Sprite:create("quad.png")
        part = cc.Sprite:create("quad.png", {x = 0, y = 0, width = 4, height = 4})
        missing = cc.Sprite:create("no-such.png")
        byName = cc.Sprite:createWithSpriteFrameName("no-such-frame")
        whole:setFlippedX(true)
        whole:setAtlasIndex(3.9)
    )"),
              "");
    EXPECT_EQ(eval("tolua.type(whole)"), "cc.Sprite");
    EXPECT_EQ(eval("empty:getContentSize().width .. 'x' .. empty:getContentSize().height"), "0x0");
    // The whole image is 8 wide; the part takes its size from the 4x4 rectangle it was given.
    EXPECT_EQ(eval("whole:getContentSize().width .. 'x' .. part:getContentSize().height"), "8x4");
    // A file or frame name that cannot be found gives nil to the script, not an error, so the rest
    // of the chunk still runs.
    EXPECT_EQ(eval("missing == nil and byName == nil"), "true");
    EXPECT_EQ(eval("whole:isFlippedX() and not whole:isFlippedY()"), "true");
    // 3.9 is cut to 3, not rounded to 4.
    EXPECT_EQ(eval("whole:getAtlasIndex()"), "3");
    EXPECT_EQ(eval("part:getTextureRect().width .. ' ' .. tostring(part:isTextureRectRotated())"), "4 false");
    EXPECT_EQ(eval("whole:getBatchNode() == nil and whole:getTextureAtlas() == nil"), "true");
    // A frame object made from the sprite displays as the sprite.
    ASSERT_EQ(run("f = part:getSpriteFrame(); f2 = part:getSpriteFrame()"), "");
    EXPECT_EQ(eval("tolua.type(f) .. ' ' .. tostring(f ~= f2)"), "cc.SpriteFrame true");
    // The frame covers the 4x4 part, so it matches part but not whole, which still shows all 8x8
    // of the image.
    EXPECT_EQ(eval("tostring(part:isFrameDisplayed(f)) .. ' ' .. tostring(whole:isFrameDisplayed(f))"), "true false");
    ASSERT_EQ(run("whole:setSpriteFrame(f)"), "");
    EXPECT_EQ(eval("whole:getTextureRect().width"), "4");
    // setTexture with a file name shows the whole image again.
    ASSERT_EQ(run("whole:setTexture('quad.png')"), "");
    EXPECT_EQ(eval("whole:getTextureRect().width"), "8");
    ASSERT_EQ(run("whole:setTextureRect({x = 4, y = 4, width = 2, height = 3})"), "");
    // Setting the texture rectangle also resizes the sprite: the height is now 3, from the
    // rectangle, no longer 8.
    EXPECT_EQ(eval("whole:getContentSize().height"), "3");
    // Blend factors and texture parameters as plain numbers.
    ASSERT_EQ(run("whole:setBlendFunc(1, 771); whole:getTexture():setTexParameters(9728, 9728, 33071, 33071)"), "");
    // The values are read from the C++ object, to see that the two numbers arrived unchanged, the
    // first as src and the second as dst.
    lua_getglobal(L, "whole");
    auto* whole = static_cast<Sprite*>(tolua_get_object(L, -1, nullptr));
    lua_settop(L, 0);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->getBlendFunc().src, 1u);
    EXPECT_EQ(whole->getBlendFunc().dst, 771u);
    // nil takes the object forms and reaches a sprite that copes.
    ASSERT_EQ(run("whole:setTexture(nil); whole:setSpriteFrame(nil); whole:setBatchNode(nil)"), "");

    struct Case {
        const char* code;
        const char* text;
    };
    // These run after the nil calls above, and the setTexParameters case needs getTexture() to
    // still return an object; a nil there would raise Lua's own indexing error with another text.
    // setFlippedX(1) shows that a number is not taken for a boolean.
    const Case cases[] = {
        {"cc.Sprite:create('a', {}, 3)", "cc.Sprite:create has wrong number of arguments: 3, was expecting 2"},
        {"cc.Sprite:createWithTexture(5)", "cc.Sprite:createWithTexture has wrong number of arguments: 1, was expecting 1"},
        {"cc.Sprite:createWithSpriteFrameName()", "cc.Sprite:createWithSpriteFrameName has wrong number of arguments: 0, was expecting 1\n "},
        {"whole:setSpriteFrame({})", "cc.Sprite:setSpriteFrame has wrong number of arguments: 1, was expecting 1 \n"},
        {"whole:setTextureRect({}, true)", "cc.Sprite:setTextureRect has wrong number of arguments: 2, was expecting 1 \n"},
        {"whole:setDisplayFrameWithAnimationName('a', {})", "invalid arguments in function 'lua_cc_Sprite_setDisplayFrameWithAnimationName'"},
        {"whole:setFlippedX(1)", "invalid arguments in function 'lua_cc_Sprite_setFlippedX'"},
        {"whole:isFlippedX(1)", "cc.Sprite:isFlippedX has wrong number of arguments: 1, was expecting 0 \n"},
        {"whole:setBlendFunc(1)", "'setBlendFunc' has wrong number of arguments: 1, was expecting 2\n"},
        {"whole:getTexture():setTexParameters(9729, 9729, 33071)",
         "'setTexParameters' function of Texture2D wrong number of arguments: 3, was expecting 4\n"},
        {"cc.Sprite.isFlippedX(cc.Node:create())", "invalid arguments in function 'lua_cc_Sprite_isFlippedX'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.code), c.text) << c.code;
    // An animation that is not cached is refused by the sprite, not used.
    ASSERT_EQ(run("whole:setDisplayFrameWithAnimationName('none', 2)"), "");
}

// Layers and sprites made and placed from Lua land on the expected pixels.
TEST_F(LuaModule2Test, LayersAndSpritesDrawnFromLua)
{
    // This supplies the renderer and the pixels read back, so nothing below makes sense unless
    // ok() holds.
    corvid::test::SceneRenderFixture gl;
    ASSERT_TRUE(gl.ok());
    FileUtils::getInstance()->addSearchPath(corvid::test::fixture("lua"));
    // Only scene is global, since C++ fetches it by name below. The retain keeps it alive past
    // this chunk and is matched by the release at the end.
    ASSERT_EQ(run(R"(
        scene = cc.Scene:create()
        scene:retain()
        local back = cc.LayerColor:create({r = 0, g = 0, b = 255, a = 255}, 20, 10)
        back:setPosition(40, 40)
        scene:addChild(back)
        -- The 8x8 image scaled to 16x16, its lower-left corner at (8, 8).
        local s = cc.Sprite:create("quad.png")
        s:setAnchorPoint(0, 0)
        s:setPosition(8, 8)
        s:setScale(2)
        scene:addChild(s)
        -- The same image mirrored, at (30, 8).
        local m = cc.Sprite:create("quad.png")
        m:setAnchorPoint({x = 0, y = 0})
        m:setPosition(30, 8)
        m:setFlippedX(true)
        scene:addChild(m)
        -- A half-transparent red layer blended additively.
        local add = cc.LayerColor:create({r = 255, g = 0, b = 0, a = 255}, 10, 10)
        add:setPosition(40, 40)
        add:setBlendFunc(1, 1)
        scene:addChild(add)
    )"),
              "");
    lua_getglobal(L, "scene");
    auto* scene = static_cast<Scene*>(tolua_get_object(L, -1, nullptr));
    lua_settop(L, 0);
    ASSERT_NE(scene, nullptr);
    // No director runs this scene, so the test enters and leaves it by hand around the rendering.
    scene->onEnter();
    // Clearing first is what makes the BLACK checks meaningful: those pixels must be left
    // untouched by the drawing.
    gl.clear();
    scene->render(gl.renderer.get());
    const uint32_t RED = rgba(255, 0, 0), GREEN = rgba(0, 255, 0), BLUE = rgba(0, 0, 255), WHITE = rgba(255, 255, 255),
                   BLACK = rgba(0, 0, 0), MAGENTA = rgba(255, 0, 255);
    // Scaled sprite: the image's top half is drawn above (higher y).
    EXPECT_EQ(gl.pixel(10, 20), RED);
    // The scaled sprite covers 8 to 24 on both axes and its quarters meet at 16, so x = 20 is in
    // the right half and y = 20 in the upper one.
    EXPECT_EQ(gl.pixel(20, 20), GREEN);
    EXPECT_EQ(gl.pixel(10, 10), BLUE);
    EXPECT_EQ(gl.pixel(20, 10), WHITE);
    // x = 25 lies between the scaled sprite, which ends at 24, and the mirrored one, which starts
    // at 30.
    EXPECT_EQ(gl.pixel(25, 10), BLACK);
    // Mirrored sprite: left and right swap.
    EXPECT_EQ(gl.pixel(31, 14), GREEN);
    // The mirrored sprite covers x 30 to 38 and y 8 to 16. The point (36, 14) is in its upper
    // right quarter, where the unmirrored image would show green.
    EXPECT_EQ(gl.pixel(36, 14), RED);
    // Additive red over blue gives magenta; the rest of the blue layer stays.
    EXPECT_EQ(gl.pixel(45, 45), MAGENTA);
    // Blue covers x 40 to 60 and red only 40 to 50, so x = 55 has blue alone.
    EXPECT_EQ(gl.pixel(55, 45), BLUE);
    // Both layers end at y = 50, so y = 52 is above them.
    EXPECT_EQ(gl.pixel(45, 52), BLACK);
    // Leaving comes before the release, which may destroy the scene.
    scene->onExit();
    scene->release();
}
