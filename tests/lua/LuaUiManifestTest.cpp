// The manifest of the module `ccui` and of the focus listener's Lua
// functions: every class in its registration order with its base and its
// functions in their documented order, the count and argument texts built
// by a Python script from the documented formats, and every function
// called with hostile receivers and arguments.
#include "LuaTestSupport.h"

#include "lua/LuaStack.h"
#include "lua/bindings/ui/LuaUiModule.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace cc;

namespace {

// One expected class. Both the test of the declarations and the test of the registered metatables
// read it, so a function added to a binding needs its name here at the same place in the list.
struct UiManifestClass {
    const char* type;
    // The base as it is registered, which may lie outside this module, such as cc.ProtectedNode
    // for ccui.Widget. For ccui.Helper, which has no base class of its own, it is
    // tolua_commonclass, the table tolua++ puts under such classes.
    const char* base;
    // Names are parted by exactly one space, with none at the ends, because the whole string is
    // compared. Where a list runs over several literals, each literal but the last must end in a
    // space, or the names on both sides of the break merge into one.
    const char* functions; // in their documented order
};

// The classes in registration order.
const UiManifestClass kUiManifest[] = {
    {"ccui.Widget", "cc.ProtectedNode",
     "new setSizePercent getCustomSize getLeftBoundary setFlippedX setCallbackName getVirtualRenderer setPropagateTouchEvents "
     "isUnifySizeEnabled getSizePercent setPositionPercent setSwallowTouches getLayoutSize setHighlighted setPositionType "
     "isIgnoreContentAdaptWithSize getVirtualRendererSize isHighlighted getLayoutParameter addCCSEventListener getPositionType "
     "getTopBoundary ignoreContentAdaptWithSize findNextFocusedWidget isEnabled isFocused getTouchBeganPosition isTouchEnabled "
     "getCallbackName getActionTag getWorldPosition isFocusEnabled setFocused setActionTag setTouchEnabled setFlippedY setEnabled "
     "getRightBoundary setBrightStyle setLayoutParameter clone setFocusEnabled getBottomBoundary isBright setUnifySizeEnabled "
     "isPropagateTouchEvents getCurrentFocusedWidget hitTest requestFocus updateSizeAndPosition getTouchMovePosition getSizeType "
     "getCallbackType addTouchEventListener getTouchEndPosition getPositionPercent addClickEventListener isFlippedX isFlippedY "
     "isClippingParentContainsPoint setSizeType setBright setCallbackType isSwallowTouches enableDpadNavigation create"},
    {"ccui.Layout", "ccui.Widget",
     "new setBackGroundColorVector setClippingType setBackGroundColorType setLoopFocus setBackGroundImageColor "
     "getBackGroundColorVector getClippingType isLoopFocus removeBackGroundImage getBackGroundColorOpacity isClippingEnabled "
     "setBackGroundImageOpacity setBackGroundImage setBackGroundColor requestDoLayout getBackGroundImageCapInsets getBackGroundColor "
     "setClippingEnabled getBackGroundImageColor isBackGroundImageScale9Enabled getBackGroundColorType getBackGroundEndColor "
     "setBackGroundColorOpacity getBackGroundImageOpacity isPassFocusToChild setBackGroundImageCapInsets "
     "getBackGroundImageTextureSize forceDoLayout getLayoutType setPassFocusToChild getBackGroundStartColor "
     "setBackGroundImageScale9Enabled setLayoutType create createInstance"},
    {"ccui.RelativeBox", "ccui.Layout", "new create"},
    {"ccui.CheckBox", "ccui.Widget",
     "new loadTextureBackGroundSelected loadTextureBackGroundDisabled setSelected addEventListener loadTextureFrontCross "
     "isSelected loadTextures loadTextureBackGround loadTextureFrontCrossDisabled create createInstance"},
    {"ccui.TextAtlas", "ccui.Widget", "new getStringLength getString setString setProperty adaptRenderers create createInstance"},
    {"ccui.TextBMFont", "ccui.Widget", "new create createInstance setFntFile setString getString getStringLength"},
    {"ccui.LoadingBar", "ccui.Widget",
     "new setPercent loadTexture setDirection setScale9Enabled setCapInsets getDirection getCapInsets isScale9Enabled getPercent "
     "create createInstance"},
    {"ccui.TextField", "ccui.Widget",
     "new create createInstance setString getString getStringLength setPlaceHolder getPlaceHolder setPlaceHolderColor "
     "getPlaceHolderColor setTextColor setFontName getFontName setFontSize getFontSize setTextAreaSize setTextHorizontalAlignment "
     "setTextVerticalAlignment setTouchSize getTouchSize setTouchAreaEnabled hitTest setMaxLengthEnabled isMaxLengthEnabled "
     "setMaxLength getMaxLength setPasswordEnabled isPasswordEnabled setPasswordStyleText getPasswordStyleText attachWithIME "
     "didNotSelectSelf setAttachWithIME setDetachWithIME setInsertText setDeleteBackward getAttachWithIME getDetachWithIME "
     "getInsertText getDeleteBackward addEventListener"},
    {"ccui.Scale9Sprite", "cc.Node",
     "new create createWithSpriteFrame createWithSpriteFrameName init initWithFile initWithSpriteFrame initWithSpriteFrameName "
     "updateWithSprite setSpriteFrame resizableSpriteWithCapInsets getSprite setCapInsets getCapInsets setInsetLeft setInsetTop "
     "setInsetRight setInsetBottom getInsetLeft getInsetTop getInsetRight getInsetBottom setPreferredSize getPreferredSize "
     "getOriginalSize setScale9Enabled isScale9Enabled setFlippedX setFlippedY isFlippedX isFlippedY disableCascadeColor "
     "disableCascadeOpacity"},
    {"ccui.VBox", "ccui.Layout", "new create"},
    {"ccui.RichElement", "cc.Ref", "new init"},
    {"ccui.RichElementCustomNode", "ccui.RichElement", "new init create"},
    {"ccui.Slider", "ccui.Widget",
     "new create createInstance loadBarTexture loadProgressBarTexture loadSlidBallTextureNormal loadSlidBallTexturePressed "
     "loadSlidBallTextureDisabled loadSlidBallTextures setScale9Enabled isScale9Enabled setCapInsets setCapInsetsBarRenderer "
     "setCapInsetProgressBarRebderer getCapInsetsBarRenderer getCapInsetsProgressBarRebderer setPercent getPercent "
     "addEventListener"},
    {"ccui.ScrollView", "ccui.Layout",
     "new create createInstance scrollToTop scrollToBottom scrollToLeft scrollToRight scrollToTopLeft scrollToTopRight "
     "scrollToBottomLeft scrollToBottomRight scrollToPercentVertical scrollToPercentHorizontal scrollToPercentBothDirection "
     "jumpToTop jumpToBottom jumpToLeft jumpToRight jumpToTopLeft jumpToTopRight jumpToBottomLeft jumpToBottomRight "
     "jumpToPercentVertical jumpToPercentHorizontal jumpToPercentBothDirection setDirection getDirection setInnerContainerSize "
     "getInnerContainerSize getInnerContainer setBounceEnabled isBounceEnabled setInertiaScrollEnabled isInertiaScrollEnabled "
     "addEventListener"},
    {"ccui.ListView", "ccui.ScrollView",
     "new create createInstance pushBackDefaultItem removeLastItem removeAllItems requestRefreshView refreshView doLayout "
     "insertDefaultItem removeItem getItem pushBackCustomItem insertCustomItem setItemModel getItems getIndex getCurSelectedIndex "
     "setGravity setItemsMargin getItemsMargin addEventListener addScrollViewEventListener"},
    {"ccui.Button", "ccui.Widget",
     "new getTitleText setTitleFontSize setScale9Enabled getTitleRenderer getZoomScale getCapInsetsDisabledRenderer setTitleColor "
     "setCapInsetsDisabledRenderer setCapInsets loadTextureDisabled setTitleText setCapInsetsNormalRenderer loadTexturePressed "
     "setTitleFontName getCapInsetsNormalRenderer getCapInsetsPressedRenderer loadTextures isScale9Enabled loadTextureNormal "
     "setCapInsetsPressedRenderer getTitleFontSize getTitleFontName getTitleColor setPressedActionEnabled setZoomScale create "
     "createInstance"},
    {"ccui.LayoutParameter", "cc.Ref", "new clone getLayoutType createCloneInstance copyProperties create setMargin getMargin"},
    {"ccui.LinearLayoutParameter", "ccui.LayoutParameter", "new setGravity getGravity create"},
    {"ccui.ImageView", "ccui.Widget",
     "new loadTexture setScale9Enabled setTextureRect setCapInsets getCapInsets isScale9Enabled create createInstance"},
    {"ccui.HBox", "ccui.Layout", "new create"},
    {"ccui.RichElementText", "ccui.RichElement", "new init create"},
    {"ccui.PageView", "ccui.Layout",
     "new create createInstance addPage removePage insertPage removeAllPages addWidgetToPage removePageAtIndex scrollToPage getPage "
     "getPages getCurPageIndex setCustomScrollThreshold getCustomScrollThreshold setUsingCustomScrollThreshold "
     "isUsingCustomScrollThreshold addEventListener"},
    {"ccui.Helper", "tolua_commonclass",
     "seekWidgetByTag seekWidgetByName seekActionWidgetByActionTag getSubStringOfUTF8String changeLayoutSystemActiveState doLayout"},
    {"ccui.EditBox", "ccui.Widget",
     "new create initWithSizeAndBackgroundSprite setText getText setPlaceHolder getPlaceHolder setFont setFontName setFontSize "
     "setFontColor setPlaceholderFont setPlaceholderFontName setPlaceholderFontSize setPlaceholderFontColor setInputMode "
     "setInputFlag setReturnType setMaxLength getMaxLength registerScriptEditBoxHandler unregisterScriptEditBoxHandler "
     "getScriptEditBoxHandler touchDownAction keyboardWillShow keyboardDidShow keyboardWillHide keyboardDidHide"},
    {"ccui.Text", "ccui.Widget",
     "new enableShadow getFontSize getString disableEffect getTextColor setTextVerticalAlignment setFontName "
     "setTouchScaleChangeEnabled setString isTouchScaleChangeEnabled getFontName setTextAreaSize getStringLength enableOutline "
     "getType getTextHorizontalAlignment setFontSize setTextColor enableGlow getTextVerticalAlignment getTextAreaSize "
     "setTextHorizontalAlignment create createInstance"},
    {"ccui.RichText", "ccui.Widget",
     "new create pushBackElement insertElement removeElement setVerticalSpace formatText ignoreContentAdaptWithSize setAnchorPoint"},
    {"ccui.RichElementImage", "ccui.RichElement", "new init create"},
    {"ccui.RelativeLayoutParameter", "ccui.LayoutParameter",
     "new setAlign setRelativeToWidgetName getRelativeName getRelativeToWidgetName setRelativeName getAlign create"},
};

// Gives each test a GL context, a Lua state and the registered modules, built in that order and
// taken down in reverse. Only tests that call uiMakeObjects() get the retained objects.
class LuaUiManifestTest : public corvid::test::LuaTest {
protected:
    // The optional modules, as the launch registers them.
    void SetUp() override
    {
        // The context exists before any Lua code runs, since the tests create real widgets with
        // their renderers. The check that follows stops the setup early when no context can be
        // had.
        gl = std::make_unique<corvid::test::GLTestContext>();
        ASSERT_TRUE(gl->ok());
        LuaTest::SetUp();
        // Has to follow the base class's SetUp(), because it registers into the state L.
        lua_module_register(L);
    }
    // Owned here and reset by hand in TearDown(), so that its end does not depend on when the
    // fixture is destroyed.
    std::unique_ptr<corvid::test::GLTestContext> gl;
    // Objects for the error-text calls, kept alive for the test.
    void uiMakeObjects()
    {
        // create() hands out autoreleased objects, so k() retains each one and records it in keep,
        // from which TearDown() releases it. The short names are globals because the code that
        // runs later in the same state refers to them. An empty result from run() means that the
        // script raised no error.
        ASSERT_EQ(run(R"(
            keep = {}
            local function k(o) o:retain(); keep[#keep + 1] = o; return o end
            w = k(ccui.Widget:create()); b = k(ccui.Button:create()); cb = k(ccui.CheckBox:create())
            ta = k(ccui.TextAtlas:create()); t = k(ccui.Text:create()); l = k(ccui.Layout:create())
            s = k(ccui.Slider:create()); tf = k(ccui.TextField:create()); pv = k(ccui.PageView:create())
            sv = k(ccui.ScrollView:create()); lv = k(ccui.ListView:create()); lp = k(ccui.LayoutParameter:create())
            eb = k(ccui.EditBox:new()); fl = k(cc.EventListenerFocus:create()); rt = k(ccui.RichText:create())
            re = k(ccui.RichElement:new()); s9 = k(ccui.Scale9Sprite:create())
        )"),
                  "");
    }
    void TearDown() override
    {
        // Balances the retains of uiMakeObjects() and has to run while the Lua state still exists.
        // Tests that never made the objects have no keep table, hence the condition.
        run("if keep then for _, o in ipairs(keep) do o:release() end end keep = nil");
        LuaTest::TearDown();
        // The context goes last, so it is still there while the base class takes down the Lua
        // state and whatever objects are left.
        gl.reset();
    }
};

// Undoes the escaping that lets a text with line breaks travel on one line of the script's output.
// A backslash followed by n becomes a line break, and a backslash before another character yields
// that character.
std::string uiUnescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // The bound leaves a lone backslash at the very end as it is instead of reading past the
        // string.
        if (s[i] == '\\' && i + 1 < s.size()) {
            ++i;
            // The pair is consumed together, so an escaped backslash cannot start a second escape:
            // two backslashes and an n give one backslash and the letter n, not a line break.
            out += s[i] == 'n' ? '\n' : s[i];
        } else {
            out += s[i];
        }
    }
    return out;
}

} // namespace

