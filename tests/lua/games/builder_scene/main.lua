-- A script-controlled builder document read through cc.CCBProxy with the
-- proxy as its owner: its outlets by name and Lua type, its menu item and
-- control button wired to Lua functions with setCallback and tapped by
-- injected touches (input.txt), and its "slide" timeline run to the end
-- with a Lua call action on its callback keyframe. The frame after it is
-- compared with a picture made by ImageMagick (pictures.py).
local check = require "check"

local director = cc.Director:getInstance()
local scene = cc.Scene:create()

local proxy = cc.CCBProxy:create()
check.eq(tolua.type(proxy), "cc.CCBProxy", "the proxy's class")
local reader = proxy:createCCBReader()
check.eq(tolua.type(reader), "cc.CCBReader", "the proxy makes readers")
local root = proxy:readCCBFromFile("tests/fixtures/builder/lua/scene.ccbi", reader, true)
check.eq(tolua.type(root), "cc.Layer", "the document's root")
proxy:addChild(root)
scene:addChild(proxy)

-- Outlets by name, each cast to the Lua type the proxy names.
local owner = {}
local names, nodes = reader:getOwnerOutletNames(), reader:getOwnerOutletNodes()
check.eq(#names, 7, "the owner outlets")
for i, name in ipairs(names) do
    owner[name] = tolua.cast(nodes[i], proxy:getNodeTypeName(nodes[i]))
end
local want = {background = "cc.LayerColor", band = "cc.LayerGradient", box = "cc.Sprite", menu = "cc.Menu",
              playItem = "cc.MenuItemImage", pressButton = "cc.ControlButton", title = "cc.Label"}
for name, typeName in pairs(want) do
    check.eq(owner[name] and tolua.type(owner[name]), typeName, "outlet " .. name)
end

-- The document's owner callbacks go to the functions of this table.
local log = {}
local handlers = {
    onPlay = function(tag, sender)
        check.eq(sender, owner.playItem, "the tap comes from the menu item")
        log[#log + 1] = "play"
    end,
    onPress = function(sender, mask)
        check.eq(sender, owner.pressButton, "the event comes from the button")
        log[#log + 1] = "press:" .. mask
    end,
}
local cbNames, cbNodes, cbEvents = reader:getOwnerCallbackNames(), reader:getOwnerCallbackNodes(),
                                   reader:getOwnerCallbackControlEvents()
check.eq(table.concat(cbNames, " "), "onPlay onPress", "the owner callbacks")
for i, name in ipairs(cbNames) do
    proxy:setCallback(cbNodes[i], handlers[name], cbEvents[i])
end

local manager = reader:getActionManager()
check.eq(tolua.type(manager), "cc.CCBAnimationManager", "the document's manager")
check.eq(manager:getRunningSequenceName(), nil, "nothing runs before the timeline starts")
local slid = 0
manager:setCallFuncForLuaCallbackNamed(cc.CallFunc:create(function() slid = slid + 1 end), "2:onSlid")

local frame = 0
local entry
entry = director:getScheduler():scheduleScriptFunc(function()
    frame = frame + 1
    if frame == 12 then
        check.eq(table.concat(log, " "), "play press:1 press:32", "the taps on the item and the button")
        manager:runAnimationsForSequenceNamed("slide")
        check.eq(manager:getRunningSequenceName(), "slide", "the timeline runs")
    elseif frame == 20 then
        local x = owner.box:getPositionX()
        check.eq(x > 40 and x < 240, true, "the box on its way: " .. x)
    elseif frame == 60 then
        check.eq(owner.box:getPositionX(), 240, "the box at the timeline's end")
        check.eq(slid, 1, "the callback keyframe's Lua action ran once")
        check.eq(manager:getRunningSequenceName(), nil, "nothing runs after the timeline")
        check.eq(manager:getLastCompletedSequenceName(), "slide", "the completed timeline")
    elseif frame == 68 then
        director:getScheduler():unscheduleScriptEntry(entry)
        check.finish()
    end
end, 0, false)
check.captureAt(64, "scene")

director:runWithScene(scene)
