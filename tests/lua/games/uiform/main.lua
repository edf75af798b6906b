-- A ccui form driven by injected touches, keys and text: every widget's
-- Lua listener logs what it receives, with the sender's Lua type.
local check = require "check"

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
local root = ccui.Layout:create()
root:setContentSize({width = 480, height = 320})
scene:addChild(root)

local log = {}
local function logger(name)
    return function(sender, event)
        log[#log + 1] = name .. " " .. tolua.type(sender) .. " " .. event
    end
end
local function sized(widget, w, h, x, y)
    widget:ignoreContentAdaptWithSize(false)
    widget:setContentSize({width = w, height = h})
    widget:setPosition(x, y)
    root:addChild(widget)
    return widget
end

-- A button (GL 10..110 x 240..280).
local button = sized(ccui.Button:create(), 100, 40, 60, 260)
button:addTouchEventListener(logger("button"))

-- A clone of a button whose template dies at the end of the first frame.
local template = ccui.Button:create()
template:addTouchEventListener(logger("clone"))
local clone = sized(template:clone(), 100, 40, 180, 260)

-- A check box (GL 280..320 x 240..280).
local box = sized(ccui.CheckBox:create(), 40, 40, 300, 260)
box:addEventListener(logger("check"))

-- A slider: a 64-point bar centred at (420, 260), its ball 16 points.
local slider = ccui.Slider:create()
slider:loadBarTexture("res/images/logo.png")
slider:loadSlidBallTextures("res/images/coin.png", "res/images/coin.png", "")
slider:setPosition(420, 260)
root:addChild(slider)
slider:addEventListener(function(sender, event)
    log[#log + 1] = "slider " .. tolua.type(sender) .. " " .. event .. " " .. sender:getPercent()
end)

-- A text field with a touch area (GL 40..160 x 185..215).
local field = ccui.TextField:create("name", "DejaVu Sans", 16)
field:setTouchAreaEnabled(true)
field:setTouchSize({width = 120, height = 30})
field:setPosition(100, 200)
root:addChild(field)
field:addEventListener(logger("field"))

-- An edit box (GL 300..420 x 185..215).
local edits = {}
local edit = ccui.EditBox:create({width = 120, height = 30}, ccui.Scale9Sprite:create("res/images/logo.png"))
edit:setPosition(360, 200)
root:addChild(edit)
edit:registerScriptEditBoxHandler(function(name, sender)
    edits[#edits + 1] = name .. " " .. tolua.type(sender) .. " " .. sender:getText()
end)

-- A list of three items (GL 0..100 x 0..120).
local list = ccui.ListView:create()
list:setContentSize({width = 100, height = 120})
list:setPosition(0, 0)
list:setTouchEnabled(true)
for i = 1, 3 do
    local item = ccui.Button:create()
    item:ignoreContentAdaptWithSize(false)
    item:setContentSize({width = 100, height = 60})
    item:setTag(i)
    list:pushBackCustomItem(item)
end
root:addChild(list)
list:addEventListener(function(sender, event)
    log[#log + 1] = "list " .. tolua.type(sender) .. " " .. event .. " " .. sender:getCurSelectedIndex()
end)
local listScroll = {}
list:addScrollViewEventListener(function(sender, event) listScroll[event] = tolua.type(sender) end)

-- Two pages (GL 120..220 x 0..100).
local pages = ccui.PageView:create()
pages:setContentSize({width = 100, height = 100})
pages:setPosition(120, 0)
for i = 1, 2 do
    local page = ccui.HBox:create({width = 100, height = 100})
    pages:addPage(page)
end
root:addChild(pages)
pages:addEventListener(function(sender, event)
    log[#log + 1] = "pages " .. tolua.type(sender) .. " " .. event .. " " .. sender:getCurPageIndex()
end)

-- A scroll view with a tall inner container (GL 240..340 x 0..100).
local scroll = ccui.ScrollView:create()
scroll:setContentSize({width = 100, height = 100})
scroll:setInnerContainerSize({width = 100, height = 300})
scroll:setPosition(240, 0)
root:addChild(scroll)
local scrolled = {}
scroll:addEventListener(function(sender, event) scrolled[event] = tolua.type(sender) end)

-- Focus: two focusable buttons in a row; the D-pad moves between them.
local row = ccui.HBox:create({width = 100, height = 40})
row:setPosition(360, 100)
local left, right = ccui.Button:create(), ccui.Button:create()
for _, b in ipairs({left, right}) do
    b:ignoreContentAdaptWithSize(false)
    b:setContentSize({width = 40, height = 40})
    b:setFocusEnabled(true)
    row:addChild(b)
end
left:setName("left")
right:setName("right")
root:addChild(row)
local focus = {}
local focusListener = cc.EventListenerFocus:create()
focusListener:registerScriptHandler(function(lost, got)
    focus[#focus + 1] = (lost and lost:getName() or "nil") .. ">" .. (got and got:getName() or "nil")
        .. " " .. (got and tolua.type(got) or "")
end)
director:getEventDispatcher():addEventListenerWithFixedPriority(focusListener, 1)

check.eq(tolua.type(clone), "ccui.Button", "a clone is a button")

local frames = 0
local entry
entry = director:getScheduler():scheduleScriptFunc(function()
    frames = frames + 1
    if frames == 2 then
        check.eq(tolua.isnull(template), true, "the template died with its frame")
        ccui.Widget:enableDpadNavigation(true)
        left:requestFocus()
    elseif frames == 140 then
        director:getScheduler():unscheduleScriptEntry(entry)
        ccui.Widget:enableDpadNavigation(false)
        -- Taps: began then ended; the clone calls back after its template
        -- died; the check box selected then unselected.
        local taps = {}
        for i = 1, 6 do taps[i] = log[i] end
        check.eq(table.concat(taps, "; "), "button ccui.Button 0; button ccui.Button 2; clone ccui.Button 0; "
            .. "clone ccui.Button 2; check ccui.CheckBox 0; check ccui.CheckBox 1", "taps on the button, clone and check box")
        -- The slider reports percent changes (event 0) as its ball is
        -- dragged from the bar's left end to its middle.
        local percents = {}
        for i = 7, 9 do
            local kind, event, percent = log[i]:match("^(slider ccui.Slider) (%d+) (%d+)$")
            check.eq(kind and event, "0", "a slider event: " .. tostring(log[i]))
            percents[#percents + 1] = tonumber(percent) or -1
        end
        check.truthy(percents[1] <= 5 and percents[2] > 20 and percents[2] < 30 and percents[3] >= 45 and percents[3] <= 50,
            "slider percents " .. table.concat(percents, ","))
        -- The text field: attached, text inserted, character deleted, then
        -- detached when the next touch went elsewhere.
        check.eq(table.concat({log[10], log[11], log[12], log[13]}, "; "), "field ccui.TextField 0; field ccui.TextField 2; "
            .. "field ccui.TextField 3; field ccui.TextField 1", "the text field's events")
        -- The list's item selection (the second item, index 1) and the
        -- page view turned to its second page.
        check.eq(table.concat({log[14], log[15], log[16]}, "; "), "list ccui.ListView 0 1; list ccui.ListView 1 1; "
            .. "pages ccui.PageView 0 1", "the list's and the page view's events")
        check.eq(#log, 16, "no other widget event: " .. table.concat(log, "; "))
        check.eq(table.concat(edits, "; "), "began ccui.EditBox ; changed ccui.EditBox hi; changed ccui.EditBox hi; "
            .. "ended ccui.EditBox hi; return ccui.EditBox hi", "the edit box's events")
        check.eq(table.concat(focus, "; "), "nil>left ccui.Button; left>right ccui.Button", "the D-pad moved the focus")
        -- Scrolling steps (event 4) reach both views' scroll listeners.
        check.eq(scrolled[4], "ccui.ScrollView", "the scroll view scrolled")
        check.eq(listScroll[4], "ccui.ListView", "the list scrolled, seen by its scroll-view listener")
        check.eq(tolua.type(list:getItem(1)) .. " " .. list:getItem(1):getTag(), "ccui.Button 2", "the list's items")
        check.finish()
    end
end, 0, false)

director:runWithScene(scene)
