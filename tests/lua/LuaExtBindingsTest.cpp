// The extension classes of `cc`: the manifest and the count texts built by
// tests/lua/ext_manifest.py, the forms and conversions of the generated
// rows, hostile calls on every function; then Lua functions as handlers:
// control events by mask bit, the plain scroll view's delegate, the table
// view's Lua delegate and data source, and the table view's factory.
#include "LuaTestSupport.h"

#include "support/GLTestContext.h"

#include "ui/extension/ControlSlider.h"
#include "ui/extension/ControlStepper.h"
#include "ui/extension/TableView.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace cc;

namespace {

// One line of ext_manifest.py's output, split at tabs.
std::vector<std::string> extSplitTabs(const std::string& line)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(line);
    while (std::getline(in, part, '\t'))
        parts.push_back(part);
    return parts;
}

std::string extUnescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            out += s[i + 1] == 'n' ? '\n' : s[i + 1];
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::vector<std::string> extManifestLines()
{
    std::vector<std::string> lines;
    FILE* p = popen(("/usr/bin/python3 " + corvid::test::fixture("../lua/ext_manifest.py")).c_str(), "r");
    if (!p)
        return lines;
    std::string all;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        all.append(buf, n);
    if (pclose(p) != 0)
        return {};
    std::istringstream in(all);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class ExtBindingsTest : public corvid::test::LuaTest {
protected:
    void SetUp() override
    {
        gl = std::make_unique<corvid::test::GLTestContext>();
        ASSERT_TRUE(gl->ok());
        LuaTest::SetUp();
        cc::lua_module_register(L); // the optional modules, as at launch
    }
    void TearDown() override
    {
        run("if extKeep then for _, o in ipairs(extKeep) do o:release() end end extKeep = nil");
        LuaTest::TearDown();
        gl.reset();
    }
    std::unique_ptr<corvid::test::GLTestContext> gl;
};

} // namespace

// Every class with its base and exactly its functions, and every function's
// text for a count it does not take, both as the Python script builds them.
TEST_F(ExtBindingsTest, ManifestAndCountTextsMatchTheIndependentList)
{
    std::vector<std::string> lines = extManifestLines();
    ASSERT_GT(lines.size(), 12u) << "ext_manifest.py did not run";
    int classes = 0;
    for (const std::string& line : lines) {
        std::vector<std::string> f = extSplitTabs(line);
        ASSERT_GE(f.size(), 4u) << line;
        if (f[0] == "CLASS") {
            ++classes;
            EXPECT_TRUE(classIs(f[1], f[2], f[3]));
            EXPECT_EQ(eval("type(cc." + f[1].substr(3) + ")"), "table") << "the class table of " << f[1];
        } else {
            ASSERT_EQ(f.size(), 5u) << line;
            EXPECT_EQ(errorOf(f[3]), extUnescape(f[4])) << f[1] << ":" << f[2] << " called as " << f[3];
        }
    }
    EXPECT_EQ(classes, 12);
    // Engine objects of these classes reach Lua as their own class whatever
    // type a row pushes them under.
    ASSERT_EQ(run(R"(
        local sv = cc.ScrollView:create()
        local tv = cc.TableView:create({width = 10, height = 10})
        types = tolua.type(cc.Control:create()) .. " " .. tolua.type(cc.ControlButton:create()) .. " " ..
                tolua.type(sv) .. " " .. tolua.type(sv:getContainer()) .. " " .. tolua.type(tv) .. " " ..
                tolua.type(cc.TableViewCell:create())
    )"),
              "");
    EXPECT_EQ(eval("types"), "cc.Control cc.ControlButton cc.ScrollView cc.Layer cc.TableView cc.TableViewCell");
}

