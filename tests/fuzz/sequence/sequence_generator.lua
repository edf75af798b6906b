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
local transitionUntil = -1 -- the frame until which a transition may still run
local stackSize = 1 -- the director's scene stack: the host runs a first scene

local function on(family)
    return not EXCLUDE[family]
end

local function live(i)
    local o = P[i]
    return o ~= nil and type(o) == "userdata" and not tolua.isnull(o)
end

-- The live pool indices whose model passes the test.
local function all(test)
    local out = {}
    for i = 1, nextIndex do
        local m = M[i]
        if m and live(i) and test(m, i) then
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
    tile = true, letter = true, particle = true, widget = true, layout = true, list = true, scroll = true, scene = true}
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
    if FRAME() <= transitionUntil then
        return true
    end
    local running = director:getRunningScene()
    return running ~= nil and tolua.type(running):find("Transition") ~= nil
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

-- ---- makers: each returns a body and the model of P[i] ----

local makers = {}

makers.node = function(i)
    return string.format("S(%d, cc.Node:create())", i), {kind = "node"}
end
makers.sprite = function(i)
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
makers.scene = function(i)
    if not on("scenes") then
        return nil
    end
    if on("physics") and chance(0.2) then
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
        return string.format("S(%d, cc.CallFunc:create(function(sender) H(%d, sender) end)) C(%d, %d)", i, i, i, i),
            {kind = "action", reversible = true, calls = true, instant = true}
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

local MAKER_WEIGHTS = {node = 3, sprite = 3, label = 2, tmx = 1, ftmx = 1, particle = 1, widget = 3, scene = 1, action = 8}
local makerList = {}
for _, name in ipairs({"node", "sprite", "label", "tmx", "ftmx", "particle", "widget", "scene", "action"}) do
    for _ = 1, MAKER_WEIGHTS[name] do
        makerList[#makerList + 1] = name
    end
end

local placeNode, placeAction -- defined with the operations below

-- Makes an object and, most times, gives it a place in the same frame (a
-- parent, a node to run on, a retain), as games do: what nothing holds is
-- gone at the frame's end.
local function make()
    local name = pickOf(makerList)
    local body, model = makers[name](nextIndex + 1)
    if not body then
        return
    end
    local i = new(model)
    if not call(body) or not live(i) or not chance(0.75) then
        return
    end
    if model.kind == "action" then
        placeAction(i)
    elseif model.kind ~= "scene" and isNode(model) then
        placeNode(i)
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
        and m.kind ~= "list"
end

-- Adds a parentless node to a node that is not its descendant, or to the
-- running scene.
local function toRunningScene(c)
    local running = director:getRunningScene()
    if running == nil or tolua.type(running):find("Transition") then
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
        call(string.format("P[%d]:retain()", c))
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
    call(string.format(keep and "P[%d]:removeFromParent(false)" or "P[%d]:removeFromParent()", c))
end)

op(1, function()
    local p = pick(function(m)
        if not isNode(m) then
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
    end)
    if not p then
        return
    end
    local keep = on("keep-actions") and chance(0.5)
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
    local n = pick(function(m) return isNode(m) and mayRemove(M[a], m) end)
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
        call(string.format("P[%d]:retain()", a))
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
        "P[%d]:cleanup()"}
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
    local i = pick(function(m) return m.kind ~= "sched" end)
    if not i then
        return
    end
    local m = M[i]
    if m.retains > 0 and chance(0.5) then
        m.retains = m.retains - 1
        call(string.format("P[%d]:release()", i))
    else
        m.retains = m.retains + 1
        call(string.format("P[%d]:retain()", i))
    end
end)

op(1, function()
    if not on("gc") then
        return
    end
    call(chance(0.7) and 'collectgarbage("collect")' or 'collectgarbage("step", 50)')
end)

-- Scheduled functions and node updates.
op(2, function()
    if not on("schedule") then
        return
    end
    local r = rnd(4)
    if r == 1 then
        local n = pick(function(m) return isNode(m) end)
        if n then
            call(string.format('P[%d]:scheduleUpdateWithPriorityLua(function(dt) E(%d, "update") end, %d)', n, n, rnd(3) - 2))
        end
    elseif r == 2 then
        local n = pick(function(m) return isNode(m) end)
        if n then
            call(string.format("P[%d]:unscheduleUpdate()", n))
        end
    elseif r == 3 then
        local i = new({kind = "sched"})
        call(string.format('P[%d] = %s:getScheduler():scheduleScriptFunc(function(dt) E(%d, "tick") end, %s, false)', i, D, i,
            num(0, 0.1)))
    else
        local s = nil
        for j = 1, nextIndex do
            if M[j] and M[j].kind == "sched" and not M[j].off and P[j] then
                s = j
            end
        end
        if s then
            M[s].off = true
            call(string.format("%s:getScheduler():unscheduleScriptEntry(P[%d])", D, s))
        end
    end
end)

