// The special nodes from Lua: clipping nodes, the motion streak, the
// progress timer, images, render textures and the grid node. Their manifest,
// the exact texts of wrong calls, what the rows pass and keep, hostile calls
// on every function, and real pixels drawn through them on Mesa.
#include "LuaTestSupport.h"
#include "lua/tolua.h"

#include "2d/DrawNodeTestSupport.h"
#include "support/TestSupport.h"

#include "2d/ClippingNode.h"
#include "2d/ClippingRectangleNode.h"
#include "2d/Grid.h"
#include "2d/MotionStreak.h"
#include "2d/NodeGrid.h"
#include "2d/ProgressTimer.h"
#include "2d/RenderTexture.h"
#include "2d/Sprite.h"
#include "platform/Image.h"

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
class SnbTest : public corvid::test::LuaBundleTest {
protected:
    void SetUp() override
    {
        fx = std::make_unique<corvid::test::RenderFixture>();
        ASSERT_TRUE(fx->ctx.ok());
        corvid::test::LuaBundleTest::SetUp();
        Director* director = Director::getInstance();
        auto* view = new corvid::test::SurfaceView();
        director->setOpenGLView(view);
        view->release();
        director->setProjection(Director::Projection::_2D);
        renderer = director->getRenderer();
        FileUtils::getInstance()->setWritablePath((bundle.path() + "/").c_str());
        pushTexture("white", solid(Color4B(255, 255, 255, 255)));
        pushTexture("red", solid(Color4B(255, 0, 0, 255)));
        setGlobal("pngFile", corvid::test::fixture("images/png_rgba.png"));
        setGlobal("folder", bundle.path());
    }

    void TearDown() override
    {
        run("if keep then for _, o in ipairs(keep) do o:release() end end keep = nil");
        for (Ref* r : kept)
            r->release();
        kept.clear();
        corvid::test::LuaBundleTest::TearDown();
        renderer = nullptr;
        fx.reset();
    }

    void setGlobal(const char* name, const std::string& value)
    {
        lua_pushstring(L, value.c_str());
        lua_setglobal(L, name);
    }

    Texture2D* solid(Color4B c)
    {
        std::vector<uint8_t> bytes;
        for (int i = 0; i < 16 * 16; ++i)
            bytes.insert(bytes.end(), {c.r, c.g, c.b, c.a});
        auto* t = new Texture2D();
        EXPECT_TRUE(t->initWithData(bytes.data(), ssize_t(bytes.size()), Texture2D::PixelFormat::RGBA8888, 16, 16, Size(16, 16)));
        kept.push_back(t);
        return t;
    }

    void pushTexture(const char* name, Texture2D* t)
    {
        object_to_luaval(L, "cc.Texture2D", t);
        lua_setglobal(L, name);
    }

    template <class T>
    T* global(const char* name)
    {
        lua_getglobal(L, name);
        auto* object = static_cast<T*>(tolua_get_object(L, -1, nullptr));
        lua_settop(L, 0);
        return object;
    }

    // One frame of the node over opaque black, through the director's
    // renderer; the pixels are read back.
    void frame(Node* node)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        node->visit(renderer, Mat4::IDENTITY, VISIT_TRANSFORM_DIRTY);
        renderer->render();
        pixels = fx->ctx.readPixels();
    }
    uint32_t px(int x, int y) const
    {
        const size_t i = (size_t(y) * 64 + size_t(x)) * 4;
        return corvid::test::rgba(pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]);
    }
    // The pixels of the last frame that are not black, against the pixels
    // whose centres lie in the box [x0, x1) x [y0, y1): the count of pixels
    // where the two differ.
    int mismatches(float x0, float y0, float x1, float y1, uint32_t colour) const
    {
        int bad = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
                const bool inside = cx > x0 && cx < x1 && cy > y0 && cy < y1;
                bad += (px(x, y) == (inside ? colour : corvid::test::rgba(0, 0, 0))) ? 0 : 1;
            }
        return bad;
    }

    std::unique_ptr<corvid::test::RenderFixture> fx;
    Renderer* renderer = nullptr;
    std::vector<Ref*> kept;
    std::vector<uint8_t> pixels;
};

std::vector<std::string> snbWords(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.push_back(w);
    std::sort(words.begin(), words.end());
    return words;
}

} // namespace

// Every special node class with its base and exactly the functions its
// declaration registers.
TEST_F(SnbTest, ManifestOfTheSpecialNodeClasses)
{
    const struct {
        const char* type;
        const char* base;
        const char* functions;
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
        ClassShape shape = classShape(entry.type);
        ASSERT_TRUE(shape.registered) << entry.type;
        EXPECT_EQ(shape.base, entry.base) << entry.type;
        EXPECT_EQ(shape.functions, snbWords(entry.functions)) << entry.type;
        EXPECT_EQ(eval("tolua.type(" + std::string(entry.type) + ")"), "table") << entry.type;
        EXPECT_EQ(g_luaType[entry.cpp.name()], entry.type);
    }
}

// Wrong counts and arguments raise the texts of each row's form, with the
// reported counts of the class tables.
TEST_F(SnbTest, WrongCallsRaiseTheirTexts)
{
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
    const struct {
        const char* code;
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
    for (const auto& c : cases)
        expectError(c.code, c.text);
}