// Compares the table above with three things in turn: the registration order, the declarations and
// the live metatables in the Lua registry. After that it tries inheritance and the types of
// returned objects with real calls.
TEST_F(LuaUiManifestTest, EveryClassInOrderWithItsBaseAndFunctions)
{
    // The declarations, in registration order, list the documented
    // functions in their documented order.
    std::vector<const char*> order = uiClassOrder();
    // Fatal, because the loop below runs to order.size() and uses the same index in kUiManifest; a
    // longer order would read past the end of the table.
    ASSERT_EQ(order.size(), std::size(kUiManifest));
    std::map<std::string, const lua::ClassDecl*> byType;
    // byType keeps pointers into this vector, so it must stay alive and unchanged until the loop
    // below is done. For the same reason the filling loop binds by reference and not by copy.
    std::vector<lua::ClassDecl> decls = uiClassDecls();
    for (const lua::ClassDecl& d : decls)
        byType[d.luaType] = &d;
    // The map folds equal type names together, which is how a duplicate shows: 28 declarations
    // with one name used twice leave 27 keys.
    EXPECT_EQ(byType.size(), std::size(kUiManifest)) << "a class declared twice or missing";
    // The index walks both lists side by side, while the declaration is looked up by name. A class
    // in the wrong place is therefore reported as such and still has its functions checked.
    for (size_t i = 0; i < order.size(); ++i) {
        const UiManifestClass& want = kUiManifest[i];
        EXPECT_STREQ(order[i], want.type) << "registration place " << i + 1;
        auto it = byType.find(want.type);
        // Fatal, since the iterator is dereferenced right after this.
        ASSERT_NE(it, byType.end()) << want.type;
        // Joins the declared names in the format of the manifest, with a space before each name
        // but the first, so the two rows of ccui.RelativeBox give "new create". One string
        // comparison then catches a missing, an extra and a misplaced function alike.
        std::string rows;
        for (size_t r = 0; r < it->second->rowCount; ++r)
            rows += (rows.empty() ? "" : " ") + std::string(it->second->rows[r].name);
        EXPECT_EQ(rows, want.functions) << want.type;
        // As registered: the base and the functions of its own metatable.
        EXPECT_TRUE(classIs(want.type, want.base, want.functions));
    }
    // The focus listener's Lua functions join the core class.
    EXPECT_EQ(eval("type(rawget(debug.getregistry()['cc.EventListenerFocus'], 'create')) .. "
                   "type(rawget(debug.getregistry()['cc.EventListenerFocus'], 'registerScriptHandler')) .. "
                   "type(rawget(debug.getregistry()['cc.EventListenerFocus'], 'clone'))"),
              "functionfunctionfunction");
    // A class declared after its base inherits the base's own bases: a list
    // view reaches widget functions and passes as a widget argument.
    ASSERT_EQ(run("lv = ccui.ListView:create(); page = ccui.PageView:create(); lv:setEnabled(false); "
                  "r1 = lv:isEnabled(); r2 = ccui.Helper:seekWidgetByTag(lv, 0) == nil"),
              "");
    // The first half shows that setEnabled(false) took effect, although both functions belong to
    // ccui.Widget, three steps up through ccui.ScrollView and ccui.Layout. The second half shows
    // that the helper took the list view as a widget and found nothing with tag 0 in it.
    EXPECT_EQ(eval("tostring(r1) .. tostring(r2)"), "falsetrue");
    // Objects arrive as their own classes, whatever the declared result.
    EXPECT_EQ(eval("tolua.type(ccui.ScrollView:createInstance()) .. ' ' .. tolua.type(ccui.Button:createInstance()) .. ' ' .. "
                   "tolua.type(ccui.LinearLayoutParameter:create():clone()) .. ' ' .. tolua.type(ccui.Button:create():clone())"),
              "ccui.ScrollView ccui.Button ccui.LinearLayoutParameter ccui.Button");
    // The class-name map ends with the short names of this module.
    EXPECT_EQ(eval("tolua.type(tolua.cast(ccui.Button:create(), 'Button'))"), "ccui.Button");
}

