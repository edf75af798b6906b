-- Scenes pushed and popped over running transitions, for every transition
-- class a script can make. Each scene records its node events; a scene's
-- enter and exit must alternate, starting with enter, and a transition runs
-- once: popping back to it goes to its in scene.
--   over: A runs; a transition T to B replaces it; a scene C is pushed while
--         T runs, then popped: B runs again, T does not replay.
--   twice: A runs; T1 to B is pushed over A; T2 to C is pushed while T1
--         runs; then two pops: B, then A runs.
-- Scene A retains itself in its enter handler and releases itself in its
-- exit handler: an exit too many would free it while the director holds it.
local check = require "check"

local director = cc.Director:getInstance()
local D = 0.2 -- transition length, 13 frames at the fixed 0.016 s

local classes = {
    {"TransitionFade", function(s) return cc.TransitionFade:create(D, s) end},
    {"TransitionCrossFade", function(s) return cc.TransitionCrossFade:create(D, s) end},
    {"TransitionSlideInL", function(s) return cc.TransitionSlideInL:create(D, s) end},
    {"TransitionSlideInR", function(s) return cc.TransitionSlideInR:create(D, s) end},
    {"TransitionSlideInT", function(s) return cc.TransitionSlideInT:create(D, s) end},
    {"TransitionSlideInB", function(s) return cc.TransitionSlideInB:create(D, s) end},
    {"TransitionMoveInL", function(s) return cc.TransitionMoveInL:create(D, s) end},
    {"TransitionMoveInR", function(s) return cc.TransitionMoveInR:create(D, s) end},
    {"TransitionMoveInT", function(s) return cc.TransitionMoveInT:create(D, s) end},
    {"TransitionMoveInB", function(s) return cc.TransitionMoveInB:create(D, s) end},
    {"TransitionPageTurn", function(s) return cc.TransitionPageTurn:create(D, s, false) end},
    {"TransitionPageTurn back", function(s) return cc.TransitionPageTurn:create(D, s, true) end},
    {"TransitionProgressRadialCCW", function(s) return cc.TransitionProgressRadialCCW:create(D, s) end},
    {"TransitionProgressRadialCW", function(s) return cc.TransitionProgressRadialCW:create(D, s) end},
    {"TransitionProgressHorizontal", function(s) return cc.TransitionProgressHorizontal:create(D, s) end},
    {"TransitionProgressVertical", function(s) return cc.TransitionProgressVertical:create(D, s) end},
    {"TransitionProgressInOut", function(s) return cc.TransitionProgressInOut:create(D, s) end},
    {"TransitionProgressOutIn", function(s) return cc.TransitionProgressOutIn:create(D, s) end},
    {"TransitionFlipX", function(s) return cc.TransitionFlipX:create(D, s) end},
    {"TransitionFlipY", function(s) return cc.TransitionFlipY:create(D, s) end},
    {"TransitionFlipAngular", function(s) return cc.TransitionFlipAngular:create(D, s) end},
    {"TransitionZoomFlipX", function(s) return cc.TransitionZoomFlipX:create(D, s) end},
    {"TransitionZoomFlipY", function(s) return cc.TransitionZoomFlipY:create(D, s) end},
    {"TransitionZoomFlipAngular", function(s) return cc.TransitionZoomFlipAngular:create(D, s) end},
    {"TransitionShrinkGrow", function(s) return cc.TransitionShrinkGrow:create(D, s) end},
    {"TransitionSplitCols", function(s) return cc.TransitionSplitCols:create(D, s) end},
    {"TransitionSplitRows", function(s) return cc.TransitionSplitRows:create(D, s) end},
    {"TransitionTurnOffTiles", function(s) return cc.TransitionTurnOffTiles:create(D, s) end},
    {"TransitionFadeTR", function(s) return cc.TransitionFadeTR:create(D, s) end},
    {"TransitionFadeBL", function(s) return cc.TransitionFadeBL:create(D, s) end},
    {"TransitionFadeUp", function(s) return cc.TransitionFadeUp:create(D, s) end},
    {"TransitionFadeDown", function(s) return cc.TransitionFadeDown:create(D, s) end},
    {"TransitionRotoZoom", function(s) return cc.TransitionRotoZoom:create(D, s) end},
    {"TransitionJumpZoom", function(s) return cc.TransitionJumpZoom:create(D, s) end},
}

