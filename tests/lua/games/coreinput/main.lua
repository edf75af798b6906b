-- Input through listeners made in Lua: a custom event dispatched from Lua
-- to a Lua listener, a one-by-one touch listener on a node receiving the
-- injected touches of input.txt (claimed by its began handler), an
-- all-at-once listener seeing every touch, and a clone.
local check = require "check"

local director = cc.Director:getInstance()
local dispatcher = director:getEventDispatcher()
local scene = cc.Scene:create()

-- Custom events.
local received = {}
local custom = cc.EventListenerCustom:create("score", function(event)
    received[#received + 1] = tolua.type(event) .. ":" .. event:getEventName() .. ":" .. event:getDataString()
end)
dispatcher:addEventListenerWithFixedPriority(custom, 1)

-- A touch listener on a 100x100 box at (100, 100) of the 480x320 view.
local box = cc.Node:create()
box:setContentSize({width = 100, height = 100})
box:setPosition(100, 100)
scene:addChild(box)
local touches = {}
local listener = cc.EventListenerTouchOneByOne:create()
listener:setSwallowTouches(true)
listener:registerScriptHandler(function(touch, event)
    local p = box:convertToNodeSpace(touch:getLocation())
    local inside = p.x >= 0 and p.y >= 0 and p.x < 100 and p.y < 100
    touches[#touches + 1] = "began " .. touch:getId() .. (inside and " in" or " out")
    check.eq(tolua.type(event), "cc.EventTouch", "the touch event's own class")
    return inside
end, 40)
listener:registerScriptHandler(function(touch)
    local l = touch:getLocation()
    touches[#touches + 1] = "moved " .. math.floor(l.x + 0.5) .. "," .. math.floor(l.y + 0.5)
end, 41)
listener:registerScriptHandler(function(touch, event)
    touches[#touches + 1] = "ended " .. touch:getId()
    local d = touch:getDelta()
    check.eq(math.abs(d.x) + math.abs(d.y) < 1e-3, true, "no movement between the last move and the end")
end, 42)
dispatcher:addEventListenerWithSceneGraphPriority(listener, box)
check.eq(listener:isSwallowTouches(), true, "swallow flag")
local copy = listener:clone()
check.eq(tolua.type(copy) .. " " .. tostring(copy:isSwallowTouches()), "cc.EventListenerTouchOneByOne true", "clone")

local all = {}
local allListener = cc.EventListenerTouchAllAtOnce:create()
allListener:registerScriptHandler(function(list, event)
    all[#all + 1] = #list .. ":" .. event:getEventCode()
end, 44)
dispatcher:addEventListenerWithFixedPriority(allListener, -1)

local frames = 0
local entry
entry = director:getScheduler():scheduleScriptFunc(function()
    frames = frames + 1
    if frames == 2 then
        local event = cc.EventCustom:new("score")
        event:setDataString("10")
        dispatcher:dispatchEvent(event)
        dispatcher:dispatchEvent(cc.EventCustom:new("other"))
        check.eq(table.concat(received, ";"), "cc.EventCustom:score:10", "a custom event reaches its Lua listener only")
    elseif frames == 16 then
        director:getScheduler():unscheduleScriptEntry(entry)
        -- Inside the box: began, moved, ended; outside: began only.
        check.eq(table.concat(touches, ";"), "began 0 in;moved 160,190;ended 0;began 0 out", "the injected touches")
        -- The claimed, swallowed touch never reaches the all-at-once listener.
        check.eq(table.concat(all, ";"), "1:0", "the all-at-once listener sees the unclaimed touch")
        dispatcher:removeEventListener(custom)
        dispatcher:removeEventListener(allListener)
        check.finish()
    end
end, 0, false)

director:runWithScene(scene)