op(1, function()
    if not on("handlers") then
        return
    end
    local n = pick(function(m) return isNode(m) end)
    if not n then
        return
    end
    if chance(0.7) then
        call(string.format("P[%d]:registerScriptHandler(function(event) E(%d, event) end)", n, n))
    else
        call(string.format("P[%d]:unregisterScriptHandler()", n))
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
        local i = new({kind = "letter"})
        call(string.format("S(%d, P[%d]:getLetter(%d))", i, n, rnd(4) - 1))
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
    elseif r == 2 then
        call(string.format("P[%d]:addClickEventListener(function(sender) E(%d, \"click\") end)", w, w))
    elseif r == 3 then
        call(string.format("P[%d]:setEnabled(%s) P[%d]:setTouchEnabled(true)", w, tostring(chance(0.7)), w))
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
            call(string.format("P[%d]:setItemsMargin(%d) P[%d]:forceDoLayout()", w, rnd(10), w))
        else
            call(string.format("P[%d]:jumpToBottom()", w))
        end
    elseif m.kind == "scroll" then
        call(string.format("P[%d]:setInnerContainerSize({width = %d, height = %d}) P[%d]:jumpToPercentVertical(%d)", w,
            rnd(600), rnd(600), w, rnd(100)))
    elseif m.kind == "layout" then
        local forms = {"P[%d]:setLayoutType(%d)", "P[%d]:setClippingEnabled(true) P[%d]:setBackGroundColorType(%d)"}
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

-- Scenes: replace, push, pop, with and without transitions.
local TRANSITIONS = {
    "cc.TransitionFade:create(%s, P[%d])",
    "cc.TransitionCrossFade:create(%s, P[%d])",
    "cc.TransitionSlideInL:create(%s, P[%d])",
    "cc.TransitionMoveInR:create(%s, P[%d])",
    "cc.TransitionFlipX:create(%s, P[%d])",
    "cc.TransitionProgressRadialCCW:create(%s, P[%d])",
}
op(3, function()
    if not on("scenes") or director:getRunningScene() == nil then
        return
    end
    local during = transitionRunning()
    local r = rnd(6)
    if r <= 3 then
        if during and not on("transition-replace") then
            return
        end
        local s = pick(function(m) return m.kind == "scene" and not m.given end)
        if not s then
            return
        end
        M[s].given = true
        local target = string.format("P[%d]", s)
        if on("transitions") and chance(0.6) then
            local t = num(0.05, 0.4)
            target = string.format(pickOf(TRANSITIONS), t, s)
            transitionUntil = FRAME() + math.ceil(tonumber(t) * 60) + 3
        end
        if r == 3 then
            if during and not on("push-on-transition") then
                return
            end
            stackSize = stackSize + 1
            call(string.format("%s:pushScene(%s)", D, target))
        else
            call(string.format("%s:replaceScene(%s)", D, target))
        end
    elseif r == 4 then
        if during and not on("push-on-transition") then
            return
        end
        if stackSize > 1 then
            stackSize = stackSize - 1
            call(string.format("%s:popScene()", D))
        end
    elseif r == 5 then
        if during and not on("push-on-transition") then
            return
        end
        if stackSize > 1 then
            stackSize = 1
            call(string.format("%s:popToRootScene()", D))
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

function SEQ_EACH_FRAME(frame)
    if frame == FRAMES - 10 then
        -- What the sequence retained, it releases: a game that leaks is no
        -- finding of the engine's.
        for i = 1, nextIndex do
            local m = M[i]
            while m and m.retains > 0 and live(i) do
                m.retains = m.retains - 1
                call(string.format("P[%d]:release()", i))
            end
        end
    end
    if frame >= FRAMES - 10 then
        return
    end
    local n = rnd(MAX_CALLS + 1) - 1
    for _ = 1, n do
        if FAILED() then
            return
        end
        if chance(0.3) then
            make()
        else
            pickOf(ops)()
        end
    end
end
