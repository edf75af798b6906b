-- Pooled nodes, handlers that change the scene in the middle of a switch,
-- and the end asked for again from inside itself.
--   pool:      a node cleaned up before, then given an action off the scene,
--              stops it when its new parent is removed with cleanup (or when
--              it is moved again); put back into the scene it stays still.
--   parent:    an exit handler that sets the node's parent to the one it has
--              does not keep the node in it.
--   switch:    a timer replaces A by B; A's exit handler replaces by C: C
--              runs in that same frame and B is cleaned up without entering.
--   handover:  a transition pushed by an exit handler while another hands
--              over finishes and hands over to its scene (each class).
--   end:       the running scene's exit handler, during the end, asks for the
--              end and a frame again: both are refused, the end runs once.
local check = require "check"

local director = cc.Director:getInstance()
local events = {}

local function watch(node, name, handlers)
    node:registerScriptHandler(function(event)
        table.insert(events, name .. ":" .. event)
        local fn = handlers and handlers[event]
        if fn then
            handlers[event] = nil
            fn()
        end
    end)
end

local function of(name)
    local out = {}
    for _, e in ipairs(events) do
        local n, ev = e:match("^(.-):(.*)$")
        if n == name then table.insert(out, ev) end
    end
    return table.concat(out, " ")
end

local A = cc.Scene:create()
local aHandlers = {}
watch(A, "A", aHandlers)

-- Steps, each a function of the frame it starts in; a step returns true
-- when it is over.
local steps = {}
local function step(fn) table.insert(steps, fn) end

local Q, N, holder, panel, other
step(function()
    -- pool: Q is taken out with cleanup and kept.
    Q = cc.Node:create()
    Q:retain()
    A:addChild(Q)
    Q:removeFromParent()
    holder = cc.Node:create()
    holder:retain()
    local L = cc.Layer:create()
    holder:addChild(L)
    L:addChild(Q)
    Q:runAction(cc.MoveBy:create(1, {x = 100, y = 0}))
    L:removeFromParent()
    check.eq(Q:getNumberOfRunningActions(), 0, "pool: the pooled node's action stops with its parent's cleanup")
    Q:removeFromParent(false)
    A:addChild(Q)
    Q:release()

    -- pool: N is moved twice in a panel that is never shown.
    panel = cc.Node:create()
    panel:retain()
    other = cc.Node:create()
    other:retain()
    N = cc.Node:create()
    panel:addChild(N)
    N:retain() N:removeFromParent() other:addChild(N) N:release()
    N:runAction(cc.MoveBy:create(1, {x = 5, y = 0}))
    N:retain() N:removeFromParent() panel:addChild(N) N:release()
    check.eq(N:getNumberOfRunningActions(), 0, "pool: the moved node's action stops at its second move")
    panel:release()
    other:release()
    holder:release()
    return true
end)

local waited = 0
step(function()
    waited = waited + 1
    if waited < 4 then return false end
    check.eq(Q:getPositionX(), 0, "pool: the node put back stays where it was")
    Q:removeFromParent()

    -- parent: C's exit handler gives it the parent it has.
    local P = cc.Node:create()
    A:addChild(P)
    local C = cc.Node:create()
    watch(C, "C", {exit = function() C:setParent(P) end})
    P:addChild(C)
    P:removeChild(C, true)
    check.eq(P:getChildrenCount(), 0, "parent: the node left its parent")
    check.eq(C:getParent(), nil, "parent: the node has no parent")
    check.eq(of("C"), "enter enterTransitionFinish exitTransitionStart exit cleanup", "parent: C's events")
    P:removeFromParent()
    return true
end)

-- switch: the replace that A's exit handler makes comes in the same frame.
local B, Cs
local switchFrame
step(function()
    B = cc.Scene:create()
    B:retain()
    watch(B, "B")
    Cs = cc.Scene:create()
    Cs:retain()
    watch(Cs, "Cs")
    aHandlers.exit = function() director:replaceScene(Cs) end
    director:replaceScene(B)
    switchFrame = director:getTotalFrames()
    return true
end)
step(function()
    -- The frame after the request: the switch has happened.
    check.eq(director:getRunningScene() == Cs, true, "switch: C runs in the frame of the switch")
    check.eq(of("B"), "cleanup", "switch: B is cleaned up without entering")
    check.eq(of("Cs"), "enter enterTransitionFinish", "switch: C entered and finished")
    check.eq(director:getTotalFrames(), switchFrame + 1, "switch: one frame later")
    B:release()
    Cs:release()
    return true
end)

-- handover: R runs; S is pushed; S is replaced by a transition to T; when
-- it hands over, S's exit handler pushes a transition to U. U must take over.
local classes = {"TransitionSlideInL", "TransitionShrinkGrow", "TransitionFade"}
for _, class in ipairs(classes) do
    local U, started
    step(function()
        local R = cc.Scene:create()
        director:replaceScene(R)
        return true
    end)
    step(function()
        local S = cc.Scene:create()
        local sHandlers = {}
        watch(S, "S" .. class, sHandlers)
        director:pushScene(S)
        U = cc.Scene:create()
        U:retain()
        sHandlers.exit = function() director:pushScene(cc[class]:create(0.2, U)) end
        started = {}
        return true
    end)
    step(function()
        director:replaceScene(cc[class]:create(0.2, cc.Scene:create()))
        started.frame = director:getTotalFrames()
        return true
    end)
    step(function()
        if director:getRunningScene() == U then
            check.eq(true, true, "handover: " .. class)
            U:release()
            return true
        end
        if director:getTotalFrames() - started.frame > 120 then
            check.eq(tostring(director:getRunningScene()), "the scene of the second transition",
                "handover: " .. class .. " never handed over")
            U:release()
            return true
        end
        return false
    end)
end

-- end: during the end, the running scene's exit handler asks for it again
-- and for a frame; its cleanup handler reports.
step(function()
    local E = cc.Scene:create()
    watch(E, "E", {
        exit = function()
            director:endToLua()
            director:mainLoop()
            director:drawScene()
        end,
        cleanup = function()
            check.eq(of("E"), "enter enterTransitionFinish exit cleanup", "end: E's events")
            check.finish()
        end,
    })
    director:replaceScene(E)
    return true
end)
step(function()
    director:endToLua()
    return true
end)
step(function()
    -- The end did not come.
    check.eq(true, false, "end: the director ended")
    check.finish()
    return true
end)

local current = 1
director:getScheduler():scheduleScriptFunc(function()
    local fn = steps[current]
    if fn and fn() then current = current + 1 end
end, 0, false)

director:runWithScene(A)