// The expected texts come from a separate script, not from the binding code. Each line of its
// output holds a piece of Lua code, a tab and the error text that this code must raise.
TEST_F(LuaUiManifestTest, CountAndArgumentTextsEqualTheDocumentedFormats)
{
    // Comes before the cases run, because their code uses the global objects made here.
    uiMakeObjects();
    FILE* p = popen(("/usr/bin/python3 " + corvid::test::fixture("../lua/ui_count_texts.py")).c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    // The whole output is collected before it is split, because a block of 4096 bytes can end in
    // the middle of a line. fread() returning 0 ends the loop.
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    // The exit status is checked before any case runs, so a script that stops halfway with an
    // error fails the test instead of passing with the cases it managed to print.
    ASSERT_EQ(pclose(p), 0);
    int cases = 0;
    size_t start = 0;
    // Only text closed by a line break counts as a case; a remainder without one is not run.
    for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = out.substr(start, end - start);
        // The first tab parts code from text, so the code itself cannot contain one, while later
        // tabs would belong to the expected text.
        size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        // Only the text is unescaped. The code is passed to Lua exactly as the script printed it.
        expectError(line.substr(0, tab), uiUnescape(line.substr(tab + 1)));
        ++cases;
    }
    // Keeps the test from passing on nothing: a script that prints no cases and still exits with 0
    // would otherwise go unnoticed.
    EXPECT_GT(cases, 50);
}

