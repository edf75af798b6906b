"""The error texts of the ccui bindings, built from the documented formats.

Prints one case a line: the Lua call, a tab, and the text it must raise
(newlines and backslashes escaped as \\n and \\\\). The objects the calls
use are made by the test that reads these lines.
"""

METHOD = "%s has wrong number of arguments: %d, was expecting %d \n"
STATIC = "%s has wrong number of arguments: %d, was expecting %d\n "
BARE = "%s has wrong number of arguments: %d, was expecting %d"
HAND = "%s has wrong number of arguments: %d, was expecting %d\n"
EDIT_BOX = "%s function of EditBox  has wrong number of arguments: %d, was expecting %d\n"


def listener(function, cls):
    return "'" + function + "' function of " + cls + " has wrong number of arguments: %d, was expecting %d\n"


def invalid(binding):
    return "invalid arguments in function '" + binding + "'"


# (call, format, Lua name, count given, count expected); a format without
# "%s" names nothing.
CASES = [
    ("w:setFlippedX()", METHOD, "ccui.Widget:setFlippedX", 0, 1),
    ("b:loadTextureNormal()", METHOD, "ccui.Button:loadTextureNormal", 0, 1),
    ("b:loadTextures('a')", METHOD, "ccui.Button:loadTextures", 1, 2),
    ("cb:loadTextures('a')", METHOD, "ccui.CheckBox:loadTextures", 1, 5),
    ("ta:setProperty('a')", METHOD, "ccui.TextAtlas:setProperty", 1, 5),
    ("w:findNextFocusedWidget(1)", METHOD, "ccui.Widget:findNextFocusedWidget", 1, 2),
    ("t:enableShadow(1, 2, 3, 4)", METHOD, "ccui.Text:enableShadow", 4, 0),
    ("ccui.Widget:getCurrentFocusedWidget(1)", METHOD, "ccui.Widget:getCurrentFocusedWidget", 1, 0),
    ("w:updateSizeAndPosition(1)", METHOD, "ccui.Widget:updateSizeAndPosition", 1, 0),
    ("l:setBackGroundColor({r = 1}, {r = 1}, {r = 1})", METHOD, "ccui.Layout:setBackGroundColor", 3, 1),
    ("l:setBackGroundColor(5)", METHOD, "ccui.Layout:setBackGroundColor", 1, 1),
    ("ccui.Layout:create(1)", STATIC, "ccui.Layout:create", 1, 0),
    ("ccui.LinearLayoutParameter:create(1)", STATIC, "ccui.LinearLayoutParameter:create", 1, 0),
    ("ccui.Widget:create(1)", STATIC, "ccui.Widget:create", 1, 0),
    ("ccui.Button:createInstance(1)", STATIC, "ccui.Button:createInstance", 1, 0),
    ("ccui.Widget:enableDpadNavigation()", STATIC, "ccui.Widget:enableDpadNavigation", 0, 1),
    ("ccui.Button:create('a', {})", BARE, "ccui.Button:create", 2, 0),
    ("ccui.CheckBox:create('a')", BARE, "ccui.CheckBox:create", 1, 0),
    ("ccui.ImageView:create({})", BARE, "ccui.ImageView:create", 1, 0),
    ("ccui.Text:create('a', 'b')", BARE, "ccui.Text:create", 2, 0),
    ("ccui.TextAtlas:create('a')", BARE, "ccui.TextAtlas:create", 1, 0),
    ("ccui.LoadingBar:create('a', 'x')", BARE, "ccui.LoadingBar:create", 2, 0),
    ("ccui.Button:new(1)", METHOD, "ccui.Button:Button", 1, 0),
    ("w:addTouchEventListener()", listener("addTouchEventListener", "Widget"), "", 0, 1),
    ("cb:addEventListener()", listener("addEventListener", "CheckBox"), "", 0, 1),
    ("s:addEventListener(1, 2)", listener("addEventListener", "Slider"), "", 2, 1),
    ("tf:addEventListener()", listener("addEventListener", "TextField"), "", 0, 1),
    ("pv:addEventListener()", listener("addEventListener", "PageView"), "", 0, 1),
    ("sv:addEventListener()", listener("addEventListener", "ScrollView"), "", 0, 1),
    ("lv:addEventListener()", listener("addEventListener", "ListView"), "", 0, 1),
    ("lv:addScrollViewEventListener()", listener("addScrollViewEventListener", "ListView"), "", 0, 1),
    ("lp:setMargin()", listener("setMargin", "LayoutParameter"), "", 0, 1),
    ("lp:getMargin(1)", listener("getMargin", "LayoutParameter"), "", 1, 0),
    ("eb:registerScriptEditBoxHandler()", EDIT_BOX, "ccui.EditBox:registerScriptEditBoxHandler", 0, 1),
    ("eb:unregisterScriptEditBoxHandler(1)", EDIT_BOX, "ccui.EditBox:unregisterScriptEditBoxHandler", 1, 0),
    ("cc.EventListenerFocus:create(1)", HAND, "cc.EventListenerFocus:create", 1, 0),
    ("fl:registerScriptHandler()", HAND, "cc.EventListenerFocus:registerScriptHandler", 0, 1),
    ("fl:clone(1)", HAND, "cc.EventListenerFocus:clone", 1, 0),
    ("sv:scrollToTop(1)", METHOD, "ccui.ScrollView:scrollToTop", 1, 2),
    ("ccui.HBox:create(5)", BARE, "ccui.HBox:create", 1, 0),
    ("ccui.VBox:create(1, 2)", BARE, "ccui.VBox:create", 2, 0),
    ("ccui.Helper:getSubStringOfUTF8String('a', 1)", STATIC, "ccui.Helper:getSubStringOfUTF8String", 2, 3),
    ("ccui.Helper:seekWidgetByTag(w)", STATIC, "ccui.Helper:seekWidgetByTag", 1, 2),
    ("ccui.Helper:doLayout()", STATIC, "ccui.Helper:doLayout", 0, 1),
    ("ccui.Helper:changeLayoutSystemActiveState()", STATIC, "ccui.Helper:changeLayoutSystemActiveState", 0, 1),
    ("ccui.ScrollView:createInstance(1)", STATIC, "ccui.ScrollView:createInstance", 1, 0),
    ("s:loadBarTexture()", METHOD, "ccui.Slider:loadBarTexture", 0, 1),
    ("s:loadSlidBallTextures('a')", METHOD, "ccui.Slider:loadSlidBallTextures", 1, 3),
    ("tf:setPlaceHolderColor(5)", METHOD, "ccui.TextField:setPlaceHolderColor", 1, 1),
    ("ccui.TextField:create('a', 'b')", BARE, "ccui.TextField:create", 2, 0),
    ("ccui.TextBMFont:create('a')", BARE, "ccui.TextBMFont:create", 1, 0),
    ("rt:removeElement('x')", METHOD, "ccui.RichText:removeElement", 1, 1),
    ("rt:removeElement()", METHOD, "ccui.RichText:removeElement", 0, 1),
    ("ccui.RichElementText:create(1)", STATIC, "ccui.RichElementText:create", 1, 6),
    ("ccui.RichElementImage:create()", STATIC, "ccui.RichElementImage:create", 0, 4),
    ("ccui.RichElementCustomNode:create()", STATIC, "ccui.RichElementCustomNode:create", 0, 4),
    ("re:init()", METHOD, "ccui.RichElement:init", 0, 3),
    ("ccui.Scale9Sprite:create({})", BARE, "ccui.Scale9Sprite:create", 1, 1),
    ("ccui.Scale9Sprite:createWithSpriteFrame()", BARE, "ccui.Scale9Sprite:createWithSpriteFrame", 0, 1),
    ("ccui.Scale9Sprite:createWithSpriteFrameName({})", BARE, "ccui.Scale9Sprite:createWithSpriteFrameName", 1, 1),
    ("ccui.EditBox:create({width = 1, height = 1})", BARE, "ccui.EditBox:create", 1, 2),
    ("s9:init(1, 2)", METHOD, "ccui.Scale9Sprite:init", 2, 6),
    ("s9:initWithFile()", METHOD, "ccui.Scale9Sprite:initWithFile", 0, 1),
    ("s9:initWithSpriteFrame()", METHOD, "ccui.Scale9Sprite:initWithSpriteFrame", 0, 2),
    ("s9:initWithSpriteFrameName()", METHOD, "ccui.Scale9Sprite:initWithSpriteFrameName", 0, 2),
    ("s9:updateWithSprite()", METHOD, "ccui.Scale9Sprite:updateWithSprite", 0, 4),
    ("eb:initWithSizeAndBackgroundSprite()", METHOD, "ccui.EditBox:initWithSizeAndBackgroundSprite", 0, 2),
    ("s9:setSpriteFrame()", METHOD, "ccui.Scale9Sprite:setSpriteFrame", 0, 1),
    ("eb:keyboardDidShow()", METHOD, "ccui.EditBox:keyboardDidShow", 0, 1),
]

INVALID = [
    ("w:setFlippedX({})", "lua_cc_ui_Widget_setFlippedX"),
    ("b:loadTextureNormal({})", "lua_cc_ui_Button_loadTextureNormal"),
    ("t:enableShadow(5)", "lua_cc_ui_Text_enableShadow"),
    ("sv:jumpToPercentVertical('x')", "lua_cc_ui_ScrollView_jumpToPercentVertical"),
    ("s:loadBarTexture({})", "lua_cc_ui_Slider_loadBarTexture"),
    ("ccui.RichElementText:create(1, {}, 1, 2, 3, 'x')", "lua_cc_ui_RichElementText_create"),
    ("s9:setSpriteFrame(5)", "lua_cc_ui_Scale9Sprite_setSpriteFrame"),
    ("eb:keyboardDidShow(1)", "lua_cc_ui_EditBox_keyboardDidShow"),
    ("ccui.Helper:doLayout(nil)", "lua_cc_ui_Helper_doLayout"),
]


def escape(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n")


for call, fmt, name, given, expected in CASES:
    text = fmt % ((name, given, expected) if "%s" in fmt else (given, expected))
    print(call + "\t" + escape(text))
for call, binding in INVALID:
    print(call + "\t" + escape(invalid(binding)))
