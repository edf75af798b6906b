-- Engine events reaching Lua: node enter/exit/cleanup handlers, a scheduled
-- script function, and touches through the Lua touch manager (injected by
-- input.txt: capture from the outermost touchable ancestor, target,
-- swallowing, front-most first).
local check = require "check"

local director = cc.Director:getInstance()
local scene = cc.Scene:create()

-- Node events.
local states = {}
local watched = cc.Node:create()
watched:registerScriptHandler(function(event) states[#states + 1] = event end)
scene:addChild(watched)

-- Touchable nodes: a full-screen parent P with children A and B, B drawn
-- later (in front) and overlapping A.
local log = {}
cc.Node.EventDispatcher = function(node, kind, event)
    log[#log + 1] = node:getName() .. ":" .. event.phase .. ":" .. event.name
    check.eq(event.mode, 1, "one-by-one events carry mode 1")
    check.eq(kind, event.phase == "capturing" and 3 or 2, "kind number of the phase")
    return true
end

local function touchable(name, x, y, w, h, parent)
    local n = cc.Node:create()
    n:setName(name)
    n:setPosition(x, y)
    n:setContentSize({width = w, height = h})
    parent:addChild(n)
    n:setTouchEnabled(true)
    return n
end

local P = touchable("P", 0, 0, 480, 320, scene)
P:setTouchSwallowEnabled(false)
local A = touchable("A", 100, 100, 100, 100, P)
local B = touchable("B", 150, 150, 100, 100, P)
check.eq(B:isTouchEnabled(), true, "B is touchable")
check.eq(cc.Node:create():isTouchEnabled(), false, "a fresh node is not")
check.eq(cc.Node:create():getTouchMode(), 1, "the default mode is one-by-one")

local ticks = 0
local seenDt = 0
local entry
entry = director:getScheduler():scheduleScriptFunc(function(dt)
    ticks = ticks + 1
    seenDt = dt
    if ticks == 10 then
        -- First gesture (frames 5-7) is over: B swallowed it.
        check.eq(table.concat(log, " "),
            "P:capturing:began B:capturing:began B:targeting:began " ..
            "P:capturing:moved B:capturing:moved B:targeting:moved " ..
            "P:capturing:ended B:capturing:ended B:targeting:ended", "a swallowing front node")
        log = {}
        B:setTouchSwallowEnabled(false)
    elseif ticks == 16 then
        -- Second gesture (frames 12-13): B lets it through to A, which swallows.
        check.eq(table.concat(log, " "),
            "P:capturing:began B:capturing:began B:targeting:began " ..
            "P:capturing:began A:capturing:began A:targeting:began " ..
            "P:capturing:ended B:capturing:ended B:targeting:ended " ..
            "P:capturing:ended A:capturing:ended A:targeting:ended", "a node that lets touches through")
        watched:removeFromParent()
    elseif ticks == 18 then
        director:getScheduler():unscheduleScriptEntry(entry)
        check.eq(table.concat(states, " "), "enter enterTransitionFinish exitTransitionStart exit cleanup", "node events")
        check.eq(math.abs(seenDt - 0.016) < 1e-6, true, "the scheduled function gets the fixed frame time")
        B:removeTouchEvent()
        check.eq(B:isTouchEnabled(), false, "removeTouchEvent")
        check.finish()
    end
end, 0, false)

director:runWithScene(scene)