// Every function of every class of the module and the focus listener's
// additions, called with hostile receivers and arguments, raises a Lua
// error or returns; it never crashes.
TEST_F(LuaUiManifestTest, HostileCallsOnEveryFunction)
{
    // Two objects, dead and deadSprite, are left without a retain, while the 29 in live each get
    // one. The order in live matters later, where entries 1, 12 and 22 serve as arguments: the
    // Widget, the ListView and the first Scale9Sprite.
    ASSERT_EQ(run(R"(
        dead = ccui.Button:create()
        deadSprite = ccui.Scale9Sprite:create()
        live = {}
        for _, name in ipairs({"Widget", "Layout", "RelativeBox", "CheckBox", "TextAtlas", "TextBMFont", "LoadingBar",
                               "TextField", "VBox", "Slider", "ScrollView", "ListView", "Button", "ImageView", "HBox",
                               "PageView", "Text", "RichText", "LayoutParameter", "LinearLayoutParameter",
                               "RelativeLayoutParameter"}) do
            local o = ccui[name]:create(); o:retain(); live[#live + 1] = o
        end
        for _, o in ipairs({ccui.Scale9Sprite:new(), ccui.EditBox:new(), ccui.RichElement:new(), ccui.RichElementText:new(),
                            ccui.RichElementImage:new(), ccui.RichElementCustomNode:new(), cc.EventListenerFocus:create(),
                            ccui.Scale9Sprite:create()}) do
            o:retain(); live[#live + 1] = o
        end
    )"),
              "");
    // Drops the references of the autorelease pool. The objects in live survive through their own
    // retain, whereas the two others are destroyed and leave Lua with handles to freed objects.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Fatal, because the loop below relies on these two being freed; with living objects it would
    // not cover such receivers and arguments at all.
    ASSERT_EQ(eval("tolua.isnull(dead) and tolua.isnull(deadSprite)"), "true");
    // Both tables contain nil and therefore carry their length in n, as # is unreliable with
    // holes. Going to n + 1 passes one more nil. The inner step of 5 takes values 1, 6, 11 and 16,
    // which keeps the number of pairs down. retain and release are skipped because stray calls
    // would upset the reference counts that the test depends on. The two calls after the loop set
    // switches that the loop has flipped with arbitrary arguments.
    std::string error = run(R"(
        local skip = {release = true, retain = true}
        local values = {n = 19, nil, true, "text", 0/0, 1e300, -1e300, 2^31, -2^53, {}, {x = 0/0, y = 1e300},
                        {width = 1e300, height = -1}, {x = 1, y = 2, width = 0/0, height = 3}, {r = 300, g = -1, b = 0/0},
                        print, dead, deadSprite, live[1], live[12], live[22]}
        local receivers = {n = 6, nil, 5, "x", {}, dead, deadSprite}
        for _, o in ipairs(live) do receivers.n = receivers.n + 1; receivers[receivers.n] = o end
        local classes = {}
        for name in pairs(ccui) do classes[#classes + 1] = "ccui." .. name end
        classes[#classes + 1] = "cc.EventListenerFocus"
        local calls = 0
        for _, typeName in ipairs(classes) do
            local mt = debug.getregistry()[typeName]
            for name, f in pairs(mt) do
                if type(f) == "function" and not name:find("^__") and not skip[name] then
                    for r = 1, receivers.n do
                        local self = receivers[r]
                        pcall(f, self)
                        for i = 1, values.n + 1 do
                            pcall(f, self, values[i])
                            for j = 1, values.n + 1, 5 do
                                pcall(f, self, values[i], values[j])
                                pcall(f, self, values[i], values[j], values[i], values[j])
                                calls = calls + 2
                            end
                        end
                    end
                end
            end
        end
        ccui.Widget:enableDpadNavigation(false)
        ccui.Helper:changeLayoutSystemActiveState(true)
        __calls = calls
    )");
    // Errors raised by the bindings are swallowed by pcall, so a text here means that the script
    // itself failed, for example on a class with no metatable in the registry.
    EXPECT_EQ(error, "");
    // Proves that the loops really ran. Only the calls with two and four values are counted: 35
    // receivers, 20 first values, 4 second values and 2 calls make 5600 for each function, so the
    // limit takes at least 18 functions.
    EXPECT_GT(std::stoi(eval("__calls")), 100000);
    // Gives back the one reference taken for each object, which had to last until the hostile
    // calls were over.
    ASSERT_EQ(run("for _, o in ipairs(live) do o:release() end"), "");
}
