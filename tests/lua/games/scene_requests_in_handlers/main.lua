-- Handlers that change the scene while it enters, switches or ends.
--   order: inside a child's enter handler its layer and scene are not
--          running yet; a node the handler adds to the scene enters after
--          the layer and before the scene.
--   again: a parent is removed; its child's exit handler removes it again:
--          the parent hears its exit, then one cleanup.
--   empty: a timer replaces scene A by B; A's exit handler pops the stack
--          empty. The pop takes effect in the switch and ends the director:
--          B, never entered, is cleaned up, and the game reports from there.
local check = require "check"

local director = cc.Director:getInstance()
local events, handlers = {}, {}

local function watch(node, name)
    node:registerScriptHandler(function(event)
        table.insert(events, name .. ":" .. event)
        local key = name .. ":" .. event
        local fn = handlers[key]
        if fn then
            handlers[key] = nil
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
watch(A, "A")
local L = cc.Layer:create()
watch(L, "L")
A:addChild(L)
local C = cc.Node:create()
watch(C, "C")
L:addChild(C)
handlers["C:enter"] = function()
    check.eq(L:isRunning(), false, "order: the layer runs only after its children entered")
    check.eq(A:isRunning(), false, "order: the scene runs only after its children entered")
    local N = cc.Node:create()
    watch(N, "N")
    A:addChild(N)
    check.eq(N:isRunning(), false, "order: a node added to an entering scene waits for its walk")
end

local P = cc.Node:create()
watch(P, "P")
A:addChild(P)
local K = cc.Node:create()
watch(K, "K")
P:addChild(K)

local B = cc.Scene:create()
B:retain()
watch(B, "B")

local frame = 0
director:getScheduler():scheduleScriptFunc(function()
    frame = frame + 1
    if frame == 3 then
        local enters = {}
        for _, e in ipairs(events) do
            local n = e:match("^(%a+):enter$")
            if n == "C" or n == "L" or n == "N" or n == "A" then table.insert(enters, n) end
        end
        check.eq(table.concat(enters, " "), "C L N A", "order: the enters")
        handlers["K:exit"] = function() P:removeFromParent() end
        P:removeFromParent()
        check.eq(of("P"), "enter enterTransitionFinish exitTransitionStart exit cleanup", "again: P's events")
        check.eq(of("K"), "enter enterTransitionFinish exitTransitionStart exit cleanup", "again: K's events")
    elseif frame == 4 then
        handlers["A:exit"] = function() director:popScene() end
        handlers["A:cleanup"] = function()
            check.eq(of("B"), "cleanup", "empty: B's events")
            check.eq(of("A"), "enter enterTransitionFinish exitTransitionStart exit cleanup", "empty: A's events")
            B:release()
            check.finish()
        end
        director:replaceScene(B)
    elseif frame == 10 then
        check.eq(true, false, "empty: the director ended")
        check.finish()
    end
end, 0, false)

director:runWithScene(A)
