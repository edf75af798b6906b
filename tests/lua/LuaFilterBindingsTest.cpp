// The filter classes in `cc`: the manifest of the 27 classes with their
// bases and functions, the forms and conversions of the rows (silent on a
// count or conversion that no form takes), receivers checked for type and
// liveness, objects pushed as their most-derived class, and hostile calls
// on every function.
#include "LuaTestSupport.h"

#include "support/GLTestContext.h"

#include "drawing/Filter.h"
#include "drawing/FilteredSprite.h"
#include "lua/bindings/extra/LuaExtraModule.h"

#include <map>
#include <string>

using namespace cc;
using namespace cc::extension;

namespace {

// Fixture that puts a GL context beneath the Lua test state and gives the scripts a few shared
// globals. Objects passed to the script function `keep` outlive the autorelease pool; anything
// else made in a script has no reference held by the fixture, and the tests use that to get
// destroyed objects on purpose.
class LxFiltBindingsTest : public corvid::test::LuaTest {
protected:
    // The order matters: the GL context comes first because the picture is uploaded as a texture,
    // the base class then prepares `L`, and the bindings must be registered in `L` before a script
    // names a filter class.
    void SetUp() override
    {
        gl = std::make_unique<corvid::test::GLTestContext>();
        ASSERT_TRUE(gl->ok());
        LuaTest::SetUp();
        registerFilterBindings(L);
        setGlobal("picture", corvid::test::fixture("drawing/filters/helloworld.png"));
        // `keep` retains an object, records it for TearDown and returns it, so it can wrap a
        // create call in place; a nil passes through unrecorded. `count` uses select("#"), which
        // tells a call that returns nothing (0) from one that returns nil (1). Many checks below
        // depend on that difference.
        ASSERT_EQ(run(R"(
            lxKeep = {}
            function keep(o) if o then o:retain(); lxKeep[#lxKeep + 1] = o end return o end
            function count(...) return select("#", ...) end
            texture = keep(cc.Director:getInstance():getTextureCache():addImage(picture))
        )"),
                  "");
    }
    // Teardown runs in the reverse order of SetUp: the kept objects are released by a script while
    // the Lua state still exists, and the GL context goes last so that it outlives the textures
    // and programs freed before it.
    void TearDown() override
    {
        // `or {}` keeps ipairs from raising when SetUp stopped before its script made the list.
        run("for _, o in ipairs(lxKeep or {}) do o:release() end lxKeep = nil");
        LuaTest::TearDown();
        gl.reset();
    }
    std::unique_ptr<corvid::test::GLTestContext> gl;
};

// Pins the binding surface. Adding, removing or moving a bound function, or changing a base, must
// be matched by an edit to this table.
TEST_F(LxFiltBindingsTest, ManifestOfTheFilterClasses)
{
    // Function list shared by the single-float classes that declare their own setParameter.
    const char* single = "create new setParameter";
    // Maps each class to its base and its own functions, as names separated by blanks. Inherited
    // functions are left out: cc.HBlurFilter lists only `create new`, although setParameter
    // reaches it through cc.BlurBaseFilter.
    const std::map<std::string, std::pair<std::string, std::string>> expected = {
        {"cc.Filter", {"cc.Ref", "draw getGLProgramState getProgram initSprite new"}},
        {"cc.SingleFloatParamFilter", {"cc.Filter", "new setParameter"}},
        {"cc.GrayFilter", {"cc.Filter", "create new setParameter"}},
        {"cc.BlurBaseFilter", {"cc.SingleFloatParamFilter", "new setParameter"}},
        {"cc.HBlurFilter", {"cc.BlurBaseFilter", "create new"}},
        {"cc.VBlurFilter", {"cc.BlurBaseFilter", "create new"}},
        {"cc.GaussianHBlurFilter", {"cc.BlurBaseFilter", "create initSprite new"}},
        {"cc.GaussianVBlurFilter", {"cc.BlurBaseFilter", "create initSprite new"}},
        {"cc.ZoomBlurFilter", {"cc.Filter", "create new setParameter"}},
        {"cc.MotionBlurFilter", {"cc.Filter", "create initSprite new setParameter"}},
        {"cc.MaskFilter", {"cc.Filter", "create createWithSpriteFrameName initSprite new setIsSpriteFrame setParameter"}},
        {"cc.SharpenFilter", {"cc.Filter", "create initSprite new setParameter"}},
        {"cc.RGBFilter", {"cc.Filter", "create new setParameter"}},
        {"cc.BrightnessFilter", {"cc.SingleFloatParamFilter", single}},
        {"cc.ExposureFilter", {"cc.SingleFloatParamFilter", single}},
        {"cc.ContrastFilter", {"cc.SingleFloatParamFilter", single}},
        {"cc.DropShadowFilter", {"cc.Filter", "create initSprite new setParameter"}},
        {"cc.GammaFilter", {"cc.SingleFloatParamFilter", single}},
        {"cc.HazeFilter", {"cc.Filter", "create new setParameter"}},
        {"cc.HueFilter", {"cc.SingleFloatParamFilter", single}},
        {"cc.SaturationFilter", {"cc.SingleFloatParamFilter", single}},
        {"cc.SepiaFilter", {"cc.Filter", "create new setParameter"}},
        {"cc.TestFilter", {"cc.Filter", "create initSprite new setParameter"}},
        {"cc.CustomFilter", {"cc.Filter", "create new setParameter"}},
        {"cc.FilteredSprite", {"cc.Sprite", "clearFilter getFilter getFilters setFilter setFilters"}},
        {"cc.FilteredSpriteWithOne",
         {"cc.FilteredSprite",
          "clearFilter create createWithSpriteFrame createWithSpriteFrameName createWithTexture getFilter setFilter "
          "setFilters"}},
        {"cc.FilteredSpriteWithMulti",
         {"cc.FilteredSprite",
          "clearFilter create createWithSpriteFrame createWithSpriteFrameName createWithTexture getTSFrame getTSRect "
          "getTSTexture new setFilter setTSFrame setTSRect setTSTexture"}},
    };
    EXPECT_EQ(expected.size(), 27u);
    for (const auto& [type, shape] : expected) {
        EXPECT_TRUE(classIs(type, shape.first, shape.second));
        // Reachable as cc.<short name>.
        const std::string shortName = type.substr(3);
        // substr(3) drops the "cc." prefix, so "cc.HueFilter" is looked up as cc.HueFilter through
        // the global table `cc`, separately from the registered type name.
        EXPECT_EQ(eval("type(cc." + shortName + ")"), "table") << type;
    }
}

// Results are read in two ways: through Lua for what a script sees, and through globalObject for
// the C++ state behind the same object, which shows what a conversion really stored.
TEST_F(LxFiltBindingsTest, FormsConversionsAndResults)
{
    // A single-float class: one number makes a filter with a program; two
    // return nothing; a string that is no number sets nothing, silently.
    EXPECT_EQ(eval("tolua.type(cc.SaturationFilter:create(1.5))"), "cc.SaturationFilter");
    EXPECT_EQ(eval("cc.SaturationFilter:create(1.5):getProgram() ~= nil"), "true");
    // Creating without arguments is a form of its own: it gives a filter, but one that has no
    // program yet.
    EXPECT_EQ(eval("cc.SaturationFilter:create():getProgram() == nil"), "true");
    // Zero results, not a single nil: an unmatched argument count pushes nothing at all.
    EXPECT_EQ(eval("count(cc.SaturationFilter:create(1, 2))"), "0");
    ASSERT_EQ(run(R"(
        sat = keep(cc.SaturationFilter:create(0.5))
        sat:setParameter("abc")
        sat:setParameter(1, 2)
        sat:setParameter("1.25")
    )"),
              "");
    // 1.25 has an exact float value, so plain equality holds after the trip from string to Lua
    // number to float.
    EXPECT_EQ(globalObject<SaturationFilter>("sat")->getParameter(), 1.25f) << "a numeric string converts";

    // cc.GrayFilter: three numbers with alpha weight 0, four, or a colour.
    ASSERT_EQ(run(R"(
        g3 = keep(cc.GrayFilter:create(0.3, 0.6, 0.1))
        g4 = keep(cc.GrayFilter:create(0.1, 0.2, 0.3, 0.4))
        gc = keep(cc.GrayFilter:create({r = 0.5, g = 0.25, b = 0.125, a = 1}))
        twoArgs = count(cc.GrayFilter:create(1, 2))
        oneNumber = count(cc.GrayFilter:create(1))
        gs = keep(cc.GrayFilter:create())
        gs:setParameter(0.2, 0.2, 0.2)
    )"),
              "");
    // Copies the four channels into a vector so that one comparison covers them all and a failure
    // prints every value.
    auto weights = [&](const char* name) {
        const Color4F& c = globalObject<GrayFilter>(name)->getParameter();
        return std::vector<float>{c.r, c.g, c.b, c.a};
    };
    EXPECT_EQ(weights("g3"), (std::vector<float>{0.3f, 0.6f, 0.1f, 0.0f}));
    EXPECT_EQ(weights("g4"), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(weights("gc"), (std::vector<float>{0.5f, 0.25f, 0.125f, 1.0f}));
    // `gs` was created without weights, so this shows that the three-number form of setParameter
    // fills in alpha 0 just as the three-number create does.
    EXPECT_EQ(weights("gs"), (std::vector<float>{0.2f, 0.2f, 0.2f, 0.0f}));
    EXPECT_EQ(eval("twoArgs .. ' ' .. oneNumber"), "0 0");

    // Sharpen: (sharpness, amount) and (sharpness, width, height).
    ASSERT_EQ(run(R"(
        sa = keep(cc.SharpenFilter:create(0.5, 2))
        sw = keep(cc.SharpenFilter:create(0.5, 0.25, 0.125))
        motion = keep(cc.MotionBlurFilter:create(-3, 90))
        haze = keep(cc.HazeFilter:create(0.7, -0.9))
        hue = keep(cc.HueFilter:create(450))
    )"),
              "");
    EXPECT_EQ(globalObject<SharpenFilter>("sa")->getAmount(), 2);
    EXPECT_EQ(globalObject<SharpenFilter>("sw")->getHeightFactor(), 0.125f);
    // A blur size of -3 is stored as 0: negative sizes are clamped.
    EXPECT_EQ(globalObject<MotionBlurFilter>("motion")->getBlurSize(), 0.0f);
    // Neither 0.7 nor -0.9 is stored as the distance; it reads back as the limit 0.5.
    EXPECT_EQ(globalObject<HazeFilter>("haze")->getHazeDistance(), 0.5f);
    // The hue is given in degrees and kept in radians within one turn: 450 - 360 = 90 degrees,
    // which is pi / 2. The tolerance absorbs the rounding of pi to float.
    EXPECT_NEAR(globalObject<HueFilter>("hue")->getParameter(), M_PI / 2, 1e-6);

    // A sprite of a file: no filter until setFilter, then the filter as its
    // most-derived class; nil clears it.
    ASSERT_EQ(run(R"(
        s = keep(cc.FilteredSpriteWithOne:create(picture))
        before = tostring(s:getFilter())
        gray = cc.GrayFilter:create()
        s:setFilter(gray)
        after = tolua.type(s:getFilter()) .. " " .. tolua.type(s:getFilter(5)) .. " " .. tostring(s:getFilter() == gray)
        list = s:getFilters()
        s:setFilter(nil)
        cleared = tostring(s:getFilter()) .. " " .. #s:getFilters()
    )"),
              "");
    EXPECT_EQ(eval("before"), "nil");
    // getFilter(5) gives the same filter as getFilter(), so a sprite with one filter ignores the
    // index. The final `true` shows that the object pushed back compares equal to the one the
    // script passed in.
    EXPECT_EQ(eval("after"), "cc.GrayFilter cc.GrayFilter true");
    // `list` was taken before setFilter(nil) and still has its entry, so getFilters returns a
    // table of its own, not a view of the sprite's filters.
    EXPECT_EQ(eval("#list .. ' ' .. tolua.type(list[1])"), "1 cc.GrayFilter");
    EXPECT_EQ(eval("cleared"), "nil 0");
    EXPECT_TRUE(globalObject<FilteredSpriteWithOne>("s")->getContentSize().equals(Size(8, 8)));
    // A file that can't be loaded gives nil, not a Lua error.
    EXPECT_EQ(eval("tostring(cc.FilteredSpriteWithOne:create('no/such.png'))"), "nil");

    // The chain sprite: its source and rect, a list read back as filters.
    ASSERT_EQ(run(R"(
        m = keep(cc.FilteredSpriteWithMulti:createWithTexture(texture, {x = 1, y = 2, width = 3, height = 4}))
        m:setFilters({cc.SepiaFilter:create(), cc.HBlurFilter:create(0.1)})
        r = m:getTSRect()
        rect = r.x .. " " .. r.y .. " " .. r.width .. " " .. r.height
        types = tolua.type(m:getFilters()[1]) .. " " .. tolua.type(m:getFilter(1)) .. " " .. tostring(m:getFilter(2))
        sameTexture = tostring(m:getTSTexture() == texture)
        m:setFilter(cc.GrayFilter:create())
        bare = keep(cc.FilteredSpriteWithMulti:new())
        bare:setTSTexture(texture)
        bare:setFilters({cc.GrayFilter:create()})
    )"),
              "");
    EXPECT_EQ(eval("rect"), "1 2 3 4");
    // Two index bases meet here. The table from getFilters starts at 1 as Lua tables do, while
    // getFilter takes the C++ index from 0: with {Sepia, HBlur}, [1] is Sepia, getFilter(1) is
    // HBlur and getFilter(2) is past the end, hence nil.
    EXPECT_EQ(eval("types"), "cc.SepiaFilter cc.HBlurFilter nil");
    EXPECT_EQ(eval("sameTexture"), "true");
    EXPECT_EQ(globalObject<FilteredSpriteWithMulti>("m")->getPassIndex(), 0);
    // The list still has the two filters given to setFilters, after a later setFilter with a gray
    // one.
    EXPECT_EQ(globalObject<FilteredSpriteWithMulti>("m")->getFilters().size(), 2u) << "setFilter is ignored";
    // `new` makes no sprite and schedules no update: the chain never steps.
    FilteredSpriteWithMulti* bare = globalObject<FilteredSpriteWithMulti>("bare");
    ASSERT_NE(nullptr, bare);
    EXPECT_EQ(bare->getPassIndex(), 0);
    // Entering by hand makes the node run without a scene, so a scheduled update would fire on the
    // tick that follows.
    bare->onEnter();
    Director::getInstance()->getScheduler()->update(0.016f);
    EXPECT_EQ(bare->getPassIndex(), 0);
    // Balances onEnter, so the node isn't left running when it is released.
    bare->onExit();
}

// Separates two kinds of bad call: a wrong receiver raises an "invalid 'self'" error, while wrong
// arguments on a good receiver are ignored silently.
TEST_F(LxFiltBindingsTest, ReceiversAreCheckedAndMismatchesAreSilent)
{
    // `dead` and `deadSprite` are deliberately not kept: the autorelease pool holds their only
    // reference, so clearing it destroys them while their Lua values remain.
    ASSERT_EQ(run(R"(
        dead = cc.GrayFilter:create()
        deadSprite = cc.FilteredSpriteWithOne:create()
        liveSprite = keep(cc.Sprite:create())
        gray = keep(cc.GrayFilter:create())
        one = keep(cc.FilteredSpriteWithOne:create())
    )"),
              "");
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Precondition for the calls below: without it, a leaked reference would leave live receivers
    // and the test would check something else.
    ASSERT_EQ(eval("tolua.isnull(dead) and tolua.isnull(deadSprite)"), "true");
    // Calls are written as class.function(self, ...) so that a receiver can be anything, even nil
    // or 5. The list covers destroyed objects, non-objects, an instance of the base class (a plain
    // cc.Sprite for cc.FilteredSprite) and sibling classes (a gray filter for
    // cc.SaturationFilter).
    for (const char* call : {"cc.GrayFilter.setParameter(dead, 1, 2, 3)", "cc.Filter.getProgram(dead)",
                             "cc.GrayFilter.setParameter(liveSprite, 1, 2, 3)", "cc.Filter.draw(nil)",
                             "cc.Filter.initSprite(5, one)", "cc.FilteredSprite.setFilter(deadSprite, gray)",
                             "cc.FilteredSprite.getFilters(liveSprite)", "cc.FilteredSpriteWithMulti.setTSRect(one, {})",
                             "cc.SaturationFilter.setParameter(gray, 1)"}) {
        EXPECT_NE(errorOf(call).find("invalid 'self'"), std::string::npos) << call;
    }
    // Wrong counts and conversions return nothing and raise nothing.
    for (const char* call :
         {"gray:setParameter()", "gray:setParameter('a', 'b', 'c')", "gray:setParameter(1, 2)", "one:setFilter(5)",
          "one:setFilter(liveSprite)", "one:getFilter('x')", "gray:initSprite(liveSprite)", "one:setFilters(7)",
          "cc.GrayFilter:new(1)", "cc.MaskFilter:create({})", "cc.CustomFilter:create({}, 2)"}) {
        // For "gray:setParameter()" this runs assert(count(gray:setParameter()) == 0). An error
        // raised by the call and an unexpected result both give a non-empty text, so one check
        // covers both.
        EXPECT_EQ(errorOf(std::string("assert(count(") + call + ") == 0)"), "") << call;
    }
    // initSprite with nil does nothing, for every filter.
    EXPECT_EQ(run(R"(
        for _, name in ipairs({"Filter", "GaussianHBlurFilter", "GaussianVBlurFilter", "MotionBlurFilter", "MaskFilter",
                               "SharpenFilter", "DropShadowFilter", "TestFilter"}) do
            cc[name]:new():initSprite(nil)
        end
    )"),
              "");
}

// Every function of every class, on live, bare, destroyed and wrong
// receivers, with nil, wrong types, NaN, huge numbers and objects of other
// classes: a Lua error or a return, never a crash.
TEST_F(LxFiltBindingsTest, HostileCallsOnEveryFunction)
{
    // Builds receivers from what is registered, so a new class whose name fits the patterns joins
    // in by itself. rawget looks only at a class's own functions, so an inherited `new` or
    // `create` isn't called again. `if made` skips a create that gives nothing without arguments.
    // The textured sprites and the filter with a parameter are added by hand, as the loop makes
    // only bare objects.
    ASSERT_EQ(run(R"(
        deadFilter = cc.GaussianHBlurFilter:create(1)
        deadSprite = cc.FilteredSpriteWithMulti:create()
        instances = {}
        for name, class in pairs(cc) do
            if type(class) == "table" and (name:find("Filter$") or name:find("^FilteredSprite")) then
                if rawget(class, "new") then instances[#instances + 1] = keep(class:new()) end
                if rawget(class, "create") then
                    local made = class:create()
                    if made then instances[#instances + 1] = keep(made) end
                end
            end
        end
        instances[#instances + 1] = keep(cc.FilteredSpriteWithOne:createWithTexture(texture))
        instances[#instances + 1] = keep(cc.FilteredSpriteWithMulti:createWithTexture(texture))
        instances[#instances + 1] = keep(cc.SaturationFilter:create(1))
        liveSprite = keep(cc.Sprite:create())
        liveOne = keep(cc.FilteredSpriteWithOne:createWithTexture(texture))
    )"),
              "");
    // Destroys the two unkept objects; the instances and the texture survive through `keep`.
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(eval("tolua.isnull(deadFilter) and tolua.isnull(deadSprite)"), "true");
    // `n` is written out because the first value is nil, which makes `#` unreliable; the loops run
    // to n + 1 = 18, the real number of values. `j` steps by 3 to limit the work: 18 * 6 * 5 = 540
    // counted calls per receiver. hammer(f, nil) stands apart because a nil inside the ipairs list
    // would end that loop. Instances are tried only where obj[fname] == f, meaning their lookup
    // reaches this very function and not an override.
    std::string error = run(R"(
        local values = {n = 17, nil, true, "text", "12", 0/0, 1e300, -1e300, 2^31, -2^53, 4e9, {},
                        {x = 0/0, y = 1e300, width = -1, height = 0/0, r = 300, g = -1, b = 0/0, a = 1e300},
                        {deadFilter, 5, liveSprite}, deadFilter, deadSprite, liveSprite, liveOne, texture}
        local calls = 0
        local function hammer(f, self)
            pcall(f, self)
            for i = 1, values.n + 1 do
                for j = 1, values.n + 1, 3 do
                    pcall(f, self, values[i])
                    pcall(f, self, values[i], values[j])
                    pcall(f, self, values[j], values[i], values[j])
                    pcall(f, self, values[i], values[j], values[i], values[j])
                    pcall(f, self, values[i], values[j], values[i], values[j], values[i])
                    calls = calls + 5
                end
            end
        end
        local functions = 0
        for name, class in pairs(cc) do
            if type(class) == "table" and (name:find("Filter$") or name:find("^FilteredSprite")) then
                local mt = debug.getregistry()["cc." .. name]
                for fname, f in pairs(mt) do
                    if type(f) == "function" and not fname:find("^__") then
                        functions = functions + 1
                        for _, self in ipairs({5, "x", {}, deadFilter, deadSprite, liveSprite, texture}) do hammer(f, self) end
                        hammer(f, nil)
                        hammer(f, mt)
                        for _, obj in ipairs(instances) do
                            if obj[fname] == f then hammer(f, obj) end
                        end
                    end
                end
            end
        end
        __functions, __calls = functions, calls
    )");
    // Errors from the bound functions end in pcall, so a text here comes from the script around
    // them; a crash would end the whole process.
    EXPECT_EQ(error, "");
    // Guards against a loop that silently matches too little. The manifest above lists 103
    // functions, so 90 leaves some slack but not for losing a large class.
    EXPECT_GE(std::stoi(eval("__functions")), 90);
    // The objects the calls made draw (or draw nothing) without fault.
    Node* root = Node::create();
    // Walks the Lua list until the first nil. The stack is emptied on each pass, so it doesn't
    // grow with the list.
    for (int i = 1;; ++i) {
        lua_getglobal(L, "instances");
        lua_rawgeti(L, -1, i);
        if (lua_isnil(L, -1)) {
            lua_settop(L, 0);
            break;
        }
        // The userdata holds an untyped pointer, so it is taken as a Ref before the dynamic_cast,
        // which gives null for filters, as they aren't nodes.
        auto* node = dynamic_cast<Node*>(static_cast<Ref*>(tolua_get_object(L, -1, nullptr)));
        lua_settop(L, 0);
        // A node can have one parent only, so one that already has a parent is passed over.
        if (node && !node->getParent())
            root->addChild(node);
    }
    // visit only queues render commands; the render call after it executes them, and that is when
    // the state left by the hostile calls is put to use.
    root->visit(Director::getInstance()->getRenderer(), Mat4::IDENTITY, 0);
    Director::getInstance()->getRenderer()->render();
}

} // namespace