-- A scene whose events go to log[name] (the case's log, which its scenes
-- keep after the next case began); "A" holds itself while entered.
local log
local function scene(name)
    local s = cc.Scene:create()
    local events = {}
    log[name] = events
    s:registerScriptHandler(function(event)
        table.insert(events, event)
        if name == "A" and event == "enter" then s:retain() end
        if name == "A" and event == "exit" then s:release() end
    end)
    return s
end

-- Enter and exit alternate, starting with enter.
local function alternates(events)
    local inside = false
    for _, e in ipairs(events) do
        if e == "enter" then
            if inside then return false end
            inside = true
        elseif e == "exit" then
            if not inside then return false end
            inside = false
        end
    end
    return true
end

local function expect(label, name, wanted)
    local got = table.concat(log[name], " ")
    check.truthy(alternates(log[name]), label .. ": " .. name .. "'s enter and exit alternate (" .. got .. ")")
    check.eq(got, table.concat(wanted, " "), label .. ": " .. name .. "'s events")
end

local E, X, F, S, C = "enter", "exit", "enterTransitionFinish", "exitTransitionStart", "cleanup"

-- Each case is a list of {frames to wait before, step}.
local cases = {}
for _, class in ipairs(classes) do
    local name, make = class[1], class[2]
    local A, B, Cs
    table.insert(cases, {
        {0, function() log = {}; A = scene("A"); director:replaceScene(A) end},
        {1, function() B = scene("B"); director:replaceScene(make(B)) end},
        {3, function() Cs = scene("C"); director:pushScene(Cs) end},
        {1, function()
            check.eq(director:getRunningScene(), Cs, name .. " over: C pushed over the transition runs")
            director:popScene()
        end},
        {1, function() check.eq(director:getRunningScene(), B, name .. " over: the pop goes to B") end},
        {20, function()
            check.eq(director:getRunningScene(), B, name .. " over: B still runs")
            expect(name .. " over", "A", {E, F, S, X, C})
            expect(name .. " over", "B", {E, F, S, X, E, F})
            expect(name .. " over", "C", {E, F, S, X, C})
        end},
    })
    table.insert(cases, {
        {0, function() log = {}; A = scene("A"); director:replaceScene(A) end},
        {1, function() B = scene("B"); director:pushScene(make(B)) end},
        {3, function() Cs = scene("C"); director:pushScene(make(Cs)) end},
        {20, function()
            check.eq(director:getRunningScene(), Cs, name .. " twice: C runs")
            director:popScene()
        end},
        {1, function()
            check.eq(director:getRunningScene(), B, name .. " twice: the first pop goes to B")
            director:popScene()
        end},
        {1, function() check.eq(director:getRunningScene(), A, name .. " twice: the second pop goes to A") end},
        {20, function()
            check.eq(director:getRunningScene(), A, name .. " twice: A still runs")
            expect(name .. " twice", "A", {E, F, S, X, E, F})
            expect(name .. " twice", "B", {E, F, S, X, E, F, S, X, C})
            expect(name .. " twice", "C", {E, F, S, X, C})
        end},
    })
end

-- Frame by frame.
local steps, frame = {}, 1
for _, case in ipairs(cases) do
    for _, step in ipairs(case) do
        frame = frame + step[1]
        steps[frame] = step[2]
    end
    frame = frame + 1
end
release_print("transition_stack: " .. frame .. " frames")
check.steps(steps, frame)
director:runWithScene(cc.Scene:create())