// Forms tried in order, the texts of refused forms, and numbers read at the
// widths the rows declare.
TEST_F(ExtBindingsTest, FormsAndConversions)
{
    ASSERT_EQ(run(R"(
        extKeep = {}
        function keep(o) if o then o:retain(); extKeep[#extKeep + 1] = o end return o end
        img = cc.Sprite:create()
    )"),
              "");
    // The button: three numbers take the title form (numbers are texts);
    // two arguments whose second is no nine-slice give the bare count text.
    ASSERT_EQ(run("b = keep(cc.ControlButton:create(12, 34, 20))"), "");
    EXPECT_EQ(eval("b:getTitleForState(1) .. '/' .. b:getTitleTTFForState(1)"), "12/34");
    EXPECT_EQ(errorOf("cc.ControlButton:create(cc.Node:create(), cc.Node:create())"),
              "cc.ControlButton:create has wrong number of arguments: 2, was expecting 3");
    // The per-state setters take the value first, then the state.
    ASSERT_EQ(run("b:setTitleForState('Go', 2); b:setTitleColorForState({r = 1, g = 2, b = 3}, 2)"), "");
    EXPECT_EQ(eval("b:getTitleForState(2)"), "Go");
    EXPECT_EQ(eval("b:getTitleColorForState(2).b"), "3");

    // The switch: one boolean, two booleans; a string is the count text.
    EXPECT_EQ(errorOf("cc.ControlSwitch:new():setOn('x')"),
              "cc.ControlSwitch:setOn has wrong number of arguments: 1, was expecting 2 \n");
    // The scroll view's creators by count, its offset without animation, and
    // the maximum offset that is always (0, 0).
    ASSERT_EQ(run(R"(
        sv0 = keep(cc.ScrollView:create())
        sv1 = keep(cc.ScrollView:create({width = 50, height = 60}))
        sv1:setContentOffset({x = -5, y = -7})
        mx = sv1:maxContainerOffset()
    )"),
              "");
    EXPECT_EQ(eval("sv0:getViewSize().width .. 'x' .. sv0:getViewSize().height"), "200x200");
    EXPECT_EQ(eval("sv1:getViewSize().width .. 'x' .. sv1:getViewSize().height"), "50x60");
    EXPECT_EQ(eval("sv1:getContentOffset().x .. ',' .. sv1:getContentOffset().y"), "-5,-7");
    EXPECT_EQ(eval("mx.x .. ',' .. mx.y"), "0,0");
    EXPECT_EQ(errorOf("cc.ScrollView:create(1, 2, 3)"), "cc.ScrollView:create has wrong number of arguments: 3, was expecting 1");
    EXPECT_EQ(errorOf("sv1:setContentOffset({x = 1, y = 1}, false, 3)"),
              "cc.ScrollView:setContentOffset has wrong number of arguments: 3, was expecting 1 \n");
    EXPECT_EQ(errorOf("sv1:setContentOffset(5)"), "invalid arguments in function 'lua_cc_extension_ScrollView_setContentOffset'");
    EXPECT_EQ(errorOf("cc.ControlHuePicker:create(5, {x = 0, y = 0})"),
              "invalid arguments in function 'lua_cc_extension_ControlHuePicker_create'");

    // The stepper keeps doubles, the slider floats.
    ASSERT_EQ(run(R"(
        st = keep(cc.ControlStepper:new())
        st:setMaximumValue(1); st:setValue(0.1)
        sl = keep(cc.ControlSlider:new())
        sl:setMaximumValue(1); sl:setValue(0.1)
    )"),
              "");
    EXPECT_DOUBLE_EQ(globalObject<extension::ControlStepper>("st")->getValue(), 0.1);
    EXPECT_EQ(eval("st:getValue() == 0.1"), "true");
    EXPECT_EQ(eval("sl:getValue() == 0.1"), "false");
    EXPECT_EQ(eval("sl:getValue() - 0.1 < 1e-8"), "true");

    // Cell indices truncate toward zero; a text that is no number refuses.
    ASSERT_EQ(run(R"(
        cell = keep(cc.TableViewCell:new())
        fresh = cell:getIdx()
        cell:setIdx(2.9); a = cell:getIdx()
        cell:setIdx(-0.5); b = cell:getIdx()
        cell:setIdx(2^40 + 0.5); c = cell:getIdx()
    )"),
              "");
    EXPECT_EQ(eval("fresh .. ' ' .. a .. ' ' .. b .. ' ' .. string.format('%.0f', c)"), "-1 2 0 1099511627776");
    EXPECT_EQ(errorOf("cc.TableView:new():cellAtIndex('x')"), "invalid arguments in function 'lua_cc_extension_TableView_cellAtIndex'");

    // Objects that the engine cannot take are refused before any call.
    EXPECT_EQ(errorOf("cc.ControlSlider:new():setThumbSprite(nil)"),
              "invalid arguments in function 'lua_cc_extension_ControlSlider_setThumbSprite'");
    EXPECT_EQ(errorOf("cc.Control:create():onTouchBegan(nil, nil)"),
              "invalid arguments in function 'lua_cc_extension_Control_onTouchBegan'");
}

// The slider's creators try the sprite form first for three arguments and
// the file form first for four.
TEST_F(ExtBindingsTest, SliderCreatorsTakeTheFormThatConverts)
{
    ASSERT_EQ(run(R"(
        s = cc.Sprite:create()
        bySprites3 = cc.ControlSlider:create(cc.Sprite:create(), cc.Sprite:create(), cc.Sprite:create())
        bySprites4 = cc.ControlSlider:create(cc.Sprite:create(), cc.Sprite:create(), cc.Sprite:create(), cc.Sprite:create())
        byMissingFiles = cc.ControlSlider:create("no-such-a.png", "no-such-b.png", "no-such-c.png")
    )"),
              "");
    EXPECT_EQ(eval("tolua.type(bySprites3) .. ' ' .. tolua.type(bySprites4)"), "cc.ControlSlider cc.ControlSlider");
    // Missing files make null sprites, which fail the slider's init: nil.
    EXPECT_EQ(eval("byMissingFiles"), "nil");
    EXPECT_EQ(errorOf("cc.ControlSlider:create(1, {}, 3)"), "cc.ControlSlider:create has wrong number of arguments: 3, was expecting 4");
}

// Every function of every class, on live, uninitialised, destroyed and
// wrong receivers, with nil, wrong types, NaN, huge numbers and objects of
// other classes: a Lua error or a return, never a crash.
TEST_F(ExtBindingsTest, HostileCallsOnEveryFunction)
{
    ASSERT_EQ(run(R"(
        extKeep = {}
        local function keep(o) if o then o:retain(); extKeep[#extKeep + 1] = o end return o end
        deadControl = cc.Control:create()
        deadTable = cc.TableView:create({width = 10, height = 10})
        local parent = keep(cc.Node:create())
        local function placed(o) keep(o); parent:addChild(o); return o end
        local tv = placed(cc.TableView:create({width = 100, height = 100}))
        tv:setDelegate(); tv:setDataSource()
        tv:registerScriptHandler(function() return 10, 100 end, 6)
        tv:registerScriptHandler(function(t, i) return t:dequeueCell() or cc.TableViewCell:new() end, 7)
        tv:registerScriptHandler(function() return 30 end, 8)
        tv:reloadData()
        instances = {
            placed(cc.Control:create()), placed(cc.ControlButton:create()), placed(cc.ControlButton:create("t", "f", 9)),
            placed(cc.ControlHuePicker:new()), placed(cc.ControlSaturationBrightnessPicker:new()),
            placed(cc.ControlColourPicker:new()), placed(cc.ControlPotentiometer:new()), placed(cc.ControlSlider:new()),
            placed(cc.ControlSlider:create(cc.Sprite:create(), cc.Sprite:create(), cc.Sprite:create())),
            placed(cc.ControlStepper:new()), placed(cc.ScrollView:new()),
            -- A switch made by `new` is left out: its touch entry points
            -- need the parts initWithMaskSprite makes.
            placed(cc.ControlSwitch:create(cc.Sprite:create(), cc.Sprite:create(), cc.Sprite:create(), cc.Sprite:create())),
            placed(cc.ScrollView:create()), placed(cc.TableViewCell:new()), placed(cc.TableView:new()), tv,
        }
        liveTouch = keep(cc.Touch:new())
        liveEvent = keep(cc.EventTouch:new())
        liveSprite = keep(cc.Sprite:create())
    )"),
              "");
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(eval("tolua.isnull(deadControl) and tolua.isnull(deadTable)"), "true");
    std::string error = run(R"(
        local skip = {release = true, retain = true, removeFromParent = true, removeFromParentAndCleanup = true, cleanup = true}
        local values = {n = 18, nil, true, "text", "12", 0/0, 1e300, -1e300, 2^31, -2^53, {}, {x = 0/0, y = 1e300,
                        width = -1, height = 0/0, r = 300, g = -1, b = 0/0}, print, deadControl, deadTable, liveTouch,
                        liveEvent, liveSprite, instances[2]}
        local calls = 0
        local function hammer(f, self)
            pcall(f, self)
            for i = 1, values.n + 1 do
                for j = 1, values.n + 1, 3 do
                    pcall(f, self, values[i])
                    pcall(f, self, values[i], values[j])
                    pcall(f, self, values[j], values[i], values[j])
                    pcall(f, self, values[i], values[j], values[i], values[j])
                    pcall(f, self, values[i], values[j], values[i], values[j], values[i], values[j])
                    calls = calls + 5
                end
            end
        end
        local types = {"cc.Control", "cc.TableViewCell", "cc.ControlStepper", "cc.ControlSwitch", "cc.ScrollView",
                       "cc.TableView", "cc.ControlSlider", "cc.ControlSaturationBrightnessPicker", "cc.ControlColourPicker",
                       "cc.ControlPotentiometer", "cc.ControlButton", "cc.ControlHuePicker"}
        local functions = 0
        for _, typeName in ipairs(types) do
            local mt = debug.getregistry()[typeName]
            for name, f in pairs(mt) do
                if type(f) == "function" and not name:find("^__") and not skip[name] then
                    functions = functions + 1
                    for _, self in ipairs({5, "x", {}, deadControl, deadTable, liveSprite, liveTouch}) do hammer(f, self) end
                    hammer(f, nil)
                    hammer(f, mt)
                    -- Each instance that reaches this very function.
                    for _, obj in ipairs(instances) do
                        if obj[name] == f then hammer(f, obj) end
                    end
                end
            end
        end
        __functions, __calls = functions, calls
    )");
    EXPECT_EQ(error, "");
    EXPECT_GE(std::stoi(eval("__functions")), 230);
    EXPECT_GT(std::stoi(eval("__calls")), 100000);
}

namespace {

class ExtHandlersTest : public corvid::test::LuaTest {
protected:
    void SetUp() override
    {
        gl = std::make_unique<corvid::test::GLTestContext>();
        ASSERT_TRUE(gl->ok());
        LuaTest::SetUp();
        cc::lua_module_register(L); // the optional modules, as at launch
        ASSERT_EQ(run(R"(
            extKeep = {}
            function keep(o) if o then o:retain(); extKeep[#extKeep + 1] = o end return o end
            log = {}
            function note(s) log[#log + 1] = s end
            function logged() local s = table.concat(log, " "); log = {}; return s end
            -- Every argument of a call as text: userdata by type, strings quoted.
            function args(...)
                local out = {}
                for i = 1, select("#", ...) do
                    local v = select(i, ...)
                    out[i] = type(v) == "userdata" and tolua.type(v) or type(v) == "string" and ("'" .. v .. "'") or tostring(v)
                end
                return table.concat(out, ",")
            end
        )"),
                  "");
    }
    void TearDown() override
    {
        run("for _, o in ipairs(extKeep or {}) do o:release() end extKeep = nil");
        LuaTest::TearDown();
        gl.reset();
    }
    std::unique_ptr<corvid::test::GLTestContext> gl;
};

} // namespace

// One handler per bit; a mask of k bits calls each registered handler k
// times with the whole mask; one function under two bits shares one id.
TEST_F(ExtHandlersTest, ControlEventsCallTheHandlersOfTheirBits)
{
    ASSERT_EQ(run(R"(
        c = keep(cc.ControlButton:create())
        c:registerControlEventHandler(function(...) note("A:" .. args(...)) end, 1)
        c:registerControlEventHandler(function(...) note("B:" .. args(...)) end, 32)
        c:sendActionsForControlEvents(33)
    )"),
              "");
    EXPECT_EQ(eval("logged()"), "A:cc.ControlButton,33 B:cc.ControlButton,33 A:cc.ControlButton,33 B:cc.ControlButton,33");
    ASSERT_EQ(run("c:sendActionsForControlEvents(32)"), "");
    EXPECT_EQ(eval("logged()"), "B:cc.ControlButton,32");

    // One function under bits 0 and 5: unregistering with that mask removes
    // bit 0's entry and releases the function, so bit 5 calls nothing.
    ASSERT_EQ(run(R"(
        c:registerControlEventHandler(function(_, m) note("S" .. m) end, 33)
        c:sendActionsForControlEvents(1)
        c:unregisterControlEventHandler(33)
        c:sendActionsForControlEvents(32)
        c:sendActionsForControlEvents(1)
    )"),
              "");
    EXPECT_EQ(eval("logged()"), "S1");
    // Bits above 8 are ignored (512, 1024); a mask of 0 removes nothing; a
    // value that is not a function clears the bit's handler; a mask that is
    // not a number registers nothing.
    ASSERT_EQ(run(R"(
        c:registerControlEventHandler(function(_, m) note("V" .. m) end, 256 + 512)
        c:unregisterControlEventHandler(0)
        c:unregisterControlEventHandler(1024)
        c:sendActionsForControlEvents(256)
        c:registerControlEventHandler("not a function", 256)
        c:sendActionsForControlEvents(256)
        c:registerControlEventHandler(function() note("X") end, "many")
        c:sendActionsForControlEvents(511)
    )"),
              "");
    EXPECT_EQ(eval("logged()"), "V256");
    EXPECT_EQ(errorOf("c:unregisterControlEventHandler()"),
              "cc.Control:unregisterControlEventHandler function of Control  has wrong number of arguments: 0, was expecting 1\n");
    EXPECT_EQ(errorOf("cc.Control.registerControlEventHandler(cc.Node:create(), print, 1)"),
              "invalid 'self' in function 'lua_cc_extension_Control_registerControlEventHandler'");
}

// A plain scroll view's delegate calls its handlers with the empty string
// alone; without setDelegate nothing is called.
TEST_F(ExtHandlersTest, PlainScrollViewHandlersGetTheEmptyString)
{
    ASSERT_EQ(run(R"(
        sv = keep(cc.ScrollView:create({width = 100, height = 100}, cc.Node:create()))
        sv:setContentSize({width = 400, height = 400})
        sv:registerScriptHandler(function(...) note("scroll:" .. args(...)) end, 0)
        sv:registerScriptHandler(function(...) note("zoom:" .. args(...)) end, 1)
        sv:setContentOffset({x = -10, y = -10})
        sv:setDelegate()
        sv:setContentOffset({x = -20, y = -10})
        sv:setMinScale(0.5); sv:setMaxScale(3)
        sv:setZoomScale(2)
        sv:unregisterScriptHandler(0)
        sv:setContentOffset({x = -30, y = -10})
    )"),
              "");
    // A zoom reports the zoom, then the offset that keeps its centre.
    EXPECT_EQ(eval("logged()"), "scroll:'' zoom:'' scroll:''");
}

// The table's delegate: nothing before setDelegate; scrolls give the table
// alone, recycling the table and the cell.
TEST_F(ExtHandlersTest, TableDelegateCallsWithTheTableAndCell)
{
    ASSERT_EQ(run(R"(
        tv = keep(cc.TableView:create({width = 100, height = 100}))
        tv:registerScriptHandler(function() return 40, 100 end, 6)
        tv:registerScriptHandler(function(t, i) local c = t:dequeueCell() or cc.TableViewCell:new(); return c end, 7)
        tv:registerScriptHandler(function() return 10 end, 8)
        for n = 0, 5 do
            local kind = n
            tv:registerScriptHandler(function(...) note(kind .. ":" .. args(...)) end, n)
        end
        tv:reloadData()
        tv:setContentOffset({x = 0, y = -50})
    )"),
              "");
    EXPECT_EQ(eval("logged()"), "");
    ASSERT_EQ(run("tv:setDelegate(); tv:setContentOffset({x = 0, y = -60})"), "");
    EXPECT_EQ(eval("logged()"), "0:cc.TableView");
    // Scrolling far recycles the cells that leave the view.
    ASSERT_EQ(run("tv:setContentOffset({x = 0, y = -300})"), "");
    // Cells 1 to 4 were shown (cells of 40 in a view of 100 at y 60 to
    // 160); at 300 to 400 all four leave.
    EXPECT_EQ(eval("logged()"), "0:cc.TableView 5:cc.TableView,cc.TableViewCell 5:cc.TableView,cc.TableViewCell "
                                "5:cc.TableView,cc.TableViewCell 5:cc.TableView,cc.TableViewCell");
    EXPECT_EQ(errorOf("tv:unregisterScriptHandler()"), "cc.TableView:unregisterScriptHandler has wrong number of arguments: 0, was expecting 1\n");
}

// The data source's answers as the handlers return them: height first;
// counts truncated, from digit strings, nil as 0; anything but a cell is
// no cell.
TEST_F(ExtHandlersTest, DataSourceReadsTheHandlersResults)
{
    struct Case {
        const char* size;
        const char* count;
        const char* vertical;   // the container's size, vertical
        const char* horizontal; // and horizontal
    };
    const Case cases[] = {
        {"return 40, 100", "return 3.7", "100x120", "300x100"},
        {"return 40", "return '12'", "100x480", "0x100"},
        {"return", "return 2", "100x0", "0x100"},
        {"return 40, 100", "return nil", "0x0", "0x0"},
        {"error('size fails')", "return 2", "100x0", "0x100"},
    };
    for (const Case& c : cases) {
        setGlobal("sizeCode", c.size);
        setGlobal("countCode", c.count);
        ASSERT_EQ(run(R"(
            local sizeFn, countFn = loadstring(sizeCode), loadstring(countCode)
            local cells = 0
            local function measure(direction)
                local tv = cc.TableView:create({width = 100, height = 100})
                tv:setDirection(direction)
                tv:registerScriptHandler(sizeFn, 6)
                tv:registerScriptHandler(function(t) cells = cells + 1; return t:dequeueCell() or cc.TableViewCell:new() end, 7)
                tv:registerScriptHandler(countFn, 8)
                tv:reloadData()
                local s = tv:getContainer():getContentSize()
                return s.width .. "x" .. s.height
            end
            sizes = measure(1) .. " " .. measure(0)
        )"),
                  "")
            << c.size;
        EXPECT_EQ(eval("sizes"), std::string(c.vertical) + " " + c.horizontal) << c.size << " / " << c.count;
    }

    // A sprite, a number or a destroyed cell as the cell: none is added.
    ASSERT_EQ(run(R"(
        deadCell = cc.TableViewCell:new()
        tv = keep(cc.TableView:create({width = 100, height = 100}))
        tv:registerScriptHandler(function() return 30, 100 end, 6)
        tv:registerScriptHandler(function(t, i)
            if i == 0 then return cc.Sprite:create() elseif i == 1 then return 7 elseif i == 2 then return deadCell end
            return t:dequeueCell() or cc.TableViewCell:new()
        end, 7)
        tv:registerScriptHandler(function() return 4 end, 8)
    )"),
              "");
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(run("tv:reloadData()"), "");
    EXPECT_EQ(eval("tv:cellAtIndex(0) == nil and tv:cellAtIndex(1) == nil and tv:cellAtIndex(2) == nil"), "true");
    EXPECT_EQ(eval("tolua.type(tv:cellAtIndex(3)) .. ' ' .. tv:getContainer():getChildrenCount()"), "cc.TableViewCell 1");
}

// The factory: a loose size, a container that must be a node (anything
// else is none), no cells until the handlers are set and the data
// reloaded.
TEST_F(ExtHandlersTest, TableFactoryTakesLooseArguments)
{
    ASSERT_EQ(run(R"(
        holder = keep(cc.Node:create())
        withNode = keep(cc.TableView:create({width = 80, height = 90}, holder))
        withTouch = keep(cc.TableView:create({width = 80, height = 100}, cc.Touch:new()))
        withNumber = keep(cc.TableView:create(5, 7))
        partial = keep(cc.TableView:create({width = 80}))
        first = withTouch:getContainer():getChildrenCount()
        withTouch:registerScriptHandler(function() return 20, 80 end, 6)
        withTouch:registerScriptHandler(function(t) return t:dequeueCell() or cc.TableViewCell:new() end, 7)
        withTouch:registerScriptHandler(function() return 3 end, 8)
        withTouch:reloadData()
    )"),
              "");
    EXPECT_EQ(eval("withNode:getContainer() == holder"), "true");
    EXPECT_EQ(eval("tolua.type(withTouch:getContainer()) .. ' ' .. tolua.type(withNumber:getContainer())"), "cc.Layer cc.Layer");
    EXPECT_EQ(eval("partial:getViewSize().width .. 'x' .. partial:getViewSize().height"), "80x0");
    EXPECT_EQ(eval("withNumber:getViewSize().width .. 'x' .. withNumber:getViewSize().height"), "0x0");
    EXPECT_EQ(eval("first .. ' ' .. withTouch:getContainer():getChildrenCount()"), "0 3");
    EXPECT_EQ(errorOf("cc.TableView:create()"), "'create' function of TableView wrong number of arguments: 0, was expecting 1\n");
}

// The views keep their Lua delegate and data source whatever the script
// does with their user object, and tables share nothing through them.
TEST_F(ExtHandlersTest, UserObjectReplacedKeepsTheLuaDelegateAndDataSource)
{
    ASSERT_EQ(run(R"(
        local function table(tag)
            local tv = keep(cc.TableView:create({width = 100, height = 100}))
            tv:setDelegate(); tv:setDataSource()
            tv:registerScriptHandler(function() return 50, 100 end, 6)
            tv:registerScriptHandler(function(t) return t:dequeueCell() or cc.TableViewCell:new() end, 7)
            tv:registerScriptHandler(function() return 20 end, 8)
            tv:registerScriptHandler(function() note(tag) end, 0)
            return tv
        end
        a, b = table("a"), table("b")
        sv = keep(cc.ScrollView:create({width = 10, height = 10}))
        sv:setDelegate()
        sv:registerScriptHandler(function() note("s") end, 0)
        a:setUserObject(cc.Node:create()); b:setUserObject(nil); sv:setUserObject(cc.Node:create())
        a:setDataSource(); a:setDelegate()
    )"),
              "");
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(run(R"(
        log = {}
        a:reloadData(); b:reloadData()
        a:setContentOffset({x = 0, y = -10}); b:setContentOffset({x = 0, y = -10}); sv:setContentOffset({x = 1, y = 1})
    )"),
              "");
    EXPECT_EQ(eval("logged()"), "a a b b a b s");
    EXPECT_EQ(eval("a:getContainer():getChildrenCount() .. ' ' .. b:getContainer():getChildrenCount()"), "3 3");
}
