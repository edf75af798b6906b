-- Makes a seeded random sequence of legal calls over a pool of live objects,
-- frame after frame, and logs each call as a line that the prelude replays
-- (see sequence_prelude.lua). Set before it is required:
--   SEQ_SEED     the seed (a positive integer)
--   SEQ_FRAMES   the frames of the run; calls stop ten frames before
--   SEQ_CALLS    the most calls a frame
--   SEQ_LOG      the file the lines go to (flushed line by line, so a run
--                that crashes leaves every call it made)
--   SEQ_EXCLUDE  a set of call families left out (names in FAMILIES below)
--
-- Calls are legal as a game makes them: never on an object the engine has
-- freed (tolua.isnull), an action runs or joins another action once, a scene
-- is given to the director once, a child has no parent and is no ancestor
-- of its new parent, a release follows a retain of ours, a reverse is asked
-- only of actions that have one, the scene stack is never popped empty.
--
-- Callbacks (node updates, call-functions, timers, widget touches, scroll
-- and list events, physics contacts, skeleton and armature events, node
-- events such as a transition's finish) make calls of their own from the
-- same families: their bodies are Lua text made when the callback is
-- installed and logged with it, each call guarded by what must hold when it
-- runs (see the prelude's K, MV, HOLD).
--
-- Some calls go through the prelude's checked forms, so that its oracles
-- see them: removals with cleanup (RM, RMC, RMA, MOVEC, CLEAN) of nodes
-- given tagged actions, timers and updates (TA, SU), transitions made with
-- TR. A few families plan a chain of calls over the next frames (later):
-- a node pooled, put into a layer never shown and cleaned up with it; a
-- scene whose exit handler asks for another while a timer switches away
-- from it; a scene whose handler starts a transition at another's
-- hand-over.

require "sequence_prelude"

local EXCLUDE = SEQ_EXCLUDE or {}
local FRAMES = SEQ_FRAMES or 120
local MAX_CALLS = SEQ_CALLS or 6

-- Families that a flag can leave out. Those marked with a fault are known
-- to fail on some trees; the rest are the sequence's ordinary matter.
FAMILIES = {
    ["callfunc-clone"] = "clones and reverses of actions holding call-functions",
    ["inner-target"] = "targets of actions inside other actions",
    ["list-item-remove"] = "list view items removed by node calls",
    ["transition-replace"] = "scenes replaced while a transition runs",
    ["push-on-transition"] = "scenes pushed or popped while a transition runs",
    ["fast-tmx-children"] = "removing all children of a ccexp tile layer",
    ["mixed-tmx"] = "ccexp and cc tile maps in one run",
    ["fast-tmx"] = "ccexp tile maps",
    ["tmx"] = "cc tile maps",
    ["particles"] = "particle systems",
    ["labels"] = "labels",
    ["widgets"] = "ccui widgets and containers",
    ["actions"] = "actions",
    ["scenes"] = "scene replacement, push and pop",
    ["transitions"] = "transitions",
    ["physics"] = "scenes with a physics world",
    ["schedule"] = "scheduled functions and node updates",
    ["handlers"] = "node event handlers",
    ["gc"] = "collectgarbage",
    ["keep-actions"] = "nodes removed without cleanup (their actions stay with the action manager)",
    ["retain"] = "retain and release",
    ["follow"] = "follow actions (an action that holds the node it follows)",
    ["bodies"] = "physics bodies on nodes, taken off again",
    ["contact"] = "physics contact listeners",
    ["touch"] = "widget touch listeners, taps and drags through the view",
    ["scroll-events"] = "scroll view and list view event listeners",
    ["skeleton"] = "skeleton animations and their event handlers",
    ["armature"] = "armatures and their movement and frame events",
    ["cb-remove"] = "callbacks remove their node, its parent or another node",
    ["cb-cleanup"] = "callbacks call cleanup",
    ["cb-stop"] = "callbacks stop actions",
    ["cb-body"] = "callbacks take a physics body off",
    ["cb-scene"] = "callbacks replace, push or pop the scene",
    ["cb-release"] = "callbacks release what their installing call retained",
    ["cb-keep"] = "callbacks retain a letter or a child and drop its owner",
    ["cb-exit"] = "calls from exit and cleanup node events",
    ["cb-switch"] = "callbacks push, pop, replace and end, node events of scene switches and the end included",
    ["cb-ancestor"] = "callbacks remove their node's parent, grandparent or the scene's child above it",
    ["cb-start"] = "callbacks start actions, timers, updates and listeners, during the director's end too",
    ["listener-target"] = "touch, custom, key and acceleration listeners whose handlers free their target, then read the event",
    ["widget-events"] = "slider, check box and page view events whose handlers free their sender, then read it",
    ["render-texture"] = "render textures drawing nodes from callbacks, the texture or the node dropped in the same callback",
    ["capture"] = "screen captures asked for inside capture callbacks",
    ["remove-override"] = "parents with a removal of their own, held by a follow on a child, children kept then removed",
    ["extra-release"] = "a release with no retain inside a callback (the engine must refuse it with a Lua error)",
    ["transition-stack"] = "pushes, pops and replaces over running transitions, of many transition classes",
    ["enter-exit"] = "enter and exit handlers that remove their node or a sibling",
    ["joints"] = "physics joints between bodies whose nodes move between scenes",
    ["cleanup-stops"] = "actions, timers and updates on nodes in and out of the scene, then removals with cleanup, pools and moves (what ran before must stop)",
    ["switch-requests"] = "scene requests from the handlers of a switch's outgoing and incoming scenes (the scene that runs after it is checked)",
    ["transition-handover"] = "transitions of every class started from handlers during a hand-over and from timers while another runs",
    ["reenter"] = "mainLoop and drawScene from handlers of every kind, the end's handlers too",
    ["same-parent"] = "setParent to the parent a node already has, from handlers during its removal",
    ["handover-requests"] = "scenes brought in by transitions whose handlers (or their layers') ask for the next scene at the hand-over, with updates and touch listeners in them",
    ["pooled-subtrees"] = "panels with watched children cleaned up, used again with children added off the scene, and removed with cleanup again",
    ["transition-stop"] = "stopAllActions on the running transition, from lines, timers and handlers",
    ["finalizers"] = "__gc finalizers that call the engine, run by a collection or when the Lua state closes at exit",
    ["scenes-ahead"] = "scenes made ahead and kept, run and replaced, given children and actions off the stage, then given up while pending or let go by a transition made while they ran",
    ["nested-cleanup"] = "pooled nodes removed with cleanup inside another node's cleanup handler, or put in the way of its walk",
    ["handover-last"] = "the out scene's exit or cleanup handler asks for a scene at the hand-over where the in scene asked first (the request made last wins)",
    ["transition-flood"] = "a game scene's update asks for a scene by a new transition on every frame while transitions play",
    ["transition-child"] = "transitions added as children of the scene they go from, of a layer of it, or of the in scene of the transition playing (refused)",
}

-- Park-Miller: the same numbers on every machine, whatever the C library's
-- rand() or the engine's own draws do.
local state = (SEQ_SEED or 1) % 2147483646 + 1
local function rnd(n)
    state = (state * 16807) % 2147483647
    return state % n + 1
end
local function chance(p)
    return rnd(1000) <= p * 1000
end
local function pickOf(list)
    return list[rnd(#list)]
end

local M = {} -- pool index -> model: kind, retains, used, ...
local nextIndex = 0
local log = assert(io.open(SEQ_LOG or "sequence_calls.lua", "w"))
log:write(string.format("-- seed %d, %d frames, at most %d calls a frame\n", SEQ_SEED or 1, FRAMES, MAX_CALLS))
log:write('require "sequence_prelude"\n')
log:flush()

local director = cc.Director:getInstance()
local D = "cc.Director:getInstance()"
local anyFastMap, anyMap = false, false
-- The scene stack (STACK) and the frame until which a transition may still
-- run (TRANS_UNTIL) are the prelude's: the logged lines keep them, so the
-- calls of callbacks see them in a replay too.

local function on(family)
    return not EXCLUDE[family]
end

local function live(i)
    local o = P[i]
    return o ~= nil and type(o) == "userdata" and not tolua.isnull(o)
end

-- The live pool indices whose model passes the test. A family's private
-- objects (a chain whose outcome it checks) are left to that family.
local function all(test)
    local out = {}
    for i = 1, nextIndex do
        local m = M[i]
        if m and not m.private and live(i) and test(m, i) then
            out[#out + 1] = i
        end
    end
    return out
end

local function pick(test)
    local list = all(test)
    if #list == 0 then
        return nil
    end
    return pickOf(list)
end

local function new(model)
    nextIndex = nextIndex + 1
    M[nextIndex] = model
    model.retains = 0
    return nextIndex
end

-- Logs the call and runs it; false when it failed.
local function call(body)
    if ENDING then
        return false
    end
    log:write(string.format("at(%d, function() %s end)\n", FRAME(), body))
    log:flush()
    local fn, err = loadstring(body, "=call")
    if not fn then
        SEQ_FAIL("generator made bad Lua: " .. body .. ": " .. err)
        return false
    end
    return CALL(fn)
end

local NODE_KINDS = {node = true, sprite = true, label = true, tmx = true, ftmx = true, layer = true, flayer = true,
    tile = true, letter = true, particle = true, widget = true, layout = true, list = true, scroll = true, scene = true,
    skeleton = true, armature = true, rt = true, batch = true}
local function isNode(m)
    return NODE_KINDS[m.kind]
end
local function isWidget(m)
    return m.kind == "widget" or m.kind == "layout" or m.kind == "list" or m.kind == "scroll"
end

-- Whether `a` is `b` or one of its ancestors.
local function isAncestor(a, b)
    local n = P[b]
    local guard = 0
    while n and guard < 1000 do
        if rawequal(n, P[a]) then
            return true
        end
        n = n:getParent()
        guard = guard + 1
    end
    return false
end

local function transitionRunning()
    return TRANSITIONING()
end

local function num(lo, hi)
    return string.format("%.2f", lo + (hi - lo) * (rnd(1001) - 1) / 1000)
end

local IMAGE = '"tests/fixtures/particles/dot.png"'
-- Tile maps: a small one of three layers and two tile sets, and a larger.
local MAPS = {
    {file = '"tests/fixtures/tmx/several_tilesets.tmx"', layers = {"ground", "hidden", "walls"}, w = 4, h = 3, gids = 52},
    {file = '"tests/fixtures/tmx/desert.tmx"', layers = {"Ground"}, w = 40, h = 40, gids = 48},
}

-- Callbacks' bodies (defined below, with the operations they use).
local callback, withPrefix

-- ---- makers: each returns a body and the model of P[i] ----

local makers = {}

makers.node = function(i)
    return string.format("S(%d, cc.Node:create())", i), {kind = "node"}
end
makers.sprite = function(i)
    if chance(0.25) then
        -- A draw node: its own geometry, drawn with a command of its own.
        return string.format("S(%d, cc.DrawNode:create()) P[%d]:drawDot({x = %d, y = %d}, %d, {r = 1, g = 0.5, b = 0, a = 1})",
            i, i, rnd(100), rnd(100), 2 + rnd(20)), {kind = "node"}
    end
    return string.format("S(%d, cc.Sprite:create(%s))", i, IMAGE), {kind = "sprite"}
end
makers.label = function(i)
    if not on("labels") then
        return nil
    end
    local forms = {
        string.format('S(%d, cc.Label:createWithSystemFont("seq %d", "Arial", %d))', i, i, 8 + rnd(24)),
        string.format('S(%d, cc.Label:createWithTTF("ttf %d", "tests/fixtures/fonts/DejaVuSans.ttf", %d))', i, i, 8 + rnd(24)),
        string.format('S(%d, cc.Label:createWithBMFont("tests/fixtures/bmfont/dejavu16.fnt", "BM %d"))', i, i),
    }
    return pickOf(forms), {kind = "label"}
end
makers.tmx = function(i)
    if not on("tmx") or (anyFastMap and not on("mixed-tmx")) then
        return nil
    end
    anyMap = true
    local map = MAPS[chance(0.8) and 1 or 2]
    return string.format("S(%d, cc.TMXTiledMap:create(%s))", i, map.file), {kind = "tmx", map = map}
end
makers.ftmx = function(i)
    if not on("fast-tmx") or (anyMap and not on("mixed-tmx")) then
        return nil
    end
    anyFastMap = true
    local map = MAPS[chance(0.8) and 1 or 2]
    return string.format("S(%d, ccexp.TMXTiledMap:create(%s))", i, map.file), {kind = "ftmx", map = map}
end
makers.particle = function(i)
    if not on("particles") then
        return nil
    end
    local forms = {
        string.format('S(%d, cc.ParticleSystemQuad:create("tests/fixtures/particles/full.plist"))', i),
        string.format("S(%d, cc.ParticleFire:create())", i),
        string.format("S(%d, cc.ParticleSnow:create())", i),
        string.format("S(%d, cc.ParticleSystemQuad:createWithTotalParticles(%d))", i, rnd(50)),
    }
    return pickOf(forms), {kind = "particle"}
end
makers.widget = function(i)
    if not on("widgets") then
        return nil
    end
    local forms = {
        {string.format("S(%d, ccui.Button:create())", i), "widget"},
        {string.format('S(%d, ccui.Text:create("w%d", "Arial", 14))', i, i), "widget"},
        {string.format("S(%d, ccui.ImageView:create(%s))", i, IMAGE), "widget"},
        {string.format("S(%d, ccui.Layout:create())", i), "layout"},
        {string.format("S(%d, ccui.ListView:create())", i), "list"},
        {string.format("S(%d, ccui.ScrollView:create())", i), "scroll"},
    }
    local f = pickOf(forms)
    return f[1], {kind = f[2]}
end
makers.skeleton = function(i)
    if not on("skeleton") then
        return nil
    end
    return string.format('S(%d, sp.SkeletonAnimation:create("tests/fixtures/spine/hero.json", "tests/fixtures/spine/hero.atlas")) '
        .. 'P[%d]:setPosition(%d, %d) P[%d]:setAnimation(0, "walk", true)', i, i, rnd(480), rnd(320), i), {kind = "skeleton"}
end
makers.armature = function(i)
    if not on("armature") then
        return nil
    end
    return string.format('ccs.ArmatureDataManager:getInstance():addArmatureFileInfo("tests/fixtures/studio/armature/hero.ExportJson") '
        .. 'S(%d, ccs.Armature:create("hero")) P[%d]:setPosition(%d, %d) P[%d]:getAnimation():play("%s")', i, i, rnd(480),
        rnd(320), i, pickOf({"walk", "wave", "spin"})), {kind = "armature"}
end
-- Sprites with a box body, near one another so that they touch in a
-- physics scene.
makers.body = function(i)
    if not on("bodies") then
        return nil
    end
    return string.format("S(%d, cc.Sprite:create(%s)) P[%d]:setPosition(%d, %d) "
        .. "P[%d]:setPhysicsBody(cc.PhysicsBody:createBox({width = 40, height = 40})) "
        .. "P[%d]:getPhysicsBody():setContactTestBitmask(-1)", i, IMAGE, i, 230 + rnd(20), 150 + rnd(20), i, i),
        {kind = "sprite", body = true}
end
local contactHandler -- defined with the contact operations
-- A contact listener, with a handler (the dispatcher takes only a listener
-- that has one).
makers.listener = function(i)
    if not on("contact") or not on("physics") then
        return nil
    end
    local handler, prefix = contactHandler(i)
    return withPrefix(prefix, string.format("S(%d, cc.EventListenerPhysicsContact:create()) %s "
        .. "%s:getEventDispatcher():addEventListenerWithFixedPriority(P[%d], %d)", i, handler, D, i, rnd(3))),
        {kind = "listener"}
end
makers.scene = function(i)
    if not on("scenes") then
        return nil
    end
    if on("physics") and chance(on("bodies") and 0.4 or 0.2) then
        return string.format("S(%d, cc.Scene:createWithPhysics())", i), {kind = "scene"}
    end
    return string.format("S(%d, cc.Scene:create())", i), {kind = "scene"}
end

-- Actions: leaves (finite unless noted), with whether a reverse exists.
local LEAVES = {
    {"cc.MoveBy:create(%s, {x = %d, y = %d})", true},
    {"cc.MoveTo:create(%s, {x = %d, y = %d})", false},
    {"cc.RotateBy:create(%s, %d)", true},
    {"cc.ScaleTo:create(%s, %d)", false},
    {"cc.DelayTime:create(%s)", true},
    {"cc.FadeOut:create(%s)", true},
    {"cc.TintBy:create(%s, %d, 10, 10)", true},
}
local INSTANTS = {
    {"cc.Hide:create()", true},
    {"cc.Show:create()", true},
    {"cc.ToggleVisibility:create()", true},
    {"cc.RemoveSelf:create()", false, true},
    {"cc.Place:create({x = %d, y = %d})", false},
}

-- Whether an action may run on a node: one that removes its target runs
-- on no list item unless that family is on.
function mayRemove(ma, mn)
    return not ma.removes or not mn.listItem or on("list-item-remove")
end

local function fresh(m)
    return m.kind == "action" and not m.used
end

makers.action = function(i)
    if not on("actions") then
        return nil
    end
    local r = rnd(10)
    if r <= 3 then
        local leaf = pickOf(LEAVES)
        local t = num(0, 0.3)
        local body = leaf[1]:gsub("%%s", t, 1):gsub("%%d", function() return tostring(rnd(60) - 30) end)
        return string.format("S(%d, %s)", i, body), {kind = "action", reversible = leaf[2], calls = false}
    elseif r == 4 then
        local inst = pickOf(INSTANTS)
        local body = inst[1]:gsub("%%d", function() return tostring(rnd(100)) end)
        return string.format("S(%d, %s)", i, body),
            {kind = "action", reversible = inst[2], calls = false, removes = inst[3], instant = true}
    elseif r == 5 then
        local body, prefix = "", ""
        if chance(0.6) then
            body, prefix = callback({"sender"})
        end
        return withPrefix(prefix, string.format("S(%d, cc.CallFunc:create(function(sender) H(%d, sender)%s end)) C(%d, %d)",
            i, i, body, i, i)), {kind = "action", reversible = true, calls = true, instant = true}
    elseif r == 6 and on("follow") then
        -- A follow holds the node it follows; it runs until stopped.
        local n = pick(function(m) return isNode(m) and m.kind ~= "scene" end)
        if not n then
            return nil
        end
        return string.format("S(%d, cc.Follow:create(P[%d]))", i, n),
            {kind = "action", reversible = false, calls = false, forever = true, follows = n}
    end
    -- Compositions of fresh finite actions.
    local a = pick(function(m) return fresh(m) and not m.forever end)
    if not a then
        return nil
    end
    local ma = M[a]
    local kinds = {"seq", "spawn", "repeat", "forever", "speed", "ease", "targeted"}
    local k = pickOf(kinds)
    -- A repeat for ever, a speed and an ease take only actions with a
    -- duration.
    if ma.instant and (k == "forever" or k == "speed" or k == "ease") then
        k = "repeat"
    end
    local function use(x)
        M[x].used = true
        M[x].composed = true
    end
    if k == "seq" or k == "spawn" then
        local b = pick(function(m, j) return fresh(m) and not m.forever and j ~= a end)
        if not b then
            return nil
        end
        local mb = M[b]
        use(a)
        use(b)
        local ctor = k == "seq" and "cc.Sequence" or "cc.Spawn"
        return string.format("S(%d, %s:create(P[%d], P[%d])) C(%d, %d, %d)", i, ctor, a, b, i, a, b),
            {kind = "action", reversible = ma.reversible and mb.reversible, calls = ma.calls or mb.calls,
                removes = ma.removes or mb.removes}
    elseif k == "repeat" then
        use(a)
        return string.format("S(%d, cc.Repeat:create(P[%d], %d)) C(%d, %d)", i, a, rnd(3), i, a),
            {kind = "action", reversible = ma.reversible, calls = ma.calls, removes = ma.removes}
    elseif k == "forever" then
        use(a)
        return string.format("S(%d, cc.RepeatForever:create(P[%d])) C(%d, %d)", i, a, i, a),
            {kind = "action", reversible = ma.reversible, calls = ma.calls, forever = true, removes = ma.removes}
    elseif k == "speed" then
        use(a)
        -- A speed has no duration of its own: like a repeat for ever, it
        -- only runs.
        return string.format("S(%d, cc.Speed:create(P[%d], %s)) C(%d, %d)", i, a, num(0.5, 2), i, a),
            {kind = "action", reversible = ma.reversible, calls = ma.calls, removes = ma.removes, forever = true}
    elseif k == "ease" then
        use(a)
        local ease = pickOf({"cc.EaseIn:create(P[%d], 2)", "cc.EaseSineOut:create(P[%d])", "cc.EaseBackInOut:create(P[%d])"})
        return string.format("S(%d, " .. ease .. ") C(%d, %d)", i, a, i, a),
            {kind = "action", reversible = ma.reversible, calls = ma.calls, removes = ma.removes}
    else
        local n = pick(function(m) return isNode(m) and m.kind ~= "scene" and mayRemove(ma, m) end)
        if not n then
            return nil
        end
        use(a)
        M[n].removing = M[n].removing or ma.removes
        return string.format("S(%d, cc.TargetedAction:create(P[%d], P[%d])) T(%d, %d, %d)", i, n, a, i, n, a),
            {kind = "action", reversible = false, calls = ma.calls, removes = ma.removes}
    end
end

local MAKER_WEIGHTS = {node = 3, sprite = 3, label = 2, tmx = 1, ftmx = 1, particle = 1, widget = 3, scene = 1, action = 8,
    skeleton = 1, armature = 1, body = 2, listener = 1}
local makerList = {}
for _, name in ipairs({"node", "sprite", "label", "tmx", "ftmx", "particle", "widget", "scene", "action", "skeleton",
    "armature", "body", "listener"}) do
    for _ = 1, MAKER_WEIGHTS[name] do
        makerList[#makerList + 1] = name
    end
end

local placeNode, placeAction, toRunningScene, giveScene -- defined with the operations below

-- Makes an object and, most times, gives it a place in the same frame (a
-- parent, a node to run on, a retain), as games do: what nothing holds is
-- gone at the frame's end.
local function make()
    local name = pickOf(makerList)
    -- The index is taken first: a maker may take more (a callback's).
    nextIndex = nextIndex + 1
    local i = nextIndex
    local body, model = makers[name](i)
    if not body then
        return
    end
    M[i] = model
    model.retains = 0
    if not call(body) or not live(i) or not chance(0.75) then
        return
    end
    if model.kind == "action" then
        placeAction(i)
    elseif model.body and chance(0.6) then
        -- Bodies meet in the running scene (when it has a physics world).
        toRunningScene(i)
    elseif model.kind ~= "scene" and isNode(model) then
        placeNode(i)
    elseif model.kind == "scene" and chance(0.5) and director:getRunningScene() ~= nil then
        giveScene(i, chance(0.3))
    end
end

-- ---- operations on live objects ----

local ops = {}
local function op(weight, fn)
    for _ = 1, weight do
        ops[#ops + 1] = fn
    end
end

-- A node that may move to another parent: not a scene, and not an item of
-- a list view (unless that family is on).
local function movable(m)
    return isNode(m) and m.kind ~= "scene" and m.kind ~= "letter" and (on("list-item-remove") or not m.listItem)
end

-- Nodes that take any node as a child: not tile layers and the sprites of
-- sprite batches (they take only sprites of their texture), not label
-- letters, not list views (their items go through the list's own calls).
function parentable(m)
    return isNode(m) and m.kind ~= "layer" and m.kind ~= "flayer" and m.kind ~= "tile" and m.kind ~= "letter"
        and m.kind ~= "list" and m.kind ~= "armature"
end

-- Nodes whose children a removeAllChildren may take: not a ccexp tile
-- layer's (unless that family is on), not a list's or scroll view's (they
-- would leave as list items), not an armature's bones.
local function clearable(m)
    if not isNode(m) or m.kind == "armature" then
        return false
    end
    if m.kind == "flayer" and not on("fast-tmx-children") then
        return false
    end
    if m.kind == "list" or m.kind == "scroll" then
        return on("list-item-remove")
    end
    -- Children that are list items would leave their lists.
    return on("list-item-remove") or not m.hasListItems
end

-- ---- callbacks that make calls ----

local CB_CALLS = {} -- callback index -> the calls its body makes
local nextToken = 0

-- Each body that runs is noted in the log (the tester counts its calls).
SEQ_ON_CALLBACK = function(k)
    log:write(string.format("--ran %d %d %d\n", k, FRAME(), CB_CALLS[k] or 0))
    log:flush()
end

local function mvCheck()
    return on("list-item-remove") and "MVI" or "MV"
end
local function upCheck()
    return on("list-item-remove") and "UPI" or "UP"
end
local function removeCall()
    return (on("keep-actions") and chance(0.5)) and "removeFromParent(false)" or "removeFromParent()"
end

local function newToken()
    nextToken = nextToken + 1
    return nextToken
end

-- The node a body's call works on: one of the callback's own (ctx.selves:
-- Lua expressions such as "P[4]", "sender", a contact's "a" and "b"), or
-- another node of the pool that passes the test.
local function selfOrOther(ctx, test)
    if #ctx.selves > 0 and chance(0.6) then
        return pickOf(ctx.selves)
    end
    local o = pick(function(m, i) return isNode(m) and (not test or test(m, i)) end)
    return o and string.format("P[%d]", o)
end

-- Effects: {family, maker}; a maker returns a statement and the calls it
-- makes, or nothing when it has nothing to work on. It may add to
-- ctx.prefix what the installing line must do first (the retains the body
-- releases, the scene it gives the director).
local EFFECTS = {}
local function effect(family, weight, fn)
    for _ = 1, weight do
        EFFECTS[#EFFECTS + 1] = {family, fn}
    end
end

effect("cb-remove", 5, function(ctx)
    local x = selfOrOther(ctx, movable)
    if not x then
        return
    end
    if chance(0.3) then
        -- Its parent.
        return string.format("if %s(%s) then %s(%s):%s end", upCheck(), x, upCheck(), x, removeCall()), 1
    end
    return string.format("if %s(%s) then %s:%s end", mvCheck(), x, x, removeCall()), 1
end)

effect("cb-remove", 1, function(ctx)
    local p = pick(clearable)
    if not p then
        return
    end
    local keep = on("keep-actions") and chance(0.5)
    return string.format("if L(%d) then P[%d]:removeAllChildren(%s) end", p, p, keep and "false" or ""), 1
end)

effect("cb-cleanup", 2, function(ctx)
    local x = selfOrOther(ctx)
    return x and string.format("CLEAN(%s)", x), 1
end)

effect("cb-stop", 2, function(ctx)
    if chance(0.3) then
        local a = pick(function(m) return m.kind == "action" and m.ranOn and not m.composed end)
        if a then
            local n = M[a].ranOn
            return string.format("if L(%d) and L(%d) then P[%d]:stopAction(P[%d]) end", a, n, n, a), 1
        end
    end
    local x = selfOrOther(ctx)
    return x and string.format("if OK(%s) then %s:stopAllActions() end", x, x), 1
end)

effect("cb-body", 2, function(ctx)
    if not on("bodies") and not on("contact") then
        return
    end
    local x = selfOrOther(ctx, function(m) return m.body end)
    return x and string.format("if OK(%s) then %s:setPhysicsBody(nil) end", x, x), 1
end)

-- A scene change, unless a transition runs (or its family allows that).
local TRANSITIONS -- defined with the scene operations
effect("cb-scene", 2, function(ctx)
    if ctx.exit or not on("scenes") then
        return
    end
    local r = rnd(4)
    if r <= 2 then
        local guard = on(r == 1 and "transition-replace" or "push-on-transition") and "" or " and not TRANSITIONING()"
        local j = new({kind = "scene", given = true})
        local t = newToken()
        local make = on("physics") and chance(0.3) and "createWithPhysics" or "create"
        local prefix = string.format("S(%d, cc.Scene:%s())", j, make)
        if on("actions") and chance(0.5) then
            prefix = prefix .. string.format(" P[%d]:runAction(cc.RepeatForever:create(cc.RotateBy:create(1, 90)))", j)
        end
        ctx.prefix[#ctx.prefix + 1] = prefix .. string.format(" HOLD(%d, %d)", t, j)
        local target, until_ = string.format("HELDOBJ(%d)", t), ""
        if on("transitions") and chance(0.5) then
            local d = num(0.05, 0.3)
            target = string.format(pickOf(TRANSITIONS), d, target)
            until_ = string.format(" TRANS_UNTIL = math.max(TRANS_UNTIL, FRAME() + %d)", math.ceil(tonumber(d) * 60) + 3)
        end
        local change = r == 1 and string.format("%s:replaceScene(%s)", D, target)
            or string.format("STACK = STACK + 1 %s:pushScene(%s)", D, target)
        return string.format("if HELDOBJ(%d)%s then %s%s end DROP(%d)", t, guard, change, until_, t), 1
    end
    local guard = on("push-on-transition") and "" or " and not TRANSITIONING()"
    if r == 3 then
        return string.format("if STACK > 1%s then STACK = STACK - 1 %s:popScene() end", guard, D), 1
    end
    return string.format("if STACK > 1%s then STACK = 1 %s:popToRootScene() end", guard, D), 1
end)

effect("cb-release", 3, function(ctx)
    local x = ctx.host
    if not x or not live(x) or chance(0.4) then
        x = pick(function(m) return m.kind ~= "sched" end)
    end
    if not x then
        return
    end
    local t = newToken()
    ctx.prefix[#ctx.prefix + 1] = string.format("HOLD(%d, %d)", t, x)
    return string.format("DROP(%d)", t), 1
end)

effect("cb-keep", 2, function(ctx)
    local h = ctx.host
    if not h or not live(h) or not isNode(M[h]) then
        return
    end
    local t = newToken()
    local keep
    if M[h].kind == "label" and chance(0.8) then
        local j = new({kind = "letter"})
        keep = string.format("if L(%d) then KEEP(%d, %d, P[%d]:getLetter(%d), true) end", h, t, j, h, rnd(4) - 1)
    else
        local c = pick(function(m, i) return isNode(m) and rawequal(P[i]:getParent(), P[h]) end)
        if not c then
            return
        end
        keep = string.format("if L(%d) and L(%d) and rawequal(P[%d]:getParent(), P[%d]) then HOLD(%d, %d) end", c, h, c,
            h, t, c)
    end
    return keep .. string.format("; if %s(P[%d]) then P[%d]:%s end", mvCheck(), h, h, removeCall()), 2
end)

-- Scene requests from any callback, node events of a scene switch and the
-- director's end included, whatever runs: a push or a replace (with or
-- without a transition) of a scene the body makes, a pop (of the last scene
-- too: the director ends), a pop to the root, the director's end. The
-- stack's count is the prelude's (PUSH, POP, POPROOT, END).
effect("cb-switch", 3, function(ctx)
    if not on("scenes") then
        return
    end
    -- A pop of the last scene or the end stops the run: a few runs in ten.
    local r = rnd(30)
    if r <= 13 then
        local j = new({kind = "scene", given = true})
        local make = on("physics") and chance(0.2) and "createWithPhysics" or "create"
        local target = string.format("S(%d, cc.Scene:%s())", j, make)
        local until_ = ""
        if on("transitions") and chance(0.5) then
            local d = num(0.05, 0.3)
            target = string.format(pickOf(TRANSITIONS), d, target)
            until_ = string.format(" TRANS(%s)", d)
        end
        if r <= 6 then
            return string.format("%s:replaceScene(%s)%s", D, target, until_), 1
        end
        return string.format("PUSH(%s)%s", target, until_), 1
    elseif r <= 23 then
        return "if STACK > 1 then POP() end", 1
    elseif r <= 28 then
        return "POPROOT()", 1
    elseif r == 29 then
        return "POP()", 1
    end
    return "END()", 1
end)

-- Removals of an ancestor from any callback: the parent, the grandparent,
-- or the child of the scene the node hangs under.
effect("cb-ancestor", 3, function(ctx)
    local x = selfOrOther(ctx, function(m, i) return P[i]:getParent() ~= nil end)
    if not x then
        return
    end
    local k = pickOf({"1", "2", "2", '"top"'})
    local items = on("list-item-remove") and ", true" or ""
    local get = string.format("ANC(%s, %s%s)", x, k, items)
    return string.format("if %s then %s:%s end", get, get, removeCall()), 1
end)

-- What a callback starts (from the director's end too, where exit and
-- cleanup handlers run): an action on a node, a timer, a node's update, an
-- event listener on a node or at a fixed priority.
effect("cb-start", 2, function(ctx)
    local x = selfOrOther(ctx)
    if not x then
        return
    end
    local r = rnd(5)
    if r == 1 and on("actions") then
        return string.format("if OK(%s) then %s:runAction(cc.Sequence:create(cc.DelayTime:create(%s), cc.RotateBy:create(0.2, 45))) end",
            x, x, num(0, 0.2)), 1
    elseif r == 2 and on("actions") then
        return string.format("if OK(%s) then %s:runAction(cc.RepeatForever:create(cc.RotateBy:create(1, 90))) end", x, x), 1
    elseif r == 3 and on("schedule") then
        return string.format("%s:getScheduler():scheduleScriptFunc(function(dt) E(0, \"late tick\") end, %s, false)", D,
            num(0, 0.1)), 1
    elseif r == 4 and on("schedule") then
        return string.format("if OK(%s) then %s:scheduleUpdateWithPriorityLua(function(dt) E(0, \"late update\") end, 0) end", x,
            x), 1
    end
    if chance(0.5) then
        return string.format("if OK(%s) then %s:getEventDispatcher():addEventListenerWithSceneGraphPriority("
            .. "cc.EventListenerCustom:create(\"late\", function(ev) E(0, \"late event\") end), %s) end", x, D, x), 1
    end
    return string.format("%s:getEventDispatcher():addEventListenerWithFixedPriority("
        .. "cc.EventListenerCustom:create(\"late\", function(ev) E(0, \"late event\") end), %d)", D, rnd(3)), 1
end)

-- A callback's body: "K(k, n, function() ... end)" (empty when no family of
-- its calls is on) and the prefix of the line that installs it. selves:
-- expressions for the callback's own nodes; opts.host: the pool index of
-- its node; opts.exit: it runs in an exit or cleanup event; opts.nth: the
-- most times it fires before its body runs (default 3); opts.favour: a
-- family its first call comes from, most times; opts.safe: it runs outside
-- any walk over nodes (a timer, a node's update), where the cleanup oracle
-- may check a removal as soon as it returns.
function callback(selves, opts)
    opts = opts or {}
    if opts.exit and not on("cb-exit") then
        return "", ""
    end
    local k = new({kind = "cb"})
    local ctx = {selves = selves or {}, host = opts.host, exit = opts.exit, prefix = {}, depth = opts.depth, safe = opts.safe,
        target = opts.target, use = opts.use}
    local list, calls = {}, 0
    local want = rnd(3)
    for try = 1, 12 do
        if #list >= want then
            break
        end
        local e = pickOf(EFFECTS)
        if try == 1 and opts.favour and chance(0.6) then
            repeat
                e = pickOf(EFFECTS)
            until e[1] == opts.favour
        end
        if on(e[1]) then
            local statement, n = e[2](ctx)
            if statement then
                list[#list + 1] = statement
                calls = calls + n
            end
        end
    end
    if #list == 0 then
        return "", table.concat(ctx.prefix, " ")
    end
    CB_CALLS[k] = calls
    return string.format(" K(%d, %d, function() %s end)", k, rnd(opts.nth or 3), table.concat(list, "; ")),
        table.concat(ctx.prefix, " ")
end

-- The installing line: the prefix, then the call.
function withPrefix(prefix, body)
    if prefix == "" then
        return body
    end
    return prefix .. " " .. body
end

-- Whether the running scene is a family's private one (nothing else is
-- put into it, and no other handler is registered on it).
local function runningPrivate()
    local i = IDX(director:getRunningScene())
    return i ~= nil and M[i] ~= nil and M[i].private
end

-- Adds a parentless node to a node that is not its descendant, or to the
-- running scene.
function toRunningScene(c)
    local running = director:getRunningScene()
    if running == nil or tolua.type(running):find("Transition") or runningPrivate() then
        return
    end
    call(string.format("%s:getRunningScene():addChild(P[%d])", D, c))
end
local function toParent(c)
    local p = pick(function(m, i) return parentable(m) and not isAncestor(c, i) end)
    if not p then
        return
    end
    call(string.format("P[%d]:addChild(P[%d], %d)", p, c, rnd(5) - 2))
end

function placeNode(c)
    if chance(0.35) then
        toRunningScene(c)
    elseif chance(0.8) then
        toParent(c)
    else
        M[c].retains = M[c].retains + 1
        call(string.format("RET(%d)", c))
    end
end

op(8, function()
    local c = pick(function(m, i) return movable(m) and P[i]:getParent() == nil end)
    if c then
        toParent(c)
    end
end)

op(4, function()
    local c = pick(function(m, i) return movable(m) and P[i]:getParent() == nil end)
    if c then
        toRunningScene(c)
    end
end)

op(3, function()
    local c = pick(function(m, i) return movable(m) and P[i]:getParent() ~= nil end)
    if not c then
        return
    end
    local keep = on("keep-actions") and chance(0.5)
    if not keep and on("cleanup-stops") then
        -- Checked by the cleanup oracle.
        call(string.format("RM(P[%d], 1%s)", c, on("list-item-remove") and ", true" or ""))
        return
    end
    call(string.format(keep and "P[%d]:removeFromParent(false)" or "P[%d]:removeFromParent()", c))
end)

op(1, function()
    local p = pick(clearable)
    if not p then
        return
    end
    local keep = on("keep-actions") and chance(0.5)
    if not keep and on("cleanup-stops") then
        call(string.format("RMA(P[%d], 1)", p))
        return
    end
    call(string.format(keep and "P[%d]:removeAllChildren(false)" or "P[%d]:removeAllChildren()", p))
end)

op(6, function()
    local n = pick(function(m) return isNode(m) end)
    if not n then
        return
    end
    local forms = {
        function() return string.format("P[%d]:setPosition(%d, %d)", n, rnd(480), rnd(320)) end,
        function() return string.format("P[%d]:setScale(%s)", n, num(0.2, 2)) end,
        function() return string.format("P[%d]:setRotation(%d)", n, rnd(360)) end,
        function() return string.format("P[%d]:setVisible(%s)", n, tostring(chance(0.7))) end,
        function() return string.format("P[%d]:setLocalZOrder(%d)", n, rnd(7) - 4) end,
        function() return string.format("P[%d]:setOpacity(%d)", n, rnd(255)) end,
        function() return string.format("P[%d]:setColor({r = %d, g = %d, b = %d})", n, rnd(255), rnd(255), rnd(255)) end,
        function() return string.format("P[%d]:setContentSize({width = %d, height = %d})", n, rnd(200), rnd(200)) end,
    }
    call(pickOf(forms)())
end)

-- Runs a fresh action on a node.
local function runOn(a)
    local n = pick(function(m, j) return isNode(m) and mayRemove(M[a], m) and j ~= M[a].follows end)
    if not n then
        return
    end
    M[n].removing = M[n].removing or M[a].removes
    M[a].used = true
    M[a].ranOn = n
    call(string.format("P[%d]:runAction(P[%d]) R(%d, %d)", n, a, n, a))
end

function placeAction(a)
    if chance(0.6) then
        runOn(a)
    elseif chance(0.5) then
        M[a].retains = M[a].retains + 1
        call(string.format("RET(%d)", a))
    end
    -- else it waits to join a composition this frame, or is gone
end

op(8, function()
    if not on("actions") then
        return
    end
    local a = pick(fresh)
    if a then
        runOn(a)
    end
end)

op(2, function()
    local n = pick(function(m) return isNode(m) end)
    if not n then
        return
    end
    local forms = {"P[%d]:stopAllActions()", "P[%d]:pause()", "P[%d]:resume()", "P[%d]:getNumberOfRunningActions()",
        "CLEAN(P[%d])"}
    call(string.format(pickOf(forms), n))
end)

op(2, function()
    local a = pick(function(m) return m.kind == "action" and m.ranOn and not m.composed end)
    if not a or not live(M[a].ranOn) then
        return
    end
    call(string.format("P[%d]:stopAction(P[%d])", M[a].ranOn, a))
end)

-- Targets of live actions, used as a game would.
op(2, function()
    local a = pick(function(m) return m.kind == "action" and (on("inner-target") or not m.composed) end)
    if not a then
        return
    end
    local get = chance(0.5) and "getTarget" or "getOriginalTarget"
    call(string.format("local t = P[%d]:%s() if t then t:getName() end P[%d]:isDone()", a, get, a))
end)

-- Clones and reverses.
op(4, function()
    local a = pick(function(m) return m.kind == "action" and (on("callfunc-clone") or not m.calls) end)
    if not a then
        return
    end
    local m = M[a]
    local reverse = m.reversible and chance(0.4)
    local i = new({kind = "action", reversible = m.reversible, calls = m.calls, forever = m.forever, removes = m.removes,
        instant = m.instant})
    call(string.format("S(%d, P[%d]:%s()) C(%d, %d)", i, a, reverse and "reverse" or "clone", i, a))
end)

op(3, function()
    if not on("retain") then
        return
    end
    local i = pick(function(m) return m.kind ~= "sched" and not m.noRetain end)
    if not i then
        return
    end
    local m = M[i]
    if m.retains > 0 and chance(0.5) then
        m.retains = m.retains - 1
        call(string.format("REL(%d)", i))
    else
        m.retains = m.retains + 1
        call(string.format("RET(%d)", i))
    end
end)

op(1, function()
    if not on("gc") then
        return
    end
    call(chance(0.7) and 'collectgarbage("collect")' or 'collectgarbage("step", 50)')
end)

-- Scheduled functions and node updates.
op(4, function()
    if not on("schedule") then
        return
    end
    local r = rnd(4)
    if r == 1 then
        local n = pick(function(m) return isNode(m) end)
        if n then
            local body, prefix = callback({string.format("P[%d]", n)}, {host = n, nth = 4, safe = true})
            call(withPrefix(prefix, string.format('P[%d]:scheduleUpdateWithPriorityLua(function(dt) E(%d, "update")%s end, %d)',
                n, n, body, rnd(3) - 2)))
        end
    elseif r == 2 then
        local n = pick(function(m) return isNode(m) end)
        if n then
            call(string.format("P[%d]:unscheduleUpdate()", n))
        end
    elseif r == 3 then
        local i = new({kind = "sched"})
        local body, prefix = callback({}, {nth = 4, safe = true})
        call(withPrefix(prefix, string.format('P[%d] = %s:getScheduler():scheduleScriptFunc(function(dt) E(%d, "tick")%s end, %s, false)',
            i, D, i, body, num(0, 0.1))))
    else
        local s = nil
        for j = 1, nextIndex do
            if M[j] and M[j].kind == "sched" and not M[j].off and not M[j].private and P[j] then
                s = j
            end
        end
        if s then
            M[s].off = true
            call(string.format("%s:getScheduler():unscheduleScriptEntry(P[%d])", D, s))
        end
    end
end)

op(3, function()
    if not on("handlers") then
        return
    end
    local n = pick(function(m) return isNode(m) end)
    if not n then
        return
    end
    if chance(0.7) then
        -- A body for one event: a transition's finish, or an entry, or
        -- (family cb-exit) a leaving.
        local event = pickOf({"enterTransitionFinish", "enterTransitionFinish", "enter", "exitTransitionStart", "exit",
            "cleanup"})
        local leaving = event == "exit" or event == "cleanup" or event == "exitTransitionStart"
        local body, prefix = callback({string.format("P[%d]", n)}, {host = n, exit = leaving, nth = 2,
            favour = pickOf({"cb-switch", "cb-ancestor", "cb-start", "cb-remove"})})
        if body ~= "" then
            body = string.format(' if event == "%s" then%s end', event, body)
        end
        call(withPrefix(prefix, string.format("P[%d]:registerScriptHandler(function(event) NE(%d, event)%s end) NH(%d)", n, n,
            body, n)))
    else
        call(string.format("P[%d]:unregisterScriptHandler() NH(%d, false)", n, n))
    end
end)

-- Labels.
op(2, function()
    local n = pick(function(m) return m.kind == "label" end)
    if not n then
        return
    end
    local r = rnd(3)
    if r == 1 then
        call(string.format('P[%d]:setString("%s")', n, string.rep("ab ", rnd(6))))
    elseif r == 2 then
        call(string.format("P[%d]:setSystemFontSize(%d)", n, 6 + rnd(40)))
    else
        -- A letter, kept (retained) as a game that animates it does, or not.
        local i = new({kind = "letter"})
        if on("retain") and chance(0.5) then
            call(string.format("SL(%d, P[%d]:getLetter(%d)) RET(%d)", i, n, rnd(4) - 1, i))
            if live(i) then
                M[i].retains = 1
            end
        else
            call(string.format("SL(%d, P[%d]:getLetter(%d))", i, n, rnd(4) - 1))
        end
    end
end)

-- Tile maps: layers, tiles.
op(3, function()
    local map = pick(function(m) return m.kind == "tmx" or m.kind == "ftmx" end)
    if map then
        local layerKind = M[map].kind == "tmx" and "layer" or "flayer"
        if chance(0.3) then
            local mm = M[map].map
            local i = new({kind = layerKind, map = mm})
            call(string.format('S(%d, P[%d]:getLayer("%s"))', i, map, chance(0.9) and pickOf(mm.layers) or "none"))
            return
        end
    end
    local l = pick(function(m) return m.kind == "layer" or m.kind == "flayer" end)
    if not l then
        return
    end
    local mm = M[l].map
    local pos = string.format("{x = %d, y = %d}", rnd(mm.w) - 1, rnd(mm.h) - 1)
    local r = rnd(4)
    if r == 1 then
        local i = new({kind = "tile"})
        call(string.format("S(%d, P[%d]:getTileAt(%s))", i, l, pos))
    elseif r == 2 then
        call(string.format("P[%d]:getTileGIDAt(%s)", l, pos))
    elseif r == 3 then
        call(string.format("P[%d]:setTileGID(%d, %s)", l, rnd(mm.gids), pos))
    else
        call(string.format("P[%d]:removeTileAt(%s)", l, pos))
    end
end)

-- Particle systems.
op(2, function()
    local n = pick(function(m) return m.kind == "particle" end)
    if not n then
        return
    end
    local forms = {"P[%d]:resetSystem()", "P[%d]:stopSystem()", "P[%d]:setAutoRemoveOnFinish(true)",
        "P[%d]:setDuration(0.2)", "P[%d]:setTotalParticles(10)"}
    call(string.format(pickOf(forms), n))
end)

-- Widgets and containers.
op(5, function()
    local w = pick(function(m) return isWidget(m) end)
    if not w then
        return
    end
    local m = M[w]
    local r = rnd(10)
    if r == 1 then
        local i = new({kind = m.kind})
        call(string.format("S(%d, P[%d]:clone())", i, w))
    elseif r == 2 and on("touch") and chance(0.7) then
        -- The touch listener, with a body that runs at its n-th event.
        local body, prefix = callback({string.format("P[%d]", w)}, {host = w})
        call(withPrefix(prefix, string.format('P[%d]:setTouchEnabled(true) P[%d]:addTouchEventListener(function(sender, type) '
            .. 'E(%d, "touch" .. type)%s end)', w, w, w, body)))
    elseif r == 2 then
        call(string.format("P[%d]:addClickEventListener(function(sender) E(%d, \"click\") end)", w, w))
    elseif r == 3 then
        call(string.format("P[%d]:setEnabled(%s) if L(%d) then P[%d]:setTouchEnabled(true) end", w, tostring(chance(0.7)), w, w))
    elseif r == 4 and (m.kind == "list" or m.kind == "scroll") and on("scroll-events") then
        local body, prefix = callback({string.format("P[%d]", w)}, {host = w, nth = 4, favour = "cb-remove"})
        local add = m.kind == "list" and chance(0.5) and "addScrollViewEventListener" or "addEventListener"
        call(withPrefix(prefix, string.format('P[%d]:%s(function(sender, event) E(%d, "scroll" .. event)%s end)', w, add, w,
            body)))
    elseif m.kind == "list" then
        local count = #P[w]:getItems()
        local r2 = rnd(8)
        if r2 <= 3 then
            local item = pick(function(mi, j)
                return isWidget(mi) and P[j]:getParent() == nil and not isAncestor(j, w)
                    and (on("list-item-remove") or not mi.removing)
            end)
            if item then
                M[item].listItem = true
                M[w].hasListItems = true
                if r2 == 3 and count > 0 then
                    call(string.format("P[%d]:insertCustomItem(P[%d], %d)", w, item, rnd(count + 1) - 1))
                else
                    call(string.format("P[%d]:pushBackCustomItem(P[%d])", w, item))
                end
            end
        elseif r2 == 4 and count > 0 then
            call(string.format("P[%d]:removeItem(%d)", w, rnd(count) - 1))
        elseif r2 == 5 then
            call(string.format(chance(0.5) and "P[%d]:removeAllItems()" or "P[%d]:removeLastItem()", w))
        elseif r2 == 6 and count > 0 then
            local i = new({kind = "widget", listItem = true})
            call(string.format("S(%d, P[%d]:getItem(%d))", i, w, rnd(count) - 1))
        elseif r2 == 7 then
            call(string.format("P[%d]:setItemsMargin(%d) if L(%d) then P[%d]:forceDoLayout() end", w, rnd(10), w, w))
        else
            call(string.format("P[%d]:jumpToBottom()", w))
        end
    elseif m.kind == "scroll" then
        call(string.format("P[%d]:setInnerContainerSize({width = %d, height = %d}) if L(%d) then P[%d]:jumpToPercentVertical(%d) end", w,
            rnd(600), rnd(600), w, w, rnd(100)))
    elseif m.kind == "layout" then
        if chance(0.5) then
            call(string.format("P[%d]:setLayoutType(%d)", w, rnd(4) - 1))
        else
            call(string.format("P[%d]:setClippingEnabled(%s) P[%d]:setBackGroundColorType(%d)", w, tostring(chance(0.5)), w,
                rnd(3) - 1))
        end
    else
        call(string.format("P[%d]:setContentSize({width = %d, height = %d})", w, rnd(100), rnd(100)))
    end
end)

-- Taps and drags through the view on widgets in the running scene.
op(3, function()
    if not on("touch") or not on("widgets") then
        return
    end
    local w = pick(function(m, i) return isWidget(m) and P[i]:isRunning() and P[i]:getContentSize().width > 0 end)
    if not w then
        return
    end
    if (M[w].kind == "list" or M[w].kind == "scroll") and chance(0.6) then
        call(string.format("DRAG(P[%d], %d, %d)", w, rnd(80) - 40, rnd(160) - 80))
    else
        call(string.format("TAP(P[%d])", w))
    end
end)

-- Scroll views and lists scroll by themselves.
op(1, function()
    if not on("scroll-events") then
        return
    end
    local w = pick(function(m) return m.kind == "list" or m.kind == "scroll" end)
    if w then
        call(string.format("P[%d]:scrollToPercentVertical(%d, %s, true)", w, rnd(100), num(0.05, 0.3)))
    end
end)

-- Physics bodies given to nodes and taken off.
op(2, function()
    if not on("bodies") then
        return
    end
    local n = pick(function(m) return m.body end)
    if n and chance(0.6) then
        M[n].body = false
        call(string.format("P[%d]:setPhysicsBody(nil)", n))
        return
    end
    n = pick(function(m) return (m.kind == "node" or m.kind == "sprite" or isWidget(m)) and not m.body end)
    if n then
        M[n].body = true
        call(string.format("P[%d]:setPhysicsBody(cc.PhysicsBody:createCircle(%d)) "
            .. "P[%d]:getPhysicsBody():setContactTestBitmask(-1)", n, 10 + rnd(20), n))
    end
end)

-- Physics contact handlers (begin 53, pre-solve 54, post-solve 55,
-- separate 56); a and b are the nodes of the contact's shapes.
function contactHandler(l)
    local kind = 52 + rnd(4)
    local body, prefix = callback({"a", "b"}, {nth = 2, favour = pickOf({"cb-body", "cb-remove"})})
    return string.format('P[%d]:registerScriptHandler(function(contact) E(%d, "contact%d") '
        .. "local a, b = CN(contact)%s return true end, %d)", l, l, kind, body, kind), prefix
end
op(2, function()
    if not on("contact") then
        return
    end
    local l = pick(function(m) return m.kind == "listener" end)
    if not l then
        return
    end
    if chance(0.1) then
        M[l].removed = true
        call(string.format("%s:getEventDispatcher():removeEventListener(P[%d])", D, l))
        return
    end
    local handler, prefix = contactHandler(l)
    call(withPrefix(prefix, handler))
end)

-- Skeleton animations: their event handlers (start 0, end 1, complete 2,
-- event 3) and tracks.
op(2, function()
    local n = pick(function(m) return m.kind == "skeleton" end)
    if not n then
        return
    end
    local r = rnd(3)
    if r == 1 then
        local body, prefix = callback({string.format("P[%d]", n)}, {host = n})
        call(withPrefix(prefix, string.format("P[%d]:registerSpineEventHandler(function(e) E(%d, e.type)%s end, %d)", n, n,
            body, rnd(4) - 1)))
    elseif r == 2 then
        call(string.format('P[%d]:setAnimation(%d, "%s", %s)', n, rnd(2) - 1, pickOf({"walk", "jump"}), tostring(chance(0.5))))
    else
        call(string.format('P[%d]:addAnimation(%d, "%s", %s, %s)', n, rnd(2) - 1, pickOf({"walk", "jump"}),
            tostring(chance(0.5)), num(0, 0.3)))
    end
end)

-- Armatures: movement and frame events, and what they play.
op(2, function()
    local n = pick(function(m) return m.kind == "armature" end)
    if not n then
        return
    end
    local r = rnd(3)
    local body, prefix = "", ""
    if r <= 2 then
        body, prefix = callback({string.format("P[%d]", n)}, {host = n})
    end
    if r == 1 then
        call(withPrefix(prefix, string.format('P[%d]:getAnimation():setMovementEventCallFunc(function(armature, kind, id) '
            .. 'E(%d, "movement" .. kind)%s end)', n, n, body)))
    elseif r == 2 then
        call(withPrefix(prefix, string.format('P[%d]:getAnimation():setFrameEventCallFunc(function(bone, name, origin, current) '
            .. 'E(%d, name)%s end)', n, n, body)))
    else
        call(string.format('P[%d]:getAnimation():play("%s", -1, %d)', n, pickOf({"walk", "wave", "spin"}), rnd(2) - 1))
    end
end)

-- A follow that runs on a child of the node it follows.
op(1, function()
    if not on("follow") or not on("actions") then
        return
    end
    local c = pick(function(m, i)
        if not isNode(m) or m.kind == "letter" then
            return false
        end
        local p = IDX(P[i]:getParent())
        return p ~= nil and M[p] ~= nil and M[p].kind ~= "scene"
    end)
    if not c then
        return
    end
    local p = IDX(P[c]:getParent())
    local a = new({kind = "action", reversible = false, calls = false, forever = true, follows = p, used = true, ranOn = c})
    call(string.format("S(%d, cc.Follow:create(P[%d])) P[%d]:runAction(P[%d]) R(%d, %d)", a, p, c, a, c, a))
end)

-- Scenes: replace, push, pop, with and without transitions.
TRANSITIONS = {
    "cc.TransitionFade:create(%s, %s)",
    "cc.TransitionCrossFade:create(%s, %s)",
    "cc.TransitionSlideInL:create(%s, %s)",
    "cc.TransitionMoveInR:create(%s, %s)",
    "cc.TransitionFlipX:create(%s, %s)",
    "cc.TransitionProgressRadialCCW:create(%s, %s)",
}
-- Gives scene s to the director: a replace (push when `push`), with or
-- without a transition.
function giveScene(s, push)
    local during = transitionRunning()
    if during and not on(push and "push-on-transition" or "transition-replace") then
        return
    end
    do
        M[s].given = true
        local target, until_ = string.format("P[%d]", s), ""
        if on("transitions") and chance(0.6) then
            local t = num(0.05, 0.4)
            target = string.format(pickOf(TRANSITIONS), t, target)
            until_ = string.format(" TRANS_UNTIL = math.max(TRANS_UNTIL, FRAME() + %d)", math.ceil(tonumber(t) * 60) + 3)
        end
        if push then
            call(string.format("STACK = STACK + 1 %s:pushScene(%s)%s", D, target, until_))
        else
            call(string.format("%s:replaceScene(%s)%s", D, target, until_))
        end
    end
end

op(3, function()
    if not on("scenes") or director:getRunningScene() == nil then
        return
    end
    local during = transitionRunning()
    local r = rnd(6)
    if r <= 3 then
        local s = pick(function(m) return m.kind == "scene" and not m.given end)
        if s then
            giveScene(s, r == 3)
        end
    elseif r == 4 then
        if during and not on("push-on-transition") then
            return
        end
        if STACK > 1 then
            call(string.format("STACK = STACK - 1 %s:popScene()", D))
        end
    elseif r == 5 then
        if during and not on("push-on-transition") then
            return
        end
        if STACK > 1 then
            call(string.format("STACK = 1 %s:popToRootScene()", D))
        end
    else
        -- The running scene joins the pool as a parent.
        -- (Not a transition: its children are its own working parts.)
        local running = director:getRunningScene()
        if not IDX(running) and not tolua.type(running):find("Transition") then
            local i = new({kind = "scene", given = true})
            call(string.format("S(%d, %s:getRunningScene())", i, D))
        end
    end
end)

-- ---- lifetimes: listeners that free their target, render textures,
-- captures, parents with removals of their own, extra releases, transition
-- stacks, enter and exit handlers, joints ----

-- Nodes made for these families: a layer of colour, a progress bar, a
-- sprite batch (which takes only sprites of its texture), a render texture,
-- and widgets with events of their own (a slider, a check box, a page view).
local baseParentable = parentable
function parentable(m)
    return m.kind ~= "batch" and baseParentable(m)
end

local TTF = '"tests/fixtures/fonts/DejaVuSans.ttf"'
makers.drawn = function(i)
    if not on("render-texture") then
        return nil
    end
    local r = rnd(3)
    if r == 1 then
        return string.format("S(%d, cc.LayerColor:create({r = %d, g = 40, b = 90, a = 255}, %d, %d))", i, rnd(255), 10 + rnd(60),
            10 + rnd(60)), {kind = "node"}
    elseif r == 2 then
        return string.format("S(%d, cc.ProgressTimer:create(cc.Sprite:create(%s))) P[%d]:setPercentage(%d)", i, IMAGE, i,
            rnd(100)), {kind = "node"}
    end
    return string.format("S(%d, cc.SpriteBatchNode:create(%s)) for _ = 1, %d do "
        .. "P[%d]:addChild(cc.Sprite:createWithTexture(P[%d]:getTexture())) end", i, IMAGE, rnd(3), i, i), {kind = "batch"}
end
makers.rtex = function(i)
    if not on("render-texture") then
        return nil
    end
    return string.format("S(%d, cc.RenderTexture:create(%d, %d))", i, 16 + rnd(64), 16 + rnd(64)), {kind = "rt"}
end
makers.uiw = function(i)
    if not on("widget-events") or not on("widgets") then
        return nil
    end
    local r = rnd(3)
    local body
    if r == 1 then
        body = string.format("S(%d, ccui.Slider:create()) P[%d]:loadBarTexture(%s) P[%d]:loadSlidBallTextures(%s, %s, \"\")",
            i, i, IMAGE, i, IMAGE, IMAGE)
    elseif r == 2 then
        body = string.format("S(%d, ccui.CheckBox:create()) P[%d]:ignoreContentAdaptWithSize(false) "
            .. "P[%d]:setContentSize({width = 40, height = 40})", i, i, i)
    else
        body = string.format("S(%d, ccui.PageView:create()) P[%d]:setContentSize({width = 120, height = 80}) "
            .. "for _ = 1, %d do local page = ccui.Layout:create() page:setContentSize({width = 120, height = 80}) "
            .. "P[%d]:addPage(page) end", i, i, 1 + rnd(3), i)
    end
    -- Its event listener, whose body may free the widget and read it again.
    local cb, prefix = callback({"sender"}, {host = i, nth = 2, favour = "widget-events", target = "sender",
        use = "if OK(sender) then sender:isEnabled() sender:getName() end"})
    body = body .. string.format(" P[%d]:setTouchEnabled(true) P[%d]:addEventListener(function(sender, event) "
        .. "E(%d, \"event\" .. event)%s end) P[%d]:setPosition(%d, %d)", i, i, i, cb, i, 60 + rnd(360), 40 + rnd(240))
    return withPrefix(prefix, body), {kind = r == 3 and "layout" or "widget", uiw = r}
end
for name, weight in pairs({drawn = 2, rtex = 2, uiw = 2}) do
    for _ = 1, weight do
        makerList[#makerList + 1] = name
    end
end

-- A handler that frees its own target and then uses the event: the
-- callback's ctx.target is the target's expression, ctx.use a statement
-- that reads the event (or the sender) afterwards.
local function freeThenUse(ctx)
    if not ctx.use then
        return
    end
    local x = ctx.target
    local r = rnd(4)
    local free
    if r == 1 and ctx.host and live(ctx.host) then
        -- A kept target let go: a retain the installing line took.
        local t = newToken()
        ctx.prefix[#ctx.prefix + 1] = string.format("HOLD(%d, %d)", t, ctx.host)
        free = string.format("if %s(%s) then %s:removeFromParent() end DROP(%d)", mvCheck(), x, x, t)
    elseif r == 2 then
        free = string.format("if %s(%s) then %s(%s):removeFromParent() end", upCheck(), x, upCheck(), x)
    else
        free = string.format("if %s(%s) then %s:removeFromParent(true) end", mvCheck(), x, x)
    end
    return free .. "; " .. ctx.use, 2
end
effect("listener-target", 2, freeThenUse)
effect("widget-events", 2, freeThenUse)

-- Event listeners on a node (scene-graph priority), or at a fixed
-- priority: one-by-one and all-at-once touches, a custom event, keys and
-- accelerometer samples. Their bodies may free the node, then read the
-- event's current target.
local LISTENER_USE = "do local t = ev:getCurrentTarget() if OK(t) then t:getName() end ev:isStopped() end"
op(3, function()
    if not on("listener-target") then
        return
    end
    local n = pick(function(m, i) return isNode(m) and m.kind ~= "scene" and m.kind ~= "letter" and P[i]:isRunning() end)
        or pick(function(m) return isNode(m) and m.kind ~= "scene" and m.kind ~= "letter" end)
    if not n then
        return
    end
    local lk = pickOf({"touch", "touch", "touches", "custom", "key", "accel"})
    local i = new({kind = "evl", target = n, lk = lk, noRetain = true})
    local function handler(use)
        return callback({string.format("P[%d]", n)}, {host = n, favour = "listener-target",
            target = string.format("P[%d]", n), use = use or LISTENER_USE})
    end
    local b1, p1 = handler()
    local b2, p2 = handler()
    local prefix = table.concat({p1, p2}, " ")
    local make
    if lk == "touch" then
        make = string.format("S(%d, cc.EventListenerTouchOneByOne:create()) "
            .. "P[%d]:registerScriptHandler(function(touch, ev) E(%d, \"began\")%s return true end, 40) "
            .. "P[%d]:registerScriptHandler(function(touch, ev) E(%d, \"ended\")%s end, 42)", i, i, i, b1, i, i, b2)
    elseif lk == "touches" then
        make = string.format("S(%d, cc.EventListenerTouchAllAtOnce:create()) "
            .. "P[%d]:registerScriptHandler(function(touches, ev) E(%d, \"began\")%s end, 44) "
            .. "P[%d]:registerScriptHandler(function(touches, ev) E(%d, \"ended\")%s end, 46)", i, i, i, b1, i, i, b2)
    elseif lk == "custom" then
        local b3, p3 = handler("do local t = ev:getCurrentTarget() if OK(t) then t:getName() end ev:getEventName() end")
        prefix = table.concat({p1, p3}, " ")
        make = string.format("S(%d, cc.EventListenerCustom:create(\"seq%d\", function(ev) E(%d, \"custom\")%s end))", i, i, i,
            b3)
    elseif lk == "key" then
        make = string.format("S(%d, cc.EventListenerKeyboard:create()) "
            .. "P[%d]:registerScriptHandler(function(code, ev) E(%d, \"down\")%s end, 38) "
            .. "P[%d]:registerScriptHandler(function(code, ev) E(%d, \"up\")%s end, 39)", i, i, i, b1, i, i, b2)
    else
        make = string.format("S(%d, cc.EventListenerAcceleration:create(function(ev, x, y, z) E(%d, \"acc\")%s end))", i, i, b1)
    end
    local add
    if chance(0.8) then
        add = string.format("%s:getEventDispatcher():addEventListenerWithSceneGraphPriority(P[%d], P[%d])", D, i, n)
    else
        M[i].fixed = true
        add = string.format("%s:getEventDispatcher():addEventListenerWithFixedPriority(P[%d], %d)", D, i, rnd(5) - 3)
    end
    prefix = prefix:gsub("^%s+", ""):gsub("%s+$", "")
    call(withPrefix(prefix, make .. " " .. add))
end)

-- What sets the listeners off: a tap on the target, a custom event, a
-- D-pad key, a sample.
op(4, function()
    if not on("listener-target") then
        return
    end
    local l = pick(function(m) return m.kind == "evl" end)
    if not l then
        return
    end
    local m = M[l]
    if m.lk == "touch" or m.lk == "touches" then
        if live(m.target) then
            call(string.format("TAP(P[%d])", m.target))
        end
    elseif m.lk == "custom" then
        call(string.format("%s:getEventDispatcher():dispatchEvent(cc.EventCustom:new(\"seq%d\"))", D, l))
    elseif m.lk == "key" then
        call(string.format("KEY(%d)", rnd(4) - 1))
    else
        call(string.format("ACCEL(%s, %s, %s)", num(-1, 1), num(-1, 1), num(-1, 1)))
    end
    if chance(0.05) then
        M[l].kind = "gone"
        call(string.format("%s:getEventDispatcher():removeEventListener(P[%d])", D, l))
    end
end)

-- Taps and drags on the widgets with events of their own.
op(3, function()
    if not on("widget-events") then
        return
    end
    local w = pick(function(m, i) return m.uiw and P[i]:isRunning() end)
    if not w then
        return
    end
    if M[w].uiw == 3 or (M[w].uiw == 1 and chance(0.5)) then
        call(string.format("DRAG(P[%d], %d, %d)", w, rnd(160) - 80, rnd(40) - 20))
    else
        call(string.format("TAP(P[%d])", w))
    end
end)

-- Render textures drawing a node, or cleared, from any callback (timers,
-- touch handlers, ...); then the texture or the node dropped in the same
-- callback.
effect("render-texture", 3, function(ctx)
    local rt = pick(function(m) return m.kind == "rt" end)
    if not rt then
        return
    end
    local n = pick(function(m, i) return isNode(m) and m.kind ~= "scene" and i ~= rt end)
    local color = string.format("%s, %s, %s, 1", num(0, 1), num(0, 1), num(0, 1))
    local draw
    local r = rnd(3)
    if r == 1 or not n then
        draw = string.format("if L(%d) then P[%d]:clear(%s) end", rt, rt, color)
    elseif r == 2 then
        draw = string.format("if L(%d) and L(%d) then P[%d]:begin() P[%d]:visit() P[%d]:endToLua() end", rt, n, rt, n, rt)
    else
        draw = string.format("if L(%d) and L(%d) then P[%d]:beginWithClear(%s) P[%d]:visit() P[%d]:endToLua() end", rt, n, rt,
            color, n, rt)
    end
    if chance(0.4) then
        return draw, 1
    end
    local drop = rt
    if n and chance(0.5) then
        drop = n
    end
    if chance(0.5) then
        -- Kept loose, let go here.
        local t = newToken()
        ctx.prefix[#ctx.prefix + 1] = string.format("HOLD(%d, %d)", t, drop)
        return draw .. "; " .. string.format("if %s(P[%d]) then P[%d]:removeFromParent() end DROP(%d)", mvCheck(), drop, drop,
            t), 2
    end
    return draw .. "; " .. string.format("if %s(P[%d]) then P[%d]:removeFromParent() end", mvCheck(), drop, drop), 2
end)

-- A screen capture, whose callback may ask for another (two deep at most).
local function capture(ctx)
    local depth = ctx and ctx.depth or 0
    if depth >= 2 then
        return
    end
    local body, prefix = callback({}, {nth = 1, depth = depth + 1, favour = "capture"})
    if ctx and prefix ~= "" then
        ctx.prefix[#ctx.prefix + 1] = prefix
    end
    return string.format('cc.utils:captureScreen(function(ok, path) E(0, "capture")%s end, "seq-capture-%d.png")', body,
        rnd(3)), 1, prefix
end
effect("capture", 1, capture)
op(1, function()
    if not on("capture") then
        return
    end
    local statement, _, prefix = capture(nil)
    call(withPrefix(prefix, statement))
end)

-- Parents with a removal of their own, loose, held only by a follow that
-- runs on their child; the child kept (retained) by the sequence. Then the
-- children go (removeFromParent(true), removeAllChildren) from a line or a
-- callback.
local OVERRIDES = {
    {"S(%d, ccui.Layout:create())", "S(%d, ccui.Button:create())", "P[%d]:addChild(P[%d])", "layout", "widget"},
    {"S(%d, ccui.ScrollView:create())", "S(%d, ccui.Button:create())", "P[%d]:addChild(P[%d])", "scroll", "widget"},
    {"S(%d, ccui.ListView:create())", "S(%d, ccui.Button:create())", "P[%d]:pushBackCustomItem(P[%d])", "list", "widget"},
    {"S(%d, ccui.PageView:create())", "S(%d, ccui.Layout:create())", "P[%d]:addPage(P[%d])", "layout", "layout"},
    {"S(%d, cc.SpriteBatchNode:create(" .. IMAGE .. "))", "S(%d, cc.Sprite:createWithTexture(P[X]:getTexture()))",
        "P[%d]:addChild(P[%d])", "batch", "sprite"},
    {"S(%d, cc.ParticleBatchNode:createWithTexture(cc.ParticleFire:create():getTexture(), 10))",
        "S(%d, cc.ParticleFire:create()) P[%d]:setTexture(P[X]:getTexture())", "P[%d]:addChild(P[%d])", "batch", "particle"},
    {"S(%d, cc.Label:createWithTTF(\"held\", " .. TTF .. ", 12))", "S(%d, cc.Node:create())", "P[%d]:addChild(P[%d])", "label",
        "node"},
    {"S(%d, cc.Sprite:create(" .. IMAGE .. "))", "S(%d, cc.Sprite:create(" .. IMAGE .. "))", "P[%d]:addChild(P[%d])", "sprite",
        "sprite"},
}
local FOLLOWED = {} -- children whose follow holds their parent: {child, parent}
op(2, function()
    if not on("remove-override") or not on("follow") then
        return
    end
    local o = pickOf(OVERRIDES)
    local x = new({kind = o[4]})
    local c = new({kind = o[5], listItem = o[4] == "list" or nil, noRetain = true})
    local a = new({kind = "action", reversible = false, calls = false, forever = true, follows = x, used = true, ranOn = c})
    local makeChild = o[2]:gsub("X", tostring(x))
    makeChild = string.format(makeChild, c, c)
    local t = newToken()
    local parts = {string.format(o[1], x), makeChild, string.format(o[3], x, c),
        string.format("S(%d, cc.Follow:create(P[%d])) P[%d]:runAction(P[%d]) R(%d, %d) FOL(%d)", a, x, c, a, c, a, c)}
    local kept = {string.format("HOLD(%d, %d)", t, c)}
    -- More children, kept too.
    for _ = 1, rnd(2) - 1 do
        local c2 = new({kind = o[5], listItem = o[4] == "list" or nil, noRetain = true})
        local t2 = newToken()
        parts[#parts + 1] = string.format(o[2]:gsub("X", tostring(x)), c2, c2)
        parts[#parts + 1] = string.format(o[3], x, c2)
        kept[#kept + 1] = string.format("HOLD(%d, %d)", t2, c2)
    end
    FOLLOWED[#FOLLOWED + 1] = {c, x}
    call(table.concat(parts, " ") .. " " .. table.concat(kept, " "))
end)
local function removeOverridden()
    if #FOLLOWED == 0 then
        return
    end
    local f = pickOf(FOLLOWED)
    local c, x = f[1], f[2]
    if chance(0.5) then
        return string.format("if L(%d) and P[%d]:getParent() then P[%d]:removeFromParent(true) end", c, c, c)
    end
    return string.format("if L(%d) then P[%d]:removeAllChildren() end", x, x)
end
op(2, function()
    if not on("remove-override") then
        return
    end
    local statement = removeOverridden()
    if statement then
        call(statement)
    end
end)
effect("remove-override", 2, function()
    local statement = removeOverridden()
    return statement, statement and 1
end)

-- A release with no retain of ours, inside a callback (the engine refuses
-- it with a Lua error; XREL accepts that one error).
effect("extra-release", 1, function(ctx)
    local x = ctx.host
    if not x or not live(x) or M[x].retains > 0 or chance(0.5) then
        x = pick(function(m) return m.kind ~= "sched" and m.kind ~= "cb" and m.retains == 0 end)
    end
    if not x then
        return
    end
    M[x].noRetain = true
    return string.format("XREL(P[%d])", x), 1
end)

-- Scene pushes, pops and replaces over running transitions, and
-- transitions pushed over transitions, across frames.
for _, t in ipairs({"cc.TransitionSlideInT:create(%s, %s)", "cc.TransitionJumpZoom:create(%s, %s)",
    "cc.TransitionShrinkGrow:create(%s, %s)", "cc.TransitionRotoZoom:create(%s, %s)", "cc.TransitionFadeTR:create(%s, %s)",
    "cc.TransitionSplitCols:create(%s, %s)", "cc.TransitionZoomFlipX:create(%s, %s)",
    "cc.TransitionProgressInOut:create(%s, %s)", "cc.TransitionTurnOffTiles:create(%s, %s)"}) do
    TRANSITIONS[#TRANSITIONS + 1] = t
end
op(3, function()
    if not on("transition-stack") or not on("scenes") or director:getRunningScene() == nil then
        return
    end
    local during = TRANSITIONING()
    if not during and chance(0.5) then
        return
    end
    local r = rnd(5)
    if r <= 3 then
        local s = new({kind = "scene", given = true})
        local make = on("physics") and chance(0.3) and "createWithPhysics" or "create"
        local d = num(0.05, 0.3)
        local target = string.format(pickOf(TRANSITIONS), d, string.format("S(%d, cc.Scene:%s())", s, make))
        local until_ = string.format(" TRANS_UNTIL = math.max(TRANS_UNTIL, FRAME() + %d)", math.ceil(tonumber(d) * 60) + 3)
        if r <= 2 then
            call(string.format("STACK = STACK + 1 %s:pushScene(%s)%s", D, target, until_))
        else
            call(string.format("%s:replaceScene(%s)%s", D, target, until_))
        end
    elseif r == 4 and STACK > 1 then
        call(string.format("STACK = STACK - 1 %s:popScene()", D))
    elseif STACK > 1 then
        call(string.format("STACK = 1 %s:popToRootScene()", D))
    end
end)

-- The director's end asked for by a line, most often while a transition
-- runs (the run stops there: rarely).
op(1, function()
    if not on("cb-switch") or not on("scenes") then
        return
    end
    if (TRANSITIONING() and chance(0.08)) or chance(0.01) then
        call("END()")
    end
end)

-- Children that leave, remove a sibling or an ancestor, or change the
-- scene, in one of their node events; then their parent moves, so that the
-- events come.
op(3, function()
    if not on("enter-exit") or not on("handlers") then
        return
    end
    local c = pick(function(m, i) return isNode(m) and m.kind ~= "scene" and P[i]:getParent() ~= nil end)
    if not c then
        return
    end
    local parent = P[c]:getParent()
    local s = pick(function(m, i) return i ~= c and isNode(m) and rawequal(P[i]:getParent(), parent) end)
    local event = pickOf({"enter", "exit", "enterTransitionFinish", "exitTransitionStart", "cleanup"})
    local k = new({kind = "cb"})
    local statement
    local r = rnd(10)
    if s and r <= 3 then
        statement = string.format("if %s(P[%d]) then P[%d]:removeFromParent() end", mvCheck(), s, s)
    elseif r <= 5 then
        statement = string.format("if %s(P[%d]) then P[%d]:removeFromParent() end", mvCheck(), c, c)
    elseif r <= 8 or not on("scenes") or not on("cb-switch") then
        local items = on("list-item-remove") and ", true" or ""
        local get = string.format("ANC(P[%d], %s%s)", c, pickOf({"1", "2", '"top"'}), items)
        statement = string.format("if %s then %s:%s end", get, get, removeCall())
    else
        local d = num(0.05, 0.3)
        statement = pickOf({"if STACK > 1 then POP() end", "if STACK > 1 then POP() end", "POPROOT()", string.format("PUSH(%s) TRANS(%s)", string.format(pickOf(TRANSITIONS), d,
            "cc.Scene:create()"), d), string.format("%s:replaceScene(cc.Scene:create())", D)})
    end
    CB_CALLS[k] = 1
    call(string.format("P[%d]:registerScriptHandler(function(event) NE(%d, event) if event == \"%s\" then "
        .. "K(%d, %d, function() %s end) end end) NH(%d)", c, c, event, k, rnd(2), statement, c))
end)
op(2, function()
    if not on("enter-exit") then
        return
    end
    -- A parent of a watched node leaves and comes back, or goes to the
    -- running scene.
    local p = pick(function(m, i)
        if not movable(m) or P[i]:getParent() == nil then
            return false
        end
        local children = P[i]:getChildren()
        return #children > 0
    end)
    if not p then
        return
    end
    local q = pick(function(m, i) return parentable(m) and not isAncestor(p, i) end)
    if q then
        call(string.format("if L(%d) then MOVE(P[%d], P[%d]) end", q, p, q))
    end
end)

-- Joints between bodies in one world; then their nodes move to other
-- scenes, leave the world, or the scene changes.
op(3, function()
    if not on("joints") or not on("bodies") or not on("physics") then
        return
    end
    local a = pick(function(m, i) return m.body and P[i]:getPhysicsBody() ~= nil end)
    local b = a and pick(function(m, i) return m.body and i ~= a and P[i]:getPhysicsBody() ~= nil end)
    if not b then
        return
    end
    local kinds = {
        "cc.PhysicsJointDistance:construct(x, y, {x = 0, y = 0}, {x = 0, y = 0})",
        "cc.PhysicsJointPin:construct(x, y, {x = 240, y = 160})",
        "cc.PhysicsJointFixed:construct(x, y, {x = 240, y = 160})",
        "cc.PhysicsJointSpring:construct(x, y, {x = 0, y = 0}, {x = 0, y = 0}, 10, 0.5)",
        "cc.PhysicsJointLimit:construct(x, y, {x = 0, y = 0}, {x = 0, y = 0})",
        "cc.PhysicsJointRotaryLimit:construct(x, y)",
    }
    call(string.format("local x, y = P[%d]:getPhysicsBody(), P[%d]:getPhysicsBody() "
        .. "if x and y and x:getWorld() and rawequal(x:getWorld(), y:getWorld()) then x:getWorld():addJoint(%s) end", a, b,
        pickOf(kinds)))
end)
local function moveBody()
    local a = pick(function(m) return m.body end)
    if not a then
        return
    end
    local r = rnd(3)
    if r == 1 then
        return string.format("if L(%d) then P[%d]:removeFromPhysicsWorld() end", a, a)
    end
    local s = pick(function(m, i) return m.kind == "scene" and not isAncestor(a, i) end)
    if not s then
        return string.format("if OK(P[%d]) and P[%d]:getPhysicsBody() then P[%d]:getPhysicsBody():removeFromWorld() end", a, a, a)
    end
    return string.format("if L(%d) then MOVE(P[%d], P[%d]) end", s, a, s)
end
op(3, function()
    if not on("joints") or not on("bodies") then
        return
    end
    local statement = moveBody()
    if statement then
        call(statement)
    end
end)
effect("joints", 2, function()
    if not on("bodies") then
        return
    end
    local statement = moveBody()
    return statement, statement and 1
end)

-- ---- removals with cleanup, scene requests in switches, transitions in
-- hand-overs, main loops inside main loops, setParent to the same parent ----

-- Steps planned for later frames (a chain of calls over a few frames).
local PLAN = {}
local function later(frames, fn)
    if frames <= 0 then
        fn()
        return
    end
    local f = FRAME() + frames
    PLAN[f] = PLAN[f] or {}
    table.insert(PLAN[f], fn)
end

local nextTag = 1000
local function newTag()
    nextTag = nextTag + 1
    return nextTag
end

-- An action (a move, a spin, a timer made of actions) with a tag of its
-- own, or an update, for the node expression n: what a removal with
-- cleanup must stop (see the prelude's TA, SU).
local function giveStatement(n)
    local r = rnd(on("actions") and 5 or 1)
    local t = newTag()
    if r == 1 then
        return string.format("SU(%s, %d)", n, t)
    elseif r == 2 then
        return string.format('TA(%s, %d, "spin", %s)', n, t, num(0.2, 1))
    elseif r == 3 then
        return string.format('TA(%s, %d, "timer", %s)', n, t, num(0.02, 0.2))
    end
    return string.format('TA(%s, %d, "move", %s)', n, t, num(0.5, 3))
end

local function notRunning(i)
    return not P[i]:isRunning()
end
local function nodeNotScene(m)
    return isNode(m) and m.kind ~= "scene"
end

-- A removal with cleanup of c from a line, checked at once: removeFromParent,
-- removeChild, the parent's removeAllChildren, or a cleanup walk. Half the
-- time the node is kept first (a pool), so that it can be used again.
local function removeWithCleanup(c)
    local pre = ""
    if M[c].retains == 0 and chance(0.5) then
        M[c].retains = M[c].retains + 1
        pre = string.format("RET(%d) ", c)
    end
    M[c].cleaned = true
    local r = rnd(7)
    local items = on("list-item-remove") and ", true" or ""
    if r <= 3 then
        call(pre .. string.format("RM(P[%d], 1%s)", c, items))
    elseif r <= 5 then
        call(pre .. string.format("RMC(P[%d]:getParent(), P[%d], 1)", c, c))
    elseif r == 6 then
        call(pre .. string.format("CLEAN(P[%d], 1)", c))
    else
        local p = IDX(P[c]:getParent())
        if p and M[p] and clearable(M[p]) then
            call(pre .. string.format("RMA(P[%d], 1)", p))
        else
            call(pre .. string.format("RM(P[%d], 1%s)", c, items))
        end
    end
end

-- A parent out of any running scene, kept by the sequence (a panel never
-- shown), that another node may go into.
local function offScene(c)
    return pick(function(m, i) return parentable(m) and m.kind ~= "scene" and notRunning(i) and not isAncestor(c, i) end)
end

-- A panel out of the scene: a holder kept by the sequence, a layer in it,
-- a node or two in the layer, some of them given actions and updates.
local function panel()
    local h, l = new({kind = "node"}), new({kind = "node"})
    M[h].retains = 1
    local parts = {string.format("S(%d, cc.Node:create()) RET(%d) S(%d, cc.Layer:create()) P[%d]:addChild(P[%d])", h, h, l, h,
        l)}
    for _ = 1, rnd(2) do
        local q = new({kind = chance(0.5) and "sprite" or "node"})
        parts[#parts + 1] = string.format(M[q].kind == "sprite" and "S(%d, cc.Sprite:create(" .. IMAGE .. "))"
            or "S(%d, cc.Node:create())", q) .. string.format(" P[%d]:addChild(P[%d])", l, q)
        if chance(0.6) then
            parts[#parts + 1] = giveStatement(string.format("P[%d]", q))
        end
    end
    call(table.concat(parts, " "))
    return h, l
end

op(3, function()
    if not on("cleanup-stops") then
        return
    end
    local n = pick(function(m, i) return nodeNotScene(m) and (m.cleaned or notRunning(i)) end)
    if not n or chance(0.3) then
        n = pick(nodeNotScene)
    end
    if n then
        call(giveStatement(string.format("P[%d]", n)))
    end
end)

op(3, function()
    if not on("cleanup-stops") then
        return
    end
    local c = pick(function(m, i) return movable(m) and P[i]:getParent() ~= nil end)
    if c then
        removeWithCleanup(c)
    end
end)

-- A pooled node used again: into a panel out of the scene or into the
-- running scene, given something to run.
op(2, function()
    if not on("cleanup-stops") then
        return
    end
    local c = pick(function(m, i) return movable(m) and m.cleaned and P[i]:getParent() == nil end)
    if not c then
        return
    end
    local p = offScene(c)
    if p and chance(0.7) then
        call(string.format("P[%d]:addChild(P[%d])", p, c))
    else
        toRunningScene(c)
    end
    if chance(0.7) and live(c) then
        call(giveStatement(string.format("P[%d]", c)))
    end
end)

-- Moves through a removal with cleanup, mostly between parents out of the
-- scene.
op(2, function()
    if not on("cleanup-stops") then
        return
    end
    local c = pick(function(m, i) return movable(m) and P[i]:getParent() ~= nil end)
    if not c then
        return
    end
    local p = chance(0.7) and offScene(c) or pick(function(m, i) return parentable(m) and not isAncestor(c, i) end)
    if p then
        M[c].cleaned = true
        call(string.format("MOVEC(P[%d], P[%d], 1)", c, p))
    end
end)

-- Chains: a node kept, removed with cleanup, put into a layer out of the
-- scene and given a move; then the layer removed with cleanup, and the node
-- put back into the running scene. Or a node of a panel never shown moved
-- twice with a move given between.
op(2, function()
    if not on("cleanup-stops") then
        return
    end
    if chance(0.5) then
        local q = pick(function(m, i) return movable(m) and P[i]:getParent() ~= nil end)
        if not q then
            return
        end
        if M[q].retains == 0 then
            M[q].retains = 1
            call(string.format("RET(%d)", q))
        end
        M[q].cleaned = true
        call(string.format("RM(P[%d], 1)", q))
        later(rnd(3), function()
            if not live(q) or P[q]:getParent() ~= nil then
                return
            end
            local _, l = panel()
            if not live(l) then
                return
            end
            call(string.format("P[%d]:addChild(P[%d])", l, q))
            call(giveStatement(string.format("P[%d]", q)))
            later(rnd(4), function()
                if live(l) and P[l]:getParent() ~= nil then
                    local r = rnd(3)
                    if r == 1 then
                        call(string.format("RM(P[%d], 1)", l))
                    elseif r == 2 then
                        call(string.format("RMA(P[%d]:getParent(), 1)", l))
                    else
                        call(string.format("CLEAN(P[%d], 1)", l))
                    end
                end
                later(rnd(3), function()
                    if live(q) and P[q]:getParent() == nil then
                        toRunningScene(q)
                    elseif live(q) and MV(P[q]) and chance(0.5) and not runningPrivate() then
                        call(string.format("MOVE(P[%d], %s:getRunningScene())", q, D))
                    end
                end)
            end)
        end)
        return
    end
    local h, l = panel()
    local n = pick(function(m, i) return live(l) and movable(m) and rawequal(P[i]:getParent(), P[l]) end)
    if not n then
        return
    end
    local function moveOn(steps)
        local p = offScene(n)
        if not p or not live(n) then
            return
        end
        M[n].cleaned = true
        call(string.format("MOVEC(P[%d], P[%d], 1)", n, p))
        -- A move the new parent refused leaves the node to its last holder.
        if steps > 1 and live(n) then
            call(giveStatement(string.format("P[%d]", n)))
            later(rnd(3) - 1, function() moveOn(steps - 1) end)
        end
    end
    moveOn(1 + rnd(2))
end)

-- From callbacks: give, remove with cleanup, move, clean up; checked at
-- once from timers and updates.
effect("cleanup-stops", 3, function(ctx)
    local x = selfOrOther(ctx, movable)
    if not x then
        return
    end
    local now = ctx.safe and "1" or "nil"
    local r = rnd(6)
    if r <= 2 then
        return string.format("if OK(%s) then %s end", x, giveStatement(x)), 1
    elseif r == 3 then
        return string.format("RM(%s, %s%s)", x, now, on("list-item-remove") and ", true" or ""), 1
    elseif r == 4 then
        return string.format("if OK(%s) then RMC(%s:getParent(), %s, %s) end", x, x, x, now), 1
    elseif r == 5 then
        local p = pick(parentable)
        if p then
            return string.format("if L(%d) then MOVEC(%s, P[%d], %s) end", p, x, p, now), 1
        end
    end
    return string.format("CLEAN(%s, %s)", x, now), 1
end)

-- ---- scene requests from the handlers of a switch ----

-- Every transition class the Lua bindings register, made with TR (the
-- prelude notes it for the transition oracle). The base classes
-- (TransitionScene, TransitionSceneOriented) run no action and never hand
-- over by themselves: one run in a few dozen gets one.
local TRANSITION_CLASSES = {"TransitionRotoZoom", "TransitionJumpZoom", "TransitionMoveInL", "TransitionMoveInR",
    "TransitionMoveInT", "TransitionMoveInB", "TransitionSlideInL", "TransitionSlideInR", "TransitionSlideInB",
    "TransitionSlideInT", "TransitionShrinkGrow", "TransitionFlipX", "TransitionFlipY", "TransitionFlipAngular",
    "TransitionZoomFlipX", "TransitionZoomFlipY", "TransitionZoomFlipAngular", "TransitionFade", "TransitionCrossFade",
    "TransitionTurnOffTiles", "TransitionSplitCols", "TransitionSplitRows", "TransitionFadeTR", "TransitionFadeBL",
    "TransitionFadeUp", "TransitionFadeDown", "TransitionPageTurn", "TransitionProgress", "TransitionProgressRadialCCW",
    "TransitionProgressRadialCW", "TransitionProgressHorizontal", "TransitionProgressVertical",
    "TransitionProgressInOut", "TransitionProgressOutIn"}
local FLIPS = {TransitionFlipX = true, TransitionFlipY = true, TransitionFlipAngular = true, TransitionZoomFlipX = true,
    TransitionZoomFlipY = true, TransitionZoomFlipAngular = true}
-- A transition of any class to the scene expression s: its text and the
-- seconds it lasts.
local function transitionTo(s)
    local name = pickOf(TRANSITION_CLASSES)
    if chance(0.004) then
        name = pickOf({"TransitionScene", "TransitionSceneOriented"})
    end
    local d = num(0.05, 0.3)
    local extra = ""
    if name == "TransitionPageTurn" then
        extra = ", " .. tostring(chance(0.5))
    elseif name == "TransitionSceneOriented" or (FLIPS[name] and chance(0.5)) then
        extra = ", " .. (rnd(2) - 1)
    end
    return string.format('TR("%s", %s, %s%s)', name, d, s, extra), d
end

-- A scene request for a callback's body or a line: a replace or a push of
-- a new scene (a plain one when `plain`, else a transition half the time;
-- `handler`, a handler statement for the new scene), a pop, a pop to the
-- root.
local function sceneRequest(plain, handler)
    local r = rnd(10)
    if r <= 7 then
        local j = new({kind = "scene", given = true})
        local make = string.format("S(%d, cc.Scene:create())", j)
        if handler then
            make = string.format("S(%d, cc.Scene:create()) %s", j, handler(j))
            make = "(function() " .. make .. " return P[" .. j .. "] end)()"
        end
        local target, until_ = make, ""
        if not plain and on("transitions") and chance(0.5) then
            local d
            target, d = transitionTo(make)
            until_ = string.format(" TRANS(%s)", d)
        end
        if r <= 4 then
            return string.format("REPLACE(%s)%s", target, until_)
        end
        return string.format("PUSH(%s)%s", target, until_)
    elseif r <= 9 then
        return "if STACK > 1 then POP() end"
    end
    return "POPROOT()"
end

-- A handler for node j whose body makes `statement` at its first `event`.
local function handlerFor(j, event, statement)
    local k = new({kind = "cb"})
    CB_CALLS[k] = 1
    return string.format('P[%d]:registerScriptHandler(function(event) NE(%d, event) if event == "%s" then '
        .. "K(%d, 1, function() %s end) end end) NH(%d)", j, j, event, k, statement, j)
end

-- The running scene (in the pool) gets a handler that asks for a scene in
-- one of its leaving events; then a line or a timer switches away from it.
-- The incoming scene may ask for another in its entry.
op(2, function()
    if not on("switch-requests") or not on("handlers") then
        return
    end
    local running = director:getRunningScene()
    if running == nil or transitionRunning() or runningPrivate() then
        return
    end
    local a = IDX(running)
    if not a or not M[a] then
        a = new({kind = "scene", given = true})
        call(string.format("S(%d, %s:getRunningScene())", a, D))
    end
    local plain = chance(0.8)
    local event = pickOf({"exitTransitionStart", "exit", "exit", "cleanup"})
    call(handlerFor(a, event, sceneRequest(plain)))
    local function incoming(j)
        if chance(0.4) then
            return handlerFor(j, pickOf({"enter", "enterTransitionFinish"}), sceneRequest(plain))
        end
        return ""
    end
    local switch = sceneRequest(plain, incoming)
    if chance(0.5) then
        later(rnd(3) - 1, function()
            call(switch)
        end)
    else
        local i = new({kind = "sched"})
        local k = new({kind = "cb"})
        CB_CALLS[k] = 1
        call(string.format('P[%d] = %s:getScheduler():scheduleScriptFunc(function(dt) E(%d, "tick") K(%d, 1, function() %s end) end, %s, false)',
            i, D, i, k, switch, num(0, 0.1)))
    end
end)

-- Scene requests from node events in general.
effect("switch-requests", 2, function(ctx)
    return sceneRequest(chance(0.7)), 1
end)

-- ---- transitions during hand-overs ----

-- A scene pushed with a handler that starts a transition in one of its
-- events; then it is replaced by a transition (its exit comes at that
-- transition's hand-over), or a transition is pushed over it.
op(3, function()
    if not on("transition-handover") or not on("transitions") then
        return
    end
    if director:getRunningScene() == nil or (transitionRunning() and not on("push-on-transition")) then
        return
    end
    local a = new({kind = "scene", given = true})
    local event = pickOf({"exit", "exit", "exit", "exitTransitionStart", "cleanup", "enterTransitionFinish", "enter"})
    local n = new({kind = "scene", given = true})
    local t, d = transitionTo(string.format("S(%d, cc.Scene:create())", n))
    local start = string.format(chance(0.8) and "PUSH(%s) TRANS(%s)" or "REPLACE(%s) TRANS(%s)", t, d)
    call(string.format("S(%d, cc.Scene:create()) %s PUSH(P[%d])", a, handlerFor(a, event, start), a))
    later(1 + rnd(6), function()
        if not live(a) then
            return
        end
        local b = new({kind = "scene", given = true})
        local t2, d2 = transitionTo(string.format("S(%d, cc.Scene:create())", b))
        if chance(0.8) then
            call(string.format("REPLACE(%s) TRANS(%s)", t2, d2))
        else
            call(string.format("PUSH(%s) TRANS(%s)", t2, d2))
        end
    end)
end)

-- Transitions started from a timer while another runs.
op(2, function()
    if not on("transition-handover") or not on("transitions") or not TRANSITIONING() then
        return
    end
    local j = new({kind = "scene", given = true})
    local t, d = transitionTo(string.format("S(%d, cc.Scene:create())", j))
    local i = new({kind = "sched"})
    local k = new({kind = "cb"})
    CB_CALLS[k] = 1
    local start = chance(0.5) and "PUSH(%s) TRANS(%s)" or "REPLACE(%s) TRANS(%s)"
    call(string.format('P[%d] = %s:getScheduler():scheduleScriptFunc(function(dt) E(%d, "tick") K(%d, 1, function() '
        .. start .. ' end) end, %s, false)', i, D, i, k, t, d, num(0, 0.2)))
end)

effect("transition-handover", 1, function(ctx)
    if not on("transitions") then
        return
    end
    local j = new({kind = "scene", given = true})
    local t, d = transitionTo(string.format("S(%d, cc.Scene:create())", j))
    return string.format(chance(0.5) and "PUSH(%s) TRANS(%s)" or "REPLACE(%s) TRANS(%s)", t, d), 1
end)

-- ---- main loops inside main loops ----

-- A frame or a whole main-loop step asked for from inside one (a line, a
-- timer, a touch, a custom event, a node event, the end's exits): the
-- engine refuses them there; the end, when asked first, still comes.
local function reenterStatement(withEnd)
    local call_ = chance(0.5) and D .. ":mainLoop()" or D .. ":drawScene()"
    if withEnd then
        return "END() " .. call_, 2
    end
    return call_, 1
end
effect("reenter", 2, function(ctx)
    return reenterStatement(chance(0.05))
end)
op(1, function()
    if not on("reenter") then
        return
    end
    call((reenterStatement(false)))
end)
-- The end asked for by a timer while the running scene's exit handler
-- asks for it again and runs a main loop (a few runs in a hundred end so).
op(1, function()
    if not on("reenter") or not on("scenes") or not on("handlers") or not chance(0.15) then
        return
    end
    local running = director:getRunningScene()
    if running == nil or tolua.type(running):find("Transition") or runningPrivate() then
        return
    end
    local a = IDX(running)
    if not a or not M[a] then
        a = new({kind = "scene", given = true})
        call(string.format("S(%d, %s:getRunningScene())", a, D))
    end
    local statement = reenterStatement(chance(0.7))
    call(handlerFor(a, pickOf({"exit", "exit", "cleanup", "exitTransitionStart"}), statement))
    local i = new({kind = "sched"})
    local k = new({kind = "cb"})
    CB_CALLS[k] = 1
    call(string.format('P[%d] = %s:getScheduler():scheduleScriptFunc(function(dt) E(%d, "tick") K(%d, 1, function() END() end) end, %s, false)',
        i, D, i, k, num(0, 0.2)))
end)
-- A touch listener whose handler ends the director and runs a main loop,
-- with another listener after it; then a tap.
op(1, function()
    if not on("reenter") or not on("touch") or not chance(0.3) then
        return
    end
    local n = pick(function(m, i) return nodeNotScene(m) and m.kind ~= "letter" and P[i]:isRunning() end)
    if not n then
        return
    end
    local statement = reenterStatement(chance(0.3))
    local l1, l2 = new({kind = "evl", target = n, lk = "touch", noRetain = true}),
        new({kind = "evl", target = n, lk = "touch", noRetain = true})
    local k = new({kind = "cb"})
    CB_CALLS[k] = 1
    call(string.format("S(%d, cc.EventListenerTouchOneByOne:create()) "
        .. "P[%d]:registerScriptHandler(function(touch, ev) E(%d, \"began\") K(%d, 1, function() %s end) return true end, 40) "
        .. "%s:getEventDispatcher():addEventListenerWithSceneGraphPriority(P[%d], P[%d]) "
        .. "S(%d, cc.EventListenerTouchOneByOne:create()) "
        .. "P[%d]:registerScriptHandler(function(touch, ev) E(%d, \"began\") return true end, 40) "
        .. "%s:getEventDispatcher():addEventListenerWithFixedPriority(P[%d], 1)",
        l1, l1, l1, k, statement, D, l1, n, l2, l2, l2, D, l2))
    call(string.format("TAP(P[%d])", n))
end)

-- ---- setParent to the same parent during removals ----

-- A node (or its child) whose leaving handler sets the node's parent to the
-- one it has; then the node is removed, with or without cleanup, or its
-- parent's children all go.
op(3, function()
    if not on("same-parent") or not on("handlers") then
        return
    end
    local c = pick(function(m, i) return movable(m) and P[i]:getParent() ~= nil and P[i]:isRunning() end)
        or pick(function(m, i) return movable(m) and P[i]:getParent() ~= nil end)
    if not c then
        return
    end
    local h = c
    if chance(0.3) then
        h = pick(function(m, i) return isNode(m) and rawequal(P[i]:getParent(), P[c]) end) or c
    end
    call(handlerFor(h, pickOf({"exit", "exit", "cleanup", "exitTransitionStart"}), string.format("SAMEP(P[%d])", c)))
    local r = rnd(5)
    if r <= 2 then
        call(string.format("RMC(P[%d]:getParent(), P[%d], 1)", c, c))
    elseif r == 3 then
        call(string.format("RM(P[%d], 1)", c))
    elseif r == 4 then
        call(string.format("RMK(P[%d], 1)", c))
    else
        local p = IDX(P[c]:getParent())
        if p and M[p] and clearable(M[p]) then
            call(string.format("RMA(P[%d], 1)", p))
        end
    end
end)
effect("same-parent", 1, function(ctx)
    local x = selfOrOther(ctx)
    return x and string.format("SAMEP(%s)", x), 1
end)

-- ---- scene requests at hand-overs ----

-- A layer for scene j: an update, a timer of actions and a touch listener
-- that say when they run (the prelude checks they run in the running tree).
local function sceneContent(j)
    local l = new({kind = "node"})
    local e = new({kind = "evl", target = l, lk = "touch", noRetain = true})
    local parts = {string.format("S(%d, cc.Layer:create()) P[%d]:addChild(P[%d])", l, j, l)}
    if chance(0.7) then
        parts[#parts + 1] = string.format("SU(P[%d], %d)", l, newTag())
    end
    if chance(0.5) then
        parts[#parts + 1] = string.format('TA(P[%d], %d, "timer", %s)', l, newTag(), num(0.02, 0.1))
    end
    parts[#parts + 1] = string.format("S(%d, cc.EventListenerTouchOneByOne:create()) "
        .. 'P[%d]:registerScriptHandler(function(touch, ev) E(%d, "began") AMBIENT(P[%d], "touch listener") return true end, 40) '
        .. "%s:getEventDispatcher():addEventListenerWithSceneGraphPriority(P[%d], P[%d])", e, e, e, l, D, e, l)
    return table.concat(parts, " "), l
end

local HANDOVER_LAYERS = {}
local handoverRequest
-- An expression that makes a new scene with a layer; below `depth` 0 the
-- scene (or its layer) asks for the next scene in its entry.
local function handoverScene(depth)
    local j = new({kind = "scene", given = true})
    local content, l = sceneContent(j)
    HANDOVER_LAYERS[#HANDOVER_LAYERS + 1] = l
    local handler = ""
    if depth > 0 and chance(0.9) then
        local host = chance(0.6) and j or l
        handler = " " .. handlerFor(host, pickOf({"enterTransitionFinish", "enterTransitionFinish", "enter"}),
            handoverRequest(depth - 1))
    end
    return string.format("(function() S(%d, cc.Scene:create()) %s%s return P[%d] end)()", j, content, handler, j)
end
-- A transition to s: a fade half the time.
local function fadeOrAny(s)
    if chance(0.5) then
        local d = num(0.05, 0.2)
        return string.format('TR("TransitionFade", %s, %s)', d, s), d
    end
    return transitionTo(s)
end
-- A request for a new scene (by a transition when `trans`, else a plain one
-- half the time), or a pop.
handoverRequest = function(depth, trans)
    if not trans and chance(0.1) then
        return "if STACK > 1 then POP() end"
    end
    local target, until_ = handoverScene(depth), ""
    if trans or chance(0.6) then
        local d
        target, d = fadeOrAny(target)
        until_ = string.format(" TRANS(%s)", d)
    end
    return string.format(chance(0.65) and "REPLACE(%s)%s" or "PUSH(%s)%s", target, until_)
end

-- A scene brought in by a transition (from a line, a timer, or the enter
-- handler of a scene entered plainly) asks for the next scene at the
-- hand-over, maybe through a chain; then the layers are tapped.
op(3, function()
    if not on("handover-requests") or not on("transitions") or not on("handlers") then
        return
    end
    if director:getRunningScene() == nil or transitionRunning() then
        return
    end
    HANDOVER_LAYERS = {}
    local first = handoverRequest(rnd(3), true)
    local r = rnd(3)
    if r == 1 then
        call(first)
    elseif r == 2 then
        local s = new({kind = "scene", given = true})
        call(string.format("S(%d, cc.Scene:create()) %s %s(P[%d])", s, handlerFor(s, "enter", first),
            chance(0.5) and "PUSH" or "REPLACE", s))
    else
        local i = new({kind = "sched"})
        local k = new({kind = "cb"})
        CB_CALLS[k] = 1
        call(string.format('P[%d] = %s:getScheduler():scheduleScriptFunc(function(dt) E(%d, "tick") K(%d, 1, function() %s end) end, %s, false)',
            i, D, i, k, first, num(0, 0.1)))
    end
    local layers = HANDOVER_LAYERS
    for _, f in ipairs({15, 35, 60}) do
        later(f + rnd(10), function()
            for _, l in ipairs(layers) do
                if live(l) then
                    call(string.format("TAP(P[%d])", l))
                end
            end
        end)
    end
end)

-- ---- pooled subtrees whose nodes hear their cleanups ----

local function watchNode(i)
    return string.format("P[%d]:registerScriptHandler(function(event) NE(%d, event) end) NH(%d)", i, i, i)
end
-- A removal with cleanup of panel p from its holder h, or a cleanup walk.
local function panelRemoval(p, h)
    local r = rnd(4)
    if r == 1 then
        return string.format("RM(P[%d], 1)", p)
    elseif r == 2 then
        return string.format("if L(%d) and L(%d) then RMC(P[%d], P[%d], 1) end", h, p, h, p)
    elseif r == 3 then
        return string.format("if L(%d) then RMA(P[%d], 1) end", h, h)
    end
    return string.format("CLEAN(P[%d], 1)", p)
end
op(2, function()
    if not on("pooled-subtrees") or not on("handlers") then
        return
    end
    local h, p, a = new({kind = "node"}), new({kind = "node"}), new({kind = chance(0.5) and "sprite" or "node"})
    M[h].retains, M[p].retains = 1, 1
    local parts = {string.format("S(%d, cc.Node:create()) RET(%d) S(%d, cc.Layer:create()) RET(%d) P[%d]:addChild(P[%d])",
        h, h, p, p, h, p)}
    parts[#parts + 1] = string.format(M[a].kind == "sprite" and "S(%d, cc.Sprite:create(" .. IMAGE .. "))"
        or "S(%d, cc.Node:create())", a) .. string.format(" P[%d]:addChild(P[%d])", p, a)
    parts[#parts + 1] = watchNode(p) .. " " .. watchNode(a)
    if chance(0.5) then
        parts[#parts + 1] = giveStatement(string.format("P[%d]", a))
    end
    call(table.concat(parts, " "))
    if chance(0.5) then
        toRunningScene(h)
    end
    local function again(times)
        if times == 0 or not live(p) or not live(h) then
            return
        end
        M[p].cleaned = true
        call(panelRemoval(p, h))
        later(rnd(3), function()
            if not live(p) or not live(h) then
                return
            end
            if P[p]:getParent() == nil and not isAncestor(p, h) then
                call(string.format("P[%d]:addChild(P[%d])", h, p))
            end
            local b = new({kind = "node"})
            call(string.format("S(%d, cc.Node:create()) P[%d]:addChild(P[%d]) %s", b, p, b, watchNode(b)))
            if chance(0.5) then
                call(giveStatement(string.format("P[%d]", b)))
            end
            later(rnd(3), function() again(times - 1) end)
        end)
    end
    later(rnd(3), function() again(1 + rnd(2)) end)
end)

-- ---- the running transition's actions stopped ----

local STOP_TRANSITION = string.format(
    'do local r = %s:getRunningScene() if r and tolua.type(r):find("Transition") then r:stopAllActions() end end', D)
op(2, function()
    if not on("transition-stop") or not on("transitions") or not TRANSITIONING() then
        return
    end
    if chance(0.5) then
        call(STOP_TRANSITION)
        return
    end
    local i = new({kind = "sched"})
    local k = new({kind = "cb"})
    CB_CALLS[k] = 1
    call(string.format('P[%d] = %s:getScheduler():scheduleScriptFunc(function(dt) E(%d, "tick") K(%d, %d, function() %s end) end, %s, false)',
        i, D, i, k, rnd(4), STOP_TRANSITION, num(0, 0.1)))
end)
effect("transition-stop", 1, function(ctx)
    if not on("transitions") then
        return
    end
    return STOP_TRANSITION, 1
end)

-- ---- finalizers that call the engine ----

local FINAL_BODIES = {"cc.Director:getInstance()", "cc.Node:create()",
    "local d = cc.Director:getInstance() if d then d:getRunningScene() end",
    'local n = cc.Node:create() if n then n:setName("late") end'}
op(1, function()
    if not on("finalizers") or not chance(0.3) then
        return
    end
    -- Held in a global, it runs when the Lua state closes at exit; else at
    -- the next collection.
    call(string.format("FIN(%s, function() %s end)", tostring(chance(0.7)), pickOf(FINAL_BODIES)))
end)

-- ---- scenes made ahead and kept ----

-- A scene made ahead and kept (a retain of the sequence's), with a watched
-- child, runs and is replaced (its departure cleans it up); off the stage
-- it gets a fresh watched child whose global timer its cleanup handler
-- stops, and its old child a new action; then it departs again: a timer
-- replaces the scene with it and then with another, or pushes it and pops
-- (it is given up while pending), or a transition made while it ran, kept
-- since, comes in from it and ends. The departure oracle checks that the
-- walk reached both children. Its nodes are the family's own.
local function watched(i)
    return string.format("P[%d]:registerScriptHandler(function(event) NE(%d, event) end) NH(%d)", i, i, i)
end
op(2, function()
    if not on("scenes-ahead") or not on("scenes") or not on("handlers") then
        return
    end
    if director:getRunningScene() == nil or transitionRunning() then
        return
    end
    local m, k = new({kind = "scene", given = true, private = true}), new({kind = "node", private = true})
    local parts = {string.format("S(%d, cc.Scene:create()) RET(%d) S(%d, cc.Node:create()) P[%d]:addChild(P[%d]) %s %s", m, m,
        k, m, k, watched(m), watched(k))}
    if chance(0.5) then
        parts[#parts + 1] = giveStatement(string.format("P[%d]", k))
    end
    parts[#parts + 1] = string.format("CHAIN(%d) OWN(%d, function() REPLACE(P[%d]) end)", m, m, m)
    call(table.concat(parts, " "))
    local others = OTHERS(m)
    local variant = pickOf({"replace", "replace", "push", "transition"})
    local t, x, td
    later(1 + rnd(2), function()
        -- Only a scene that ran, with nothing else asked for since, is known
        -- to leave the director here.
        if not live(m) or not rawequal(director:getRunningScene(), P[m]) or OTHERS(m) ~= others then
            return
        end
        if variant == "transition" and on("transitions") then
            t, x = new({kind = "scene", given = true, private = true}), new({kind = "scene", given = true, private = true})
            local tr
            tr, td = transitionTo(string.format("S(%d, cc.Scene:create())", x))
            call(string.format("S(%d, %s) RET(%d)", t, tr, t))
        else
            variant = variant == "transition" and "replace" or variant
        end
        local g = new({kind = "scene", given = true})
        local target = string.format("S(%d, cc.Scene:create())", g)
        local until_ = ""
        if on("transitions") and chance(0.3) then
            local d
            target, d = transitionTo(target)
            until_ = string.format(" TRANS(%s)", d)
        end
        call(string.format("OWN(%d, function() REPLACE(%s) end)%s", m, target, until_))
        local tries = 0
        local function offStage()
            tries = tries + 1
            if not live(m) or tries > 40 or OTHERS(m) ~= others then
                return
            end
            if P[m]:isRunning() or transitionRunning() then
                later(2, offStage)
                return
            end
            -- Off the stage: a fresh child whose global timer its cleanup
            -- handler stops, and a new action for the old child.
            local c, e = new({kind = "node", private = true}), new({kind = "sched", private = true})
            local tick = string.format("P[%d] = %s:getScheduler():scheduleScriptFunc(function(dt) E(%d, \"tick\") end, %s, false)",
                e, D, e, num(0, 0.05))
            call(string.format("S(%d, cc.Node:create()) P[%d]:addChild(P[%d]) P[%d]:registerScriptHandler(function(event) "
                .. "NE(%d, event) if event == \"cleanup\" and P[%d] then %s:getScheduler():unscheduleScriptEntry(P[%d]) P[%d] = nil end "
                .. "end) NH(%d) %s", c, m, c, c, c, e, D, e, e, c, tick))
            if live(k) then
                call(giveStatement(string.format("P[%d]", k)))
            end
            if chance(0.3) then
                call(giveStatement(string.format("P[%d]", m)))
            end
            later(rnd(3) - 1, function()
                if not live(m) or P[m]:isRunning() or OTHERS(m) ~= others then
                    return
                end
                if variant == "transition" then
                    if not live(t) then
                        return
                    end
                    call(string.format("OWN(%d, function() REPLACE(P[%d]) end) TRANS(%s)", m, t, td))
                    later(1, function()
                        call(string.format("DEPART_AFTER(P[%d], P[%d], %d)", m, t, m))
                    end)
                    return
                end
                local requests
                if variant == "push" then
                    requests = string.format("PUSH(P[%d]) POP()", m)
                else
                    local g2 = new({kind = "scene", given = true})
                    requests = string.format("REPLACE(P[%d]) REPLACE(S(%d, cc.Scene:create()))", m, g2)
                end
                local statement = string.format("DEPART(P[%d], function() %s end, %d)", m, requests, m)
                if chance(0.6) then
                    -- From a timer, as a game asks.
                    local i, kk = new({kind = "sched", private = true}), new({kind = "cb"})
                    CB_CALLS[kk] = 2
                    call(string.format("P[%d] = %s:getScheduler():scheduleScriptFunc(function(dt) E(%d, \"tick\") "
                        .. "K(%d, 1, function() %s end) end, %s, false)", i, D, i, kk, statement, num(0, 0.05)))
                else
                    call(statement)
                end
            end)
        end
        later(1, offStage)
    end)
end)

-- ---- removals inside another node's cleanup ----

-- A pooled node (kept, removed with cleanup once) armed with a move, in a
-- node in the running scene or in a holder off the stage; another node X
-- with two children, whose cleanup handler (X's own or its first child's)
-- removes the pooled node with cleanup, arms it again and either puts it
-- back and removes it again, or puts it under X's last child, which X's
-- walk reaches next. Then X is removed with cleanup. Each removal is a
-- walk of its own, and so is X's walk over the node put in its way: the
-- node hears each, and runs no move after (RMN checks each removal at
-- once, AHEAD the walk it was put in the way of).
op(2, function()
    if not on("nested-cleanup") or not on("handlers") or not on("actions") then
        return
    end
    local running = director:getRunningScene()
    local inScene = running ~= nil and not transitionRunning() and not runningPrivate() and chance(0.5)
    local p, y = new({kind = "node", private = true}), new({kind = "node", private = true})
    local x, x1, x2 = new({kind = "node", private = true}), new({kind = "node", private = true}),
        new({kind = "node", private = true})
    local h = new({kind = "node", private = true})
    local parts = {string.format("S(%d, cc.Node:create()) RET(%d) S(%d, cc.Node:create()) S(%d, cc.Node:create()) RET(%d) %s "
        .. "P[%d]:addChild(P[%d]) P[%d]:addChild(P[%d])", h, h, y, p, p, watched(p), h, y, y, p)}
    if inScene then
        parts[#parts + 1] = string.format("%s:getRunningScene():addChild(P[%d])", D, h)
    end
    call(table.concat(parts, " "))
    -- The pool's own cleanup, then the move.
    call(string.format("RM(P[%d], 1)", p))
    call(string.format("if L(%d) and L(%d) and P[%d]:getParent() == nil then P[%d]:addChild(P[%d]) end if L(%d) then "
        .. "TA(P[%d], %d, \"move\", %s) end", y, p, p, y, p, p, p, newTag(), num(1, 3)))
    local rearm = string.format("if L(%d) then TA(P[%d], %d, \"move\", %s) end", p, p, newTag(), num(1, 3))
    local body
    if chance(0.5) then
        body = string.format("RMN(P[%d]); if L(%d) and L(%d) and P[%d]:getParent() == nil then P[%d]:addChild(P[%d]) end; %s; RMN(P[%d])",
            p, y, p, p, y, p, rearm, p)
    else
        body = string.format("RMN(P[%d]); %s; if L(%d) and L(%d) and P[%d]:getParent() == nil then P[%d]:addChild(P[%d]) AHEAD(P[%d]) end",
            p, rearm, x2, p, p, x2, p, p)
    end
    local host = chance(0.5) and x or x1
    local kk = new({kind = "cb"})
    CB_CALLS[kk] = 4
    local handler = string.format("P[%d]:registerScriptHandler(function(event) NE(%d, event) if event == \"cleanup\" then "
        .. "K(%d, 1, function() %s end) end end) NH(%d)", host, host, kk, body, host)
    local xs = string.format("S(%d, cc.Node:create()) S(%d, cc.Node:create()) S(%d, cc.Node:create()) "
        .. "P[%d]:addChild(P[%d]) P[%d]:addChild(P[%d]) P[%d]:addChild(P[%d]) %s", x, x1, x2, x, x1, x, x2, h, x, handler)
    call(xs)
    later(1 + rnd(3), function()
        if not live(x) or not live(h) or not rawequal(P[x]:getParent(), P[h]) then
            return
        end
        local r = rnd(4)
        if r == 1 then
            call(string.format("RM(P[%d], 1)", x))
        elseif r == 2 then
            call(string.format("RMC(P[%d], P[%d], 1)", h, x))
        elseif r == 3 then
            call(string.format("RMA(P[%d], 1)", h))
        elseif P[x]:isRunning() then
            call(string.format("RM(P[%d], 1)", x))
        else
            call(string.format("CLEAN(P[%d], 1)", x))
        end
    end)
end)

-- ---- the request made last at a hand-over ----

-- Scene A (the family's) runs, pushed or replaced in; a transition goes
-- from it to scene B, with a layer, whose enterTransitionFinish handler (or
-- its layer's) asks for N1 at the hand-over; A's exit or cleanup handler,
-- in the same switch, asks for N2 (a replace or a push), or pops B, or asks
-- for nothing. The request made last wins: N2 runs (the scene under B after
-- a pop), and N1 is never entered; with nothing asked by A, N1 runs. The
-- request oracle checks it once the transitions are over.
op(2, function()
    if not on("handover-last") or not on("transitions") or not on("handlers") or not on("scenes") then
        return
    end
    local running = director:getRunningScene()
    if running == nil or transitionRunning() or runningPrivate() then
        return
    end
    local a = new({kind = "scene", given = true, private = true})
    local pushed = chance(0.4)
    local r = IDX(running)
    if pushed and not r then
        r = new({kind = "scene", given = true})
        call(string.format("S(%d, %s:getRunningScene())", r, D))
    end
    call(string.format("S(%d, cc.Scene:create()) %s OWN(%d, function() %s(P[%d]) end)", a, watched(a), a,
        pushed and "PUSH" or "REPLACE", a))
    later(1 + rnd(2), function()
        if not live(a) or not rawequal(director:getRunningScene(), P[a]) then
            return
        end
        local b, l, n1, n2 = new({kind = "scene", given = true, private = true}), new({kind = "node", private = true}),
            new({kind = "scene", given = true, private = true}), new({kind = "scene", given = true, private = true})
        local wait = 0
        -- N1, watched, by a transition or not.
        local n1make = string.format("(function() S(%d, cc.Scene:create()) %s return P[%d] end)()", n1, watched(n1), n1)
        local n1wait = 0
        if chance(0.3) then
            local d
            n1make, d = transitionTo(n1make)
            n1wait = math.ceil(tonumber(d) * 60) + 4
        end
        local inRequest = string.format("OWN(%d, function() REPLACE(%s) end)", a, n1make)
        -- What A asks for in the same switch.
        local outKind = pickOf({"replace", "replace", "push", "pop", "none"})
        if outKind == "pop" and not pushed then
            outKind = "replace"
        end
        local expected, never = n2, n1
        local outRequest
        if outKind == "none" then
            expected, never = n1, nil
            wait = wait + n1wait
        else
            -- A plain scene: a transition to it would keep the in scene
            -- running (as its out scene), and the in scene's request would
            -- then be carried out or not by the order of the two handlers.
            local n2make = string.format("(function() S(%d, cc.Scene:create()) %s return P[%d] end)()", n2, watched(n2), n2)
            if outKind == "replace" then
                outRequest = string.format("OWN(%d, function() REPLACE(%s) end)", a, n2make)
            elseif outKind == "push" then
                outRequest = string.format("OWN(%d, function() PUSH(%s) end)", a, n2make)
            else
                outRequest = string.format("OWN(%d, function() POP() end)", a)
                expected = r
            end
        end
        local parts = {string.format("S(%d, cc.Scene:create()) S(%d, cc.Layer:create()) P[%d]:addChild(P[%d])", b, l, b, l)}
        parts[#parts + 1] = handlerFor(chance(0.5) and b or l, "enterTransitionFinish", inRequest)
        if outRequest then
            parts[#parts + 1] = handlerFor(a, pickOf({"exit", "cleanup"}), outRequest)
        end
        local tr, d = transitionTo(string.format("P[%d]", b))
        if tr:find("TR%(\"TransitionScene") then
            -- The base classes never hand over by themselves.
            tr, d = string.format("TR(\"TransitionFade\", %s, P[%d])", d, b), d
        end
        wait = wait + math.ceil(tonumber(d) * 60) + 6
        parts[#parts + 1] = string.format("EXPECT_RUNNING(%d, %d, FRAME() + %d, %s)", a, expected, wait, never and tostring(never)
            or "nil")
        parts[#parts + 1] = string.format("OWN(%d, function() REPLACE(%s) end) TRANS(%s)", a, tr, d)
        call(table.concat(parts, " "))
    end)
end)

-- ---- a flood of transitions ----

-- A game scene (the family's) whose update asks, on every frame, for a
-- scene by a new transition of one class: the same scene O each time (a
-- careless game), or a few new scenes one after another. The flood oracle
-- bounds the transitions alive and the heap, and checks that the scene
-- asked for last comes in on time, once, with what was shown on the way
-- cleaned up.
op(1, function()
    if not on("transition-flood") or not on("transitions") or not on("scenes") or not on("handlers") then
        return
    end
    if director:getRunningScene() == nil or transitionRunning() then
        return
    end
    local g = new({kind = "scene", given = true, private = true})
    local name
    repeat
        name = pickOf(TRANSITION_CLASSES)
    until name ~= "TransitionPageTurn" or chance(0.5)
    local d = num(0.05, 0.3)
    local extra = "nil"
    if name == "TransitionPageTurn" then
        extra = tostring(chance(0.5))
    elseif FLIPS[name] and chance(0.5) then
        extra = tostring(rnd(2) - 1)
    end
    local parts = {string.format("S(%d, cc.Scene:create()) %s", g, watched(g))}
    if chance(0.6) then
        local o = new({kind = "scene", given = true, private = true})
        parts[#parts + 1] = string.format("S(%d, cc.Scene:create()) RET(%d) %s FLOOD_START(%d, %d, \"%s\", %s, %d, nil, nil, %s)",
            o, o, watched(o), g, g, name, d, o, extra)
    else
        local count = 2 + rnd(5)
        local first = new({kind = "scene", given = true, private = true})
        for _ = 2, count do
            new({kind = "scene", given = true, private = true})
        end
        parts[#parts + 1] = string.format("FLOOD_START(%d, %d, \"%s\", %s, nil, %d, %d, %s)", g, g, name, d, count, first, extra)
    end
    parts[#parts + 1] = string.format("P[%d]:scheduleUpdateWithPriorityLua(function(dt) FLOOD(%d) end, 0) OWN(%d, function() REPLACE(P[%d]) end)",
        g, g, g, g)
    call(table.concat(parts, " "))
end)

-- ---- transitions as children ----

-- A transition made now goes from the running scene (or, while one plays,
-- from its in scene): added as a child of that scene, of a layer of it, or
-- of a node in the layer, it is refused.
local function transitionChild()
    local j = new({kind = "scene", given = true})
    local tr = transitionTo(string.format("S(%d, cc.Scene:create())", j))
    local depth = rnd(3) - 1
    local from = "TIN()"
    if not transitionRunning() then
        from = D .. ":getRunningScene()"
    end
    local chain = ""
    for _ = 1, depth do
        chain = chain .. " if p then local q = cc.Layer:create() p:addChild(q) p = q end"
    end
    return string.format("do local r = %s if r and not tolua.type(r):find(\"Transition\") then local p = r%s TCHILD(p, %s) end end",
        from, chain, tr)
end
op(1, function()
    if not on("transition-child") or not on("transitions") or director:getRunningScene() == nil or chance(0.5) then
        return
    end
    call(transitionChild())
end)
effect("transition-child", 1, function(ctx)
    if not on("transitions") then
        return
    end
    return transitionChild(), 1
end)

function SEQ_EACH_FRAME(frame)
    if frame == FRAMES - 10 then
        -- What the sequence retained, it releases (a game that leaks is no
        -- finding of the engine's); the follows that hold a parent through
        -- its own child stop (the children are still held), so nothing is
        -- left in a cycle; and what callbacks still hold goes (FINISH).
        for i = 1, nextIndex do
            if M[i] then
                M[i].retains = 0
            end
        end
        call("FINISH()")
    end
    if frame >= FRAMES - 10 then
        return
    end
    local planned = PLAN[frame]
    PLAN[frame] = nil
    for _, fn in ipairs(planned or {}) do
        if FAILED() or ENDING then
            return
        end
        fn()
    end
    local n = rnd(MAX_CALLS + 1) - 1
    for _ = 1, n do
        if FAILED() or ENDING then
            return
        end
        if chance(0.3) then
            make()
        else
            pickOf(ops)()
        end
    end
end
