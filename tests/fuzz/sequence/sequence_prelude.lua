-- The runtime of a call sequence, shared by the generator and by the logged
-- scripts that replay it. A logged script is plain Lua:
--
--   require "sequence_prelude"
--   at(0, function() S(1, cc.Node:create()) end)
--   at(3, function() P[1]:runAction(P[2]) R(1, 2) end)
--
-- Each at() queues one call for a frame; from the frame after the script
-- has run, a function scheduled on the director runs each frame's calls in
-- order, each in a protected call. The first call that raises an error, and
-- any error a script handler reports, is written to the result file (the
-- global SEQ_RESULT, else "sequence_result.txt" in the working folder) as
--   FAIL <frame> <message>
-- and no further call runs. At frame SEQ_LAST_FRAME the prelude writes the
-- file SEQ_REACHED: a run without it ended before its last frames. The
-- objects live in the pool P; S() puts one there and names it, so that
-- callbacks can say where they ran.
--
-- Call-function callbacks run H(k, sender): k is the pool index of the
-- cc.CallFunc whose function it is. C(a, ...) says which call-functions an
-- action holds (its own, those of the actions given, clones and reverses
-- included), T(a, n, b) that a targeted action runs b on node n, R(n, a)
-- that action a was run on node n. A callback of k that runs on a node where
-- no action holding k was run is a fault: another action's function, or a
-- freed one's.

collectgarbage("stop") -- collections happen where the sequence asks, so a replay collects as its run did

P = {}                 -- pool index -> object
local INDEX = {}       -- object -> pool index (objects the sequence named)
local HOLDS = {}       -- action index -> list of {k, node index or false}
local ALLOWED = {}     -- call-function index -> set of node indices
HITS = {}              -- "k@n" of every callback, in order
local QUEUE = {}       -- frame -> list of functions
local frame = -1
local failed = false
local resultPath = SEQ_RESULT or "sequence_result.txt"

local function fail(message)
    if failed then
        return
    end
    failed = true
    local f = io.open(resultPath, "a")
    if f then
        f:write(string.format("FAIL %d %s\n", frame, (tostring(message):gsub("\n", "\\n"))))
        f:close()
    end
    print("SEQUENCE FAIL at frame " .. frame .. ": " .. tostring(message))
end
SEQ_FAIL = fail

-- Errors that handlers raise are reported here by the engine.
function __G__TRACKBACK__(message)
    fail("handler: " .. tostring(message) .. "\n" .. debug.traceback("", 2))
end

-- An object met again (a layer asked for twice) keeps its first index.
function S(i, object)
    P[i] = object
    if object ~= nil and INDEX[object] == nil then
        INDEX[object] = i
    end
    return object
end

local function nodeIndex(n)
    return P[n] ~= nil and INDEX[P[n]] or n
end

function IDX(object)
    return object ~= nil and INDEX[object] or nil
end

function C(a, ...)
    local list = {}
    local parts = {...}
    for p = 1, select("#", ...) do
        local from = parts[p]
        if from == a then
            list[#list + 1] = {a, false}
        elseif HOLDS[from] then
            for _, h in ipairs(HOLDS[from]) do
                list[#list + 1] = h
            end
        end
    end
    HOLDS[a] = list
end

function T(a, n, b)
    n = nodeIndex(n)
    local list = {}
    for _, h in ipairs(HOLDS[b] or {}) do
        list[#list + 1] = {h[1], h[2] or n}
    end
    HOLDS[a] = list
end

function R(n, a)
    n = nodeIndex(n)
    for _, h in ipairs(HOLDS[a] or {}) do
        local set = ALLOWED[h[1]] or {}
        ALLOWED[h[1]] = set
        set[h[2] or n] = true
    end
end

function H(k, sender)
    local n = sender and INDEX[sender]
    -- A live sender answers; a freed one would have been nulled.
    if sender and not tolua.isnull(sender) then
        sender:getName()
    end
    HITS[#HITS + 1] = k .. "@" .. tostring(n)
    if n and not (ALLOWED[k] and ALLOWED[k][n]) then
        error(string.format("the function of call %d ran on node %d, where no action holding it was run", k, n))
    end
end

-- A handler of node events, scheduled updates and widget events: records
-- that it ran.
function E(i, what)
    HITS[#HITS + 1] = i .. ":" .. tostring(what)
    if what == "capture" then
        SWITCH_EVENT(what)
    end
end

-- The node event oracle. A node's script events come in this order:
--   enter, [enterTransitionFinish], [exitTransitionStart], exit, [cleanup]
-- and again from enter: enterTransitionFinish and exitTransitionStart at
-- most once each, and only between an enter and its exit (the finish
-- before the start); cleanup never while the node runs, at most once from
-- one removal with cleanup or one cleanup walk (each separate one sends its
-- own: a pooled node cleaned up before hears it again), and nothing after
-- it but a new enter or another cleanup. A node answers isRunning() true when its enter is sent
-- and false when its exit or cleanup is; its parent answers true only once
-- the parent's own enter was sent (a parent enters after its children).
-- Node event handlers call NE (not E); NH(i), after a handler is registered
-- on P[i], starts its record from whether the node runs now (a handler
-- registered on a running node hears its exit first); NH(i, false), after
-- unregistering, ends it. The cleanup a line or a callback asks for itself
-- (CLEAN) is the script's own: its events are not checked.
local LIFE = {}  -- pool index -> {phase = "out"|"in"|"exited"|"cleaned", finished, started, by}
local OWN_CLEANUP = nil -- node -> true while CLEAN runs on it or an ancestor
-- The removal with cleanup or cleanup walk a cleanup event comes from: each
-- Lua call that removes or cleans up (wrapped below) has an id of its own,
-- nested ones too; a cleanup outside them (the director's switch) counts as
-- one of its own.
local REMOVALS = {}     -- the ids of the removal calls under way, innermost last
local REMOVAL_NEXT = 0
local OWN_SEEN = {}     -- pool index -> the removal id of its last own cleanup
local function removalId()
    if #REMOVALS > 0 then
        return REMOVALS[#REMOVALS]
    end
    REMOVAL_NEXT = REMOVAL_NEXT + 1
    return REMOVAL_NEXT
end
-- The pool index a node's handler reports its events under: one node met
-- again under another index (a list's item asked for) has the record of its
-- last handler, which replaced the one before.
local WATCHED_AS = setmetatable({}, {__mode = "k"})
function WATCHER(o)
    local i = o ~= nil and WATCHED_AS[o]
    return i and LIFE[i] ~= nil and rawequal(P[i], o) and i or nil
end
function NH(i, watch)
    local o = P[i]
    if watch == false or not OK(o) then
        LIFE[i] = nil
        if o ~= nil and WATCHED_AS[o] == i then
            WATCHED_AS[o] = nil
        end
        return
    end
    WATCHED_AS[o] = i
    -- Registered on a running node: whether its transition finished is not
    -- known (nil), so one finish is let through.
    LIFE[i] = o:isRunning() and {phase = "in", finished = nil, started = false} or {phase = "out"}
end
-- What each watched node heard (NE), whatever its record says: its
-- cleanups and enters, and the frame of its last enterTransitionFinish.
HEARD = {}
ENTERS = {}
FINISHED_AT = {}
local function oracleFail(i, what)
    local kind = OK(P[i]) and tolua.type(P[i]) or "freed node"
    SEQ_FAIL(string.format("node event oracle: node %d got %s (%s)", i, what, kind))
end
function NE(i, event)
    E(i, event)
    SWITCH_EVENT(event)
    if event == "cleanup" then
        HEARD[i] = (HEARD[i] or 0) + 1
    elseif event == "enter" then
        ENTERS[i] = (ENTERS[i] or 0) + 1
    elseif event == "enterTransitionFinish" then
        FINISHED_AT[i] = frame
    end
    local life = LIFE[i]
    if life == nil then
        return
    end
    local o = P[i]
    local live = OK(o)
    if event == "enter" then
        if life.phase == "in" then
            oracleFail(i, "a second enter without an exit between")
        elseif live and not o:isRunning() then
            oracleFail(i, "an enter while it does not run")
        else
            local p = live and o:getParent()
            local pi = p and INDEX[p]
            local pl = pi and LIFE[pi]
            if pl and pl.phase ~= "in" and rawequal(P[pi], p) and p:isRunning() then
                oracleFail(i, string.format("an enter while its parent %d answers isRunning() before its own enter", pi))
            end
        end
        LIFE[i] = {phase = "in", finished = false, started = false}
    elseif event == "enterTransitionFinish" then
        if life.phase ~= "in" then
            oracleFail(i, "an enter transition finish outside an enter (after " ..
                (life.phase == "cleaned" and "its cleanup" or life.phase == "exited" and "its exit" or "no enter") .. ")")
        elseif life.finished then
            oracleFail(i, "a second enter transition finish")
        elseif life.started then
            oracleFail(i, "an enter transition finish after its exit transition start")
        end
        life.finished = true
    elseif event == "exitTransitionStart" then
        if life.phase ~= "in" then
            oracleFail(i, "an exit transition start outside an enter")
        elseif life.started then
            oracleFail(i, "a second exit transition start")
        end
        life.started = true
    elseif event == "exit" then
        if life.phase ~= "in" then
            oracleFail(i, "an exit without an enter before it")
        elseif live and o:isRunning() then
            oracleFail(i, "an exit while it still runs")
        end
        LIFE[i] = {phase = "exited"}
    elseif event == "cleanup" then
        local by = removalId()
        if OWN_CLEANUP and live and OWN_CLEANUP[o] then
            if OWN_SEEN[i] == by then
                oracleFail(i, "a second cleanup from one cleanup walk")
            end
            OWN_SEEN[i] = by
            return
        end
        if life.phase == "in" then
            oracleFail(i, "a cleanup while it runs (before its exit)")
        elseif life.phase == "cleaned" and life.by == by then
            oracleFail(i, "a second cleanup from one removal")
        elseif live and o:isRunning() then
            oracleFail(i, "a cleanup while it answers isRunning()")
        end
        LIFE[i] = {phase = "cleaned", by = by}
    end
end
-- A cleanup the sequence asks for (a line's or a callback's): legal on a
-- running node, and its events (the node's and its descendants') are the
-- script's own.
function CLEAN(o)
    if not OK(o) then
        return
    end
    local saved = OWN_CLEANUP
    local own = {}
    if saved then
        for n in pairs(saved) do
            own[n] = true
        end
    end
    local function walk(n)
        own[n] = true
        for _, c in ipairs(n:getChildren()) do
            walk(c)
        end
    end
    walk(o)
    OWN_CLEANUP = own
    local ok, message = pcall(o.cleanup, o)
    OWN_CLEANUP = saved
    if not ok then
        error(message, 0)
    end
end

-- The id the first removal call made after `before` (REMOVAL_NEXT then) had.
local function removalAfter(before)
    return REMOVAL_NEXT > before and before + 1 or nil
end

-- ---- callbacks that make calls ----
--
-- A callback's calls are Lua text made by the generator and logged inside
-- the line that installs the callback, so a replay makes the same calls:
--   P[4]:scheduleUpdateWithPriorityLua(function(dt) E(4, "update")
--       K(9, 2, function() if MV(P[4]) then P[4]:removeFromParent() end end) end, 0)
-- K(k, n, fn) runs fn the n-th time callback k fires, and only then. The
-- calls are legal whenever they run: each is guarded by what holds at that
-- moment (OK: the object lives; MV: it may leave its parent by a node call;
-- TRANSITIONING: a scene change is under way), and what a callback releases
-- is a retain the installing line took for it (HOLD, DROP).

local traceback -- defined below

-- SEQ_ON_CALLBACK(k), when set (the generator), hears each body that runs.
local FIRED = {}
BODIES = 0 -- the bodies that ran so far
function K(k, n, fn)
    local count = (FIRED[k] or 0) + 1
    FIRED[k] = count
    if count ~= n or failed then
        return
    end
    BODIES = BODIES + 1
    if SEQ_ON_CALLBACK then
        SEQ_ON_CALLBACK(k)
    end
    local ok, message = xpcall(fn, traceback)
    if not ok then
        fail("callback " .. k .. ": " .. tostring(message))
    end
end

function OK(o)
    return o ~= nil and not tolua.isnull(o)
end

function L(i)
    return OK(P[i])
end

local LETTERS = {} -- label letters the sequence named
function SL(i, letter)
    if letter ~= nil then
        LETTERS[letter] = true
    end
    return S(i, letter)
end

local function isScene(o)
    local t = tolua.type(o)
    return t:find("Scene") ~= nil or t:find("Transition") ~= nil
end

local function isListItem(o)
    local p = o:getParent()
    if p == nil then
        return false
    end
    if tolua.type(p) == "ccui.ListView" then
        return true
    end
    local pp = p:getParent()
    return pp ~= nil and tolua.type(pp) == "ccui.ListView"
end

-- Whether a live node may leave its parent through a node call: not a scene
-- or a label's letter, and (MV) not a list view's item (those leave through
-- the list's own calls; MVI allows them).
function MVI(o)
    return OK(o) and not LETTERS[o] and not isScene(o)
end
function MV(o)
    return MVI(o) and not isListItem(o)
end

-- The parent of o when it is an object of the sequence that may leave its
-- own parent (UP; UPI allows list items).
function UPI(o)
    local p = OK(o) and o:getParent()
    if p and INDEX[p] and MVI(p) then
        return p
    end
    return nil
end
function UP(o)
    local p = UPI(o)
    if p and not isListItem(p) then
        return p
    end
    return nil
end

-- Retains held for callbacks: token -> object. HOLD takes a retain of P[i]
-- in the line that installs the callback; the callback's DROP releases it;
-- DROP_ALL, at the end of the sequence, releases what no callback did and
-- stops further holds (a callback that runs later holds nothing).
local HELD = {}
local holding = true
function HOLD(t, i)
    if not holding then
        return
    end
    local o = P[i]
    o:retain()
    HELD[t] = o
end
-- A found object (a label's letter when `letter`, a child) joins the pool
-- as P[i], held by t.
function KEEP(t, i, o, letter)
    if not holding or not OK(o) then
        return
    end
    if letter then
        LETTERS[o] = true
    end
    S(i, o)
    o:retain()
    HELD[t] = o
end
function HELDOBJ(t)
    return HELD[t]
end
function DROP(t)
    local o = HELD[t]
    if o ~= nil then
        HELD[t] = nil
        o:release()
    end
end
function DROP_ALL()
    holding = false
    local tokens = {}
    for t in pairs(HELD) do
        tokens[#tokens + 1] = t
    end
    table.sort(tokens)
    for _, t in ipairs(tokens) do
        DROP(t)
    end
end

-- A release with no retain of ours (a script bug the sequence makes on
-- purpose) of an object that has just died: a node taken out of its parent
-- when nothing else kept it. The engine must refuse the release with a Lua
-- error that says the object is invalid or destroyed, and must not crash. An
-- object that something else still holds is left alone: releasing a
-- reference the script never took is a bug no engine can tell from a
-- balanced release. So is an object a callback's hold keeps.
function XREL(o)
    if not OK(o) then
        return
    end
    for _, h in pairs(HELD) do
        if rawequal(h, o) then
            return
        end
    end
    if o.removeFromParent and o:getParent() then
        o:removeFromParent()
    end
    if OK(o) then
        return
    end
    local ok, message = pcall(o.release, o)
    message = tostring(message)
    if not ok and not message:find("invalid") and not message:find("destroy") then
        error("an extra release failed with an unexpected error: " .. message, 0)
    end
end

-- Moves a live node o to the live node p in one call (a node with a body
-- going into another scene), as a game moves a node: held while it moves.
-- Nothing happens when o may not leave its parent or is p or an ancestor of p;
-- o is not added when the exit handlers of its leaving freed p, or gave o
-- another parent, or made o an ancestor of p.
local function canTake(p, o)
    if not OK(p) or not OK(o) or o:getParent() ~= nil then
        return false
    end
    local n = p
    while n do
        if rawequal(n, o) then
            return false
        end
        n = n:getParent()
    end
    return true
end
function MOVE(o, p)
    if not MVI(o) or not OK(p) then
        return
    end
    local n = p
    while n do
        if rawequal(n, o) then
            return
        end
        n = n:getParent()
    end
    o:retain()
    o:removeFromParent(false)
    if canTake(p, o) then
        p:addChild(o)
    end
    o:release()
end

-- ---- the cleanup oracle ----
--
-- A removal with cleanup (RM: removeFromParent, RMC: removeChild(c, true),
-- RMA: removeAllChildren, MOVEC: a move through such a removal) and a
-- cleanup walk (CLEAN) stop what the node and its subtree run, whatever
-- state the node is in: right after the call, none of the actions, updates
-- and timers they had before it may run. Actions given with TA carry a
-- tag of their own (getActionByTag must not find it any more); an update
-- given with SU and a timer given with TA(.., "timer") report each time
-- they run (SR), and one that runs after such a cleanup fails the run. When
-- no callback body ran during the call, getNumberOfRunningActions() of a
-- plain node must be 0 too (a body may legally start new actions then).
-- Only what is still in the removed subtree when the call returns is
-- checked (a handler may have taken a node elsewhere), and only when the
-- caller says the call is not nested in a walk (`now`: a line, a timer or
-- an update), where a cleanup may wait for an exit to end.
--
-- The same removals check the parent they leave: a node taken out is not
-- among that parent's children any more (a setParent to the parent it
-- already has is no move), and a node that has a parent is among its
-- children and runs when that parent runs.
local TAGS = {}       -- node -> set of tags of the actions TA gave it
local SENT = {}       -- node -> the id of the update SU gave it
local DEAD = {}       -- tag or update id -> the frame of the cleanup that stopped it
local SENT_OF = {}    -- tag or update id -> the pool index of its node, for messages
local SENT_KIND = {}  -- tag or update id -> "update" or "timer"
local RM_DEPTH = 0
local COUNTED = {["cc.Node"] = true, ["cc.Sprite"] = true, ["cc.Layer"] = true, ["cc.LayerColor"] = true,
    ["cc.DrawNode"] = true}

local function named(o)
    local i = OK(o) and INDEX[o]
    return i and ("node " .. i) or (OK(o) and ("a " .. tolua.type(o)) or "a freed node")
end
local function cleanupFail(message)
    SEQ_FAIL("cleanup oracle: " .. message)
end

function TA(o, tag, kind, d)
    local a
    if kind == "timer" then
        a = cc.RepeatForever:create(cc.Sequence:create(cc.DelayTime:create(d),
            cc.CallFunc:create(function() SR(tag) end)))
    elseif kind == "spin" then
        a = cc.RepeatForever:create(cc.RotateBy:create(d, 90))
    else
        a = cc.MoveBy:create(d, {x = 20, y = 10})
    end
    a:setTag(tag)
    o:runAction(a)
    local t = TAGS[o] or {}
    TAGS[o] = t
    t[tag] = true
    SENT_OF[tag] = INDEX[o]
    if kind == "timer" then
        SENT_KIND[tag] = "timer"
    end
end
function SU(o, id)
    o:scheduleUpdateWithPriorityLua(function(dt) SR(id) end, 0)
    SENT[o] = id
    SENT_OF[id] = INDEX[o]
    SENT_KIND[id] = "update"
end
function SR(id)
    if DEAD[id] then
        cleanupFail(string.format("the %s %d of node %s ran after the cleanup at frame %d stopped it",
            SENT_KIND[id] or "action", id, tostring(SENT_OF[id]), DEAD[id]))
        return
    end
    local i = SENT_OF[id]
    if i then
        AMBIENT(P[i], SENT_KIND[id] or "action")
    end
end

local function subtree(o, root, snap)
    local e = {node = o, root = root, tags = {}, sent = SENT[o], count = o:getNumberOfRunningActions(),
        running = o:isRunning(), watched = WATCHER(o)}
    for t in pairs(TAGS[o] or {}) do
        if o:getActionByTag(t) then
            e.tags[#e.tags + 1] = t
        end
    end
    snap[#snap + 1] = e
    for _, c in ipairs(o:getChildren()) do
        subtree(c, root, snap)
    end
    return snap
end
local function under(n, root)
    while n do
        if rawequal(n, root) then
            return true
        end
        n = n:getParent()
    end
    return false
end
local function contains(list, o)
    for _, x in ipairs(list) do
        if rawequal(x, o) then
            return true
        end
    end
    return false
end

-- What ran before the call must not run now, for each node of the snapshot
-- that `keep(e)` says was cleaned up.
local function checkStopped(snap, bodies, what, keep)
    for _, e in ipairs(snap) do
        local n = e.node
        if OK(n) and OK(e.root) and keep(e) then
            for _, t in ipairs(e.tags) do
                if n:getActionByTag(t) then
                    cleanupFail(string.format("%s still has the action tagged %d after %s", named(n), t, what))
                    return
                end
                DEAD[t] = frame
            end
            if e.sent then
                DEAD[e.sent] = frame
            end
            if e.count > 0 and BODIES == bodies and COUNTED[tolua.type(n)] and n:getNumberOfRunningActions() > 0 then
                cleanupFail(string.format("%s still has %d of its %d actions after %s", named(n),
                    n:getNumberOfRunningActions(), e.count, what))
                return
            end
        end
    end
end

-- Each node of the snapshot that `keep(e)` says was cleaned up, and whose
-- events the sequence hears, heard "cleanup" from that call (`got`), when
-- no callback body ran during it.
local function checkHeard(snap, bodies, what, keep, got)
    if BODIES ~= bodies then
        return
    end
    for _, e in ipairs(snap) do
        local n = e.node
        if e.watched and OK(n) and OK(e.root) and keep(e) and LIFE[e.watched] and not got(e.watched) then
            cleanupFail(string.format("%s heard no cleanup from %s", named(n), what))
            return
        end
    end
end

-- After a removal of c from p that returned: c is where the removal (or a
-- handler that really moved it) put it.
local function checkPlace(c, p, what)
    if not OK(c) or not OK(p) then
        return
    end
    local q = c:getParent()
    if q == nil then
        if contains(p:getChildren(), c) then
            cleanupFail(string.format("%s is still among the children of %s after %s, with no parent", named(c), named(p), what))
        end
    elseif not contains(q:getChildren(), c) then
        cleanupFail(string.format("%s has %s as its parent after %s, which does not list it", named(c), named(q), what))
    elseif q:isRunning() and not c:isRunning() then
        cleanupFail(string.format("%s does not run after %s, though it is among the children of %s, which runs",
            named(c), what, named(q)))
    end
end

-- Nodes that a handler, during a walk, put under a node the walk has still
-- to reach (AHEAD: a cleanup handler that puts a pooled node under a child
-- of the node being cleaned up): when the outermost checked call returns,
-- each of them that is still under the node it removed or cleaned up, and
-- does not run, heard one more cleanup than when it was put there and runs
-- none of the tagged actions it had then.
local AHEAD_LIST = {}
local AHEAD_ROOTS = {} -- what the outermost checked call removes or cleans up
function AHEAD(o)
    if RM_DEPTH == 0 or not OK(o) or o:isRunning() then
        return
    end
    local root = nil
    for _, r in ipairs(AHEAD_ROOTS) do
        if OK(r) and under(o, r) then
            root = r
        end
    end
    if root == nil then
        return
    end
    -- The root (and the node's parent) may die with the walk's removal,
    -- the node being kept: it is then found with no parent.
    local e = {node = o, root = root, parent = o:getParent(), tags = {}, watched = WATCHER(o)}
    e.heard = e.watched and (HEARD[e.watched] or 0)
    for t in pairs(TAGS[o] or {}) do
        if o:getActionByTag(t) then
            e.tags[#e.tags + 1] = t
        end
    end
    AHEAD_LIST[#AHEAD_LIST + 1] = e
end
local function checkAhead(detached, what)
    local list = AHEAD_LIST
    AHEAD_LIST = {}
    AHEAD_ROOTS = {}
    for _, e in ipairs(list) do
        local n = e.node
        local r = e.root
        local reached = false
        if failed then
            return
        end
        if not OK(n) or n:isRunning() then
            reached = false
        elseif OK(r) then
            reached = under(n, r) and not (detached and r:getParent() ~= nil)
        else
            local q = n:getParent()
            reached = q == nil or rawequal(q, e.parent)
        end
        if reached then
            for _, t in ipairs(e.tags) do
                if n:getActionByTag(t) then
                    cleanupFail(string.format("%s still has the action tagged %d after %s, whose walk it was put in the way of",
                        named(n), t, what))
                    return
                end
                DEAD[t] = frame
            end
            if e.watched and LIFE[e.watched] and (HEARD[e.watched] or 0) == e.heard then
                cleanupFail(string.format("%s heard no cleanup from %s, whose walk it was put in the way of", named(n), what))
                return
            end
        end
    end
end

-- Runs `call` (a removal with cleanup of `roots` from `parent`) and checks
-- it when `now` (`nested`: also inside another walk, where the caller knows
-- the node is in no walk of its own).
local function removal(roots, parent, now, what, call, keep, nested)
    local checking = now and (RM_DEPTH == 0 or nested) and not failed
    local outer = checking and RM_DEPTH == 0 and not keep
    if outer then
        AHEAD_LIST = {}
        AHEAD_ROOTS = roots
    end
    local snap = {}
    if checking and not keep then
        for _, r in ipairs(roots) do
            subtree(r, r, snap)
        end
    end
    local bodies = BODIES
    local before = REMOVAL_NEXT
    RM_DEPTH = RM_DEPTH + 1
    local ok, message = pcall(call)
    RM_DEPTH = RM_DEPTH - 1
    if not ok then
        error(message, 0)
    end
    if not checking then
        return
    end
    if not keep then
        local function cleaned(e)
            return e.root:getParent() == nil and under(e.node, e.root)
        end
        checkStopped(snap, bodies, what, cleaned)
        local id = removalAfter(before)
        checkHeard(snap, bodies, what, cleaned, function(i)
            return LIFE[i].phase == "cleaned" and LIFE[i].by == id
        end)
    end
    for _, r in ipairs(roots) do
        checkPlace(r, parent, what)
    end
    if outer then
        checkAhead(true, what)
    end
end

-- removeFromParent() of o (a node that may leave its parent; `items`: list
-- items too).
function RM(o, now, items)
    if not (items and MVI(o) or MV(o)) or o:getParent() == nil then
        return
    end
    local p = o:getParent()
    removal({o}, p, now, "its removal with cleanup", function() o:removeFromParent() end)
end
-- removeFromParent(false) of o: only where it goes is checked.
function RMK(o, now, items)
    if not (items and MVI(o) or MV(o)) or o:getParent() == nil then
        return
    end
    local p = o:getParent()
    removal({o}, p, now, "its removal without cleanup", function() o:removeFromParent(false) end, true)
end
-- removeFromParent() of o from inside a handler of a walk that o is not in
-- (a pooled node kept elsewhere, removed by another node's cleanup
-- handler): a walk of its own, checked at once.
function RMN(o)
    if not MV(o) or o:getParent() == nil then
        return
    end
    local p = o:getParent()
    removal({o}, p, true, "a removal with cleanup made by another node's handler", function() o:removeFromParent() end,
        nil, true)
end
-- p:removeChild(c, true)
function RMC(p, c, now)
    if not OK(p) or not MV(c) or not rawequal(c:getParent(), p) then
        return
    end
    removal({c}, p, now, "removeChild with cleanup", function() p:removeChild(c, true) end)
end
-- p:removeAllChildren()
function RMA(p, now)
    if not OK(p) then
        return
    end
    removal(p:getChildren(), p, now, "removeAllChildren", function() p:removeAllChildren() end)
end
-- A move through a removal with cleanup, as a game that keeps a node
-- while it moves it: retain, removeFromParent(), addChild, release.
function MOVEC(o, p, now)
    if not MV(o) or not OK(p) or o:getParent() == nil or under(p, o) then
        return
    end
    o:retain()
    local ok, message = pcall(RM, o, now)
    if ok and canTake(p, o) then
        ok, message = pcall(p.addChild, p, o)
    end
    o:release()
    if not ok then
        error(message, 0)
    end
end

-- A cleanup walk asked for by the sequence (see CLEAN above): the node's
-- own actions and updates stop whatever happens; its subtree's too unless
-- its cleanup handler moved it (the children of a node put back into a
-- running scene are not cleaned up).
local ownClean = CLEAN
function CLEAN(o, now)
    if not OK(o) then
        return
    end
    local checking = now and RM_DEPTH == 0 and not failed
    if checking then
        AHEAD_LIST = {}
        AHEAD_ROOTS = {o}
    end
    local snap = checking and subtree(o, o, {}) or {}
    local parent = o:getParent()
    local bodies = BODIES
    local before = REMOVAL_NEXT
    RM_DEPTH = RM_DEPTH + 1
    local ok, message = pcall(ownClean, o)
    RM_DEPTH = RM_DEPTH - 1
    if not ok then
        error(message, 0)
    end
    if checking then
        local stayed = OK(o) and rawequal(o:getParent(), parent)
        local function reached(e)
            return rawequal(e.node, o) or (stayed and under(e.node, o))
        end
        checkStopped(snap, bodies, "a cleanup", reached)
        local id = removalAfter(before)
        -- A node that runs hears no cleanup: a direct cleanup only stops
        -- what it runs.
        checkHeard(snap, bodies, "a cleanup", function(e)
            return reached(e) and not e.running
        end, function(i)
            return OWN_SEEN[i] == id
        end)
        if not failed then
            checkAhead(false, "a cleanup")
        end
    end
end

-- setParent with the parent the node already has: no move.
function SAMEP(o)
    local p = OK(o) and o:getParent()
    if p then
        o:setParent(p)
    end
end

-- Every live node of the pool that runs: its children run too.
local function checkRunningChildren()
    for i, o in pairs(P) do
        if type(o) == "userdata" and not tolua.isnull(o) and o.getChildren and o.isRunning and o:isRunning() then
            for _, c in ipairs(o:getChildren()) do
                if not c:isRunning() then
                    cleanupFail(string.format("%s does not run, though it is among the children of node %d, which runs",
                        named(c), i))
                    return
                end
            end
        end
    end
end

-- The director's scene stack as the sequence's calls changed it, and the
-- frame until which a transition it started may still run: the lines that
-- push, pop or start a transition say so.
STACK = 1
TRANS_UNTIL = -1
function TRANSITIONING()
    if frame <= TRANS_UNTIL then
        return true
    end
    local running = cc.Director:getInstance():getRunningScene()
    return running ~= nil and tolua.type(running):find("Transition") ~= nil
end

-- What the sequence retained with RET and released with REL (pool index ->
-- count), and the children whose follow holds their own parent (FOL): at
-- its end the sequence gives all of it back (FINISH), so that what is left
-- at exit is the engine's.
local RETAINED = {}
local FOLLOWS = {}
local finished = false
function RET(i)
    local o = P[i]
    if finished or o == nil then
        return
    end
    o:retain()
    RETAINED[i] = (RETAINED[i] or 0) + 1
end
function REL(i)
    RETAINED[i] = (RETAINED[i] or 0) - 1
    P[i]:release()
end
function FOL(c)
    FOLLOWS[#FOLLOWS + 1] = c
end
function FINISH()
    if finished then
        return
    end
    finished = true
    local list = {}
    for i in pairs(RETAINED) do
        list[#list + 1] = i
    end
    table.sort(list)
    for _, i in ipairs(list) do
        while RETAINED[i] > 0 and OK(P[i]) do
            RETAINED[i] = RETAINED[i] - 1
            P[i]:release()
        end
    end
    for _, c in ipairs(FOLLOWS) do
        if L(c) then
            P[c]:stopAllActions()
        end
    end
    DROP_ALL()
end

-- An end the sequence asks for (a pop of its last scene, the director's
-- end) from a line or a handler: it gives back what it holds first, notes
-- that the run reached its end (the end is no lost request), and makes no
-- further calls. ENDING is the frame it was asked in; the director must be
-- gone two frames later.
ENDING = nil
function ASK_END()
    if ENDING then
        return
    end
    FINISH()
    ENDING = frame
    if SEQ_REACHED then
        local f = io.open(SEQ_REACHED, "w")
        if f then
            f:write("asked ", frame, "\n")
            f:close()
        end
    end
end
function END()
    ASK_END()
    cc.Director:getInstance():endToLua()
end
-- A pop that may empty the stack (the director then ends).
function POP()
    if STACK < 1 then
        return
    end
    if STACK == 1 then
        ASK_END()
    end
    STACK = STACK - 1
    cc.Director:getInstance():popScene()
end
function POPROOT()
    if STACK > 1 then
        STACK = 1
        cc.Director:getInstance():popToRootScene()
    end
end
function PUSH(scene)
    STACK = STACK + 1
    cc.Director:getInstance():pushScene(scene)
end
-- A transition of d seconds to be run: the frames it may take.
function TRANS(d)
    TRANS_UNTIL = math.max(TRANS_UNTIL, frame + math.ceil(d * 60) + 3)
end

function REPLACE(scene)
    cc.Director:getInstance():replaceScene(scene)
end

-- ---- the scene switch oracle ----
--
-- Every scene request a script makes goes through the director's methods,
-- which the prelude wraps: the sequence's own model of the stack follows
-- them (push X: X on top; replace X: X in place of the top; pop: the top
-- off; pop to a level; the end), in the order they were made. A request
-- made by a handler of the outgoing scene while the frame switches scenes
-- (its exitTransitionStart, exit and cleanup) takes effect in that switch;
-- one made by the incoming scene's handlers (enter, enterTransitionFinish)
-- at the next frame. So after the frame's switch (heard at
-- "director_after_visit") the running scene is the model's top as it stood
-- when the first incoming handler made a request, or as it stands. A plain
-- scene taken off the model's stack before it ever ran is never entered.
-- Transitions make the outcome fuzzy (they hand over by requests of their
-- own, and the event dispatcher is off while they run): frames with a
-- transition running or asked for are not checked, and the model follows
-- the director there. The switch phases come from the director's events:
-- "director_after_update" (the scheduler's pass is over; the switch comes
-- next) and "director_after_visit" (the switch is over).
--
-- The transition oracle: a transition made with TR that becomes the running
-- scene stops being it within its duration and one more second of frames,
-- unless a script stopped or paused the actions of its scenes (which may
-- hold its finish) or the director was paused.
local director = cc.Director:getInstance()
local TRINFO = {}      -- transition -> {d, inScene, outScene, still}
local KILLED = {}      -- scene -> true once a script stopped, paused or cleaned it up
local MODEL = nil      -- entries {scene, trans, inScene, ran}, bottom first
local MODEL_OFF = false
local ABANDONED = {}   -- plain scene -> the frame it left the stack without running
local SW = {phase = "after", update = false, entered = false, frozen = nil, fuzzy = false, requested = false}
local RUNNING, RUNNING_SINCE = nil, 0
local REQUEST_DEPTH = 0 -- requests made by handlers that a request runs
-- Every request a script makes, and those each owner made itself (OWN):
-- a family that expects an outcome stands down when a request it did not
-- make came meanwhile (OTHERS), or when a script stopped or paused what a
-- scene runs (KILLS).
REQUESTS = 0
KILLS = 0
local REQ_BY = {}
local RECENT = {} -- the last requests: {frame, owner}
local OWNER = nil
function OWN(o, fn)
    local saved = OWNER
    OWNER = o
    local ok, message = pcall(fn)
    OWNER = saved
    if not ok then
        error(message, 0)
    end
end
function OTHERS(o)
    return REQUESTS - (REQ_BY[o] or 0)
end
-- Whether a request that owner o did not make came in this frame or the
-- one before (it may still be on its way to the director's switch).
function OTHER_RECENT(o)
    for _, r in ipairs(RECENT) do
        if r[1] >= frame - 1 and r[2] ~= o then
            return true
        end
    end
    return false
end

local function isTransition(s)
    return s ~= nil and tolua.type(s):find("Transition") ~= nil
end
local function sceneName(s)
    if s == nil then
        return "no scene"
    end
    local i = OK(s) and INDEX[s]
    return (i and ("scene " .. i) or "an unnamed scene") .. " (" .. (OK(s) and tolua.type(s) or "freed") .. ")"
end
local function switchFail(message)
    SEQ_FAIL("scene switch oracle: " .. message)
end

-- TR("TransitionFade", d, scene[, extra]): a transition of that class,
-- noted for the transition oracle. The base classes (TransitionScene,
-- TransitionSceneOriented) run no action and never hand over by
-- themselves.
function TR(name, d, scene, extra)
    local t
    if extra ~= nil then
        t = cc[name]:create(d, scene, extra)
    else
        t = cc[name]:create(d, scene)
    end
    TRINFO[t] = {d = d, inScene = scene, outScene = director:getRunningScene(), name = name,
        still = name == "TransitionScene" or name == "TransitionSceneOriented"}
    return t
end

-- Every transition's in scene, however the sequence made it: the model
-- follows a transition's hand-over to it.
local TRANS_IN = setmetatable({}, {__mode = "k"})
local TRANS_OUT = setmetatable({}, {__mode = "k"}) -- the running scene when it was made
-- Made while a transition plays or hands over, a transition starts from
-- that one's in scene.
local TRANS_FROM = setmetatable({}, {__mode = "k"})
for name, class in pairs(cc) do
    if type(name) == "string" and name:find("^Transition") and type(class) == "table" and class.create then
        local create = class.create
        class.create = function(self, d, scene, ...)
            local running = director:getRunningScene()
            local t = create(self, d, scene, ...)
            if t ~= nil and scene ~= nil then
                TRANS_IN[t] = scene
                TRANS_OUT[t] = running
                if running ~= nil and isTransition(running) then
                    TRANS_FROM[t] = TRANS_IN[running]
                end
            end
            return t
        end
    end
end

-- The running-tree oracle: only the running scene's tree runs, and while a
-- transition is the running scene, the two scenes it holds (and theirs, for
-- a transition that holds one). After every frame no other node answers
-- isRunning(), and at any moment no update, timer of actions or listener of
-- a node outside them runs.
local function allowedScenes()
    -- A transition that came over a running one shows it and what it shows,
    -- down a chain of any length (the set stops at a scene seen before).
    local set = {}
    local function add(s)
        if s == nil or set[s] or not OK(s) then
            return
        end
        set[s] = true
        if isTransition(s) then
            add(TRANS_IN[s])
            add(TRANS_OUT[s])
            add(TRANS_FROM[s])
        end
    end
    add(director:getRunningScene())
    return set
end
local function rootOf(o)
    local n = o
    for _ = 1, 10000 do
        local p = n:getParent()
        if p == nil then
            return n
        end
        n = p
    end
    return n
end
-- Whether o or one of its ancestors is an allowed scene (a running scene
-- that a script added into another node still runs there).
local function inAllowed(o, allowed)
    local n = o
    for _ = 1, 10000 do
        if n == nil then
            return false
        end
        if allowed[n] then
            return true
        end
        n = n:getParent()
    end
    return false
end
local function placeName(o)
    return isScene(o) and sceneName(o) or named(o)
end
local function treeFail(o, root, what)
    local where = rawequal(o, root) and "" or (" in " .. placeName(root))
    switchFail(string.format("%s %s%s while the running scene is %s", placeName(o), what, where,
        sceneName(director:getRunningScene())))
end
-- Nodes a script resumed itself: what they run off the scene is theirs.
local RESUMED = setmetatable({}, {__mode = "k"})
do
    local resume = cc.Node.resume
    cc.Node.resume = function(self, ...)
        if OK(self) then
            RESUMED[self] = true
        end
        return resume(self, ...)
    end
end
-- Node o's `what` runs now: o must be in the running tree.
function AMBIENT(o, what)
    if failed or ENDING or not OK(o) or not o.getParent or director:getRunningScene() == nil or RESUMED[o] then
        return
    end
    if not inAllowed(o, allowedScenes()) then
        treeFail(o, rootOf(o), "ran its " .. what)
    end
end
local function checkRunningTree()
    if director:getRunningScene() == nil then
        return
    end
    local allowed = nil
    for _, o in pairs(P) do
        if type(o) == "userdata" and not tolua.isnull(o) and o.isRunning and o.getParent and o:isRunning() then
            allowed = allowed or allowedScenes()
            if not inAllowed(o, allowed) then
                treeFail(o, rootOf(o), "runs")
                return
            end
        end
    end
end

local function entryOf(s)
    local info = TRINFO[s]
    return {scene = s, trans = isTransition(s), inScene = info and info.inScene or TRANS_IN[s], ran = false}
end
local function modelStart()
    if MODEL == nil then
        MODEL = {}
        local r = director:getRunningScene()
        if r then
            MODEL[1] = {scene = r, trans = isTransition(r), ran = true}
        end
    end
end
local function leave(e)
    -- A request for the next frame's switch (made by the incoming scene's
    -- handlers, the in scene's at a hand-over among them) leaves the scene
    -- this switch enters to run first. While a transition is the running
    -- scene the switch is not heard (it holds the dispatcher off), so when
    -- a request comes is not this model's to say.
    if SW.frozen ~= nil or isTransition(director:getRunningScene()) then
        return
    end
    if e and not e.trans and not e.ran and not rawequal(e.scene, director:getRunningScene()) then
        ABANDONED[e.scene] = frame
    end
end
-- The running scene ran; a transition that ran and left the running place
-- was handed over to its in scene (in its place on the stack).
local function markRan()
    if MODEL == nil then
        return
    end
    local running = director:getRunningScene()
    for k, e in ipairs(MODEL) do
        if rawequal(e.scene, running) then
            e.ran = true
        elseif e.trans and e.inScene and (rawequal(e.inScene, running) or e.ran) then
            MODEL[k] = {scene = e.inScene, trans = isTransition(e.inScene), ran = true}
        end
    end
    -- A transition the sequence did not make with TR: its in scene is
    -- known once it runs in its place.
    local top = MODEL[#MODEL]
    if top and top.trans and top.ran and running and not isTransition(running) and not rawequal(top.scene, running) then
        MODEL[#MODEL] = {scene = running, trans = false, ran = true}
    end
end
local function request(kind, s, level)
    if MODEL_OFF or ENDING then
        return
    end
    modelStart()
    -- At a transition's hand-over the in scene's requests wait for the
    -- switch to end while the outgoing scenes' take effect in it, and the
    -- switch is not heard (the transition holds the dispatcher off): with
    -- two requests in a frame while a transition runs, the order they take
    -- effect in is not this model's to say, and it follows no further.
    local playing = director:getRunningScene()
    if isTransition(playing) then
        SW.transitionRequests = (SW.transitionRequests or 0) + 1
        if SW.transitionRequests > 1 then
            MODEL_OFF = true
            return
        end
        -- The in scene's requests at the hand-over are carried out only if
        -- it still runs when the switch ends: with another scene asked for
        -- over the transition meanwhile (in an earlier frame), whether this
        -- one is carried out is not this model's to say either.
        local top = MODEL[#MODEL]
        if top and not rawequal(top.scene, playing) and not rawequal(top.scene, TRANS_IN[playing]) then
            MODEL_OFF = true
            return
        end
    end
    SW.requested = true
    -- Made by the incoming scene's handlers, or while the frame is drawn:
    -- for the next frame's switch.
    if ((SW.phase == "switch" and SW.entered) or SW.phase == "render") and SW.frozen == nil then
        SW.frozen = MODEL[#MODEL] or false
    end
    -- A request made while another one retires scenes inside a switch: when
    -- it takes effect is not this model's to say.
    if isTransition(s) or (SW.phase == "switch" and REQUEST_DEPTH > 0) then
        SW.fuzzy = true
    end
    local running = director:getRunningScene()
    for _, e in ipairs(MODEL) do
        if rawequal(e.scene, running) then
            e.ran = true
        end
    end
    if kind == "push" then
        MODEL[#MODEL + 1] = entryOf(s)
    elseif kind == "replace" then
        if #MODEL == 0 then
            MODEL[1] = entryOf(s)
        else
            leave(MODEL[#MODEL])
            MODEL[#MODEL] = entryOf(s)
        end
    elseif kind == "pop" then
        leave(table.remove(MODEL))
    elseif kind == "level" then
        if level == 0 then
            MODEL_OFF = true
            return
        end
        while #MODEL > level do
            leave(table.remove(MODEL))
        end
    elseif kind == "end" then
        MODEL_OFF = true
    end
    if #MODEL == 0 then
        MODEL_OFF = true
    end
end
do
    local Director = cc.Director
    local wrap = {
        pushScene = function(s) request("push", s) end,
        runWithScene = function(s) request("push", s) end,
        replaceScene = function(s) request("replace", s) end,
        popScene = function() request("pop") end,
        popToRootScene = function() request("level", nil, 1) end,
        popToSceneStackLevel = function(level) request("level", nil, level) end,
        endToLua = function() request("end") end,
    }
    for name, note in pairs(wrap) do
        local original = Director[name]
        Director[name] = function(self, ...)
            REQUESTS = REQUESTS + 1
            local owner = OWNER
            table.insert(RECENT, {frame, owner or false})
            if #RECENT > 8 then
                table.remove(RECENT, 1)
            end
            if owner ~= nil then
                REQ_BY[owner] = (REQ_BY[owner] or 0) + 1
            end
            -- What the handlers it runs ask for is theirs.
            OWNER = nil
            note(...)
            REQUEST_DEPTH = REQUEST_DEPTH + 1
            local ok, message = pcall(original, self, ...)
            REQUEST_DEPTH = REQUEST_DEPTH - 1
            OWNER = owner
            if not ok then
                error(message, 0)
            end
        end
    end
    -- Scripts that stop or pause what a scene runs may hold a transition's
    -- finish; a transition's own actions stopped do not (it keeps its finish
    -- where such calls do not reach), but the transition paused or cleaned
    -- up does.
    for _, name in ipairs({"stopAllActions", "stopAction", "stopActionByTag", "stopAllActionsByTag",
        "stopActionsByFlags", "pause", "cleanup"}) do
        local original = cc.Node[name]
        local holds = name == "pause" or name == "cleanup"
        if original then
            cc.Node[name] = function(self, ...)
                if OK(self) and (isTransition(self) and holds or not isTransition(self) and tolua.type(self):find("Scene")) then
                    KILLED[self] = true
                    KILLS = KILLS + 1
                end
                return original(self, ...)
            end
        end
    end
end

-- A node event handler saw `event` (NE): during a switch, an entry means
-- the incoming scene's handlers have begun. A capture's callback (E) runs
-- while the frame is drawn: the switch is over.
function SWITCH_EVENT(event)
    if SW.phase == "switch" and (event == "enter" or event == "enterTransitionFinish") then
        SW.entered = true
    elseif event == "capture" and SW.phase == "switch" then
        SW.phase = "render"
    end
end

local function afterUpdate()
    SW.phase = "switch"
    SW.update = true
    SW.entered = false
end
local function afterVisit()
    if not (failed or ENDING or MODEL_OFF or MODEL == nil) then
        markRan()
        local expected = SW.frozen
        if expected == nil then
            expected = MODEL[#MODEL]
        end
        local running = director:getRunningScene()
        if SW.update and not SW.fuzzy and expected and not expected.trans and not isTransition(running) then
            if not rawequal(running, expected.scene) then
                switchFail(string.format("after the switch %s runs where the requests named %s", sceneName(running),
                    sceneName(expected.scene)))
            end
        elseif SW.frozen == nil and not SW.requested and running and not isTransition(running) and MODEL[#MODEL]
            and not MODEL[#MODEL].trans and not rawequal(MODEL[#MODEL].scene, running) then
            -- A transition's own requests moved the director: follow it.
            -- Not in a frame with requests of the sequence's own: the model
            -- holds them, and those the switch did not hear (a transition
            -- held the dispatcher off while it began) come next frame.
            MODEL[#MODEL] = {scene = running, trans = false, ran = true}
        end
    end
    SW.phase = "after"
    SW.update = false
    SW.entered = false
    SW.frozen = nil
    SW.fuzzy = false
    SW.requested = false
end
do
    local dispatcher = director:getEventDispatcher()
    dispatcher:addEventListenerWithFixedPriority(cc.EventListenerCustom:create("director_after_update", afterUpdate), 1)
    dispatcher:addEventListenerWithFixedPriority(cc.EventListenerCustom:create("director_after_visit", afterVisit), 1)
end

-- At the start of each frame's calls: the model's scenes that ran, the
-- scenes that must never have been entered, and how long a transition has
-- been running.
local function watchScenes()
    if SW.phase ~= "after" then
        -- The last frame's switch was not heard (a transition held the
        -- event dispatcher off).
        SW.frozen = nil
        SW.fuzzy = true
    end
    SW.phase = "sched"
    SW.update = false
    SW.entered = false
    SW.transitionRequests = 0
    local running = director:getRunningScene()
    if not MODEL_OFF then
        modelStart()
        markRan()
        local top = MODEL[#MODEL]
        if isTransition(running) or (top and top.trans) then
            SW.fuzzy = true
        end
    end
    for s, f in pairs(ABANDONED) do
        if OK(s) and s:isRunning() then
            switchFail(string.format("%s was entered after it left the stack at frame %d before it ran", sceneName(s), f))
            return
        end
    end
    if not rawequal(running, RUNNING) or director:isPaused() then
        RUNNING, RUNNING_SINCE = running, frame
    end
    local info = running and TRINFO[running]
    if info and not info.still and not KILLED[running] and not KILLED[info.inScene] and not KILLED[info.outScene] then
        local limit = math.ceil(info.d * 60) + 60
        if frame - RUNNING_SINCE > limit then
            SEQ_FAIL(string.format("transition oracle: a %s of %.2f s has been the running scene since frame %d",
                info.name, info.d, RUNNING_SINCE))
        end
    end
end

-- ---- scenes made ahead, walks inside walks, requests at a hand-over,
-- floods of transitions, transitions as children ----

-- The departure oracle. A scene's departure (replaced or popped, given up
-- while pending by a later request of the same frame, let go by a
-- transition that showed it) is a cleanup walk like any other: each node of
-- the scene that does not run hears "cleanup" from it and runs none of what
-- it ran before, whatever earlier walks did (a scene made ahead and kept,
-- cleaned up when it was replaced, with a child added off the stage since,
-- hears it again).
local function departureSnapshot(s)
    local snap = subtree(s, s, {})
    for _, e in ipairs(snap) do
        if e.watched then
            e.heard = HEARD[e.watched] or 0
        end
    end
    return snap
end
local function checkDeparture(s, snap, bodies, what)
    if failed or not OK(s) or s:isRunning() or s:getParent() ~= nil then
        return
    end
    local function reached(e)
        return OK(e.node) and under(e.node, s) and not e.node:isRunning()
    end
    checkStopped(snap, bodies, what, reached)
    if failed then
        return
    end
    for _, e in ipairs(snap) do
        if e.watched and reached(e) and LIFE[e.watched] and (HEARD[e.watched] or 0) == e.heard then
            cleanupFail(string.format("%s heard no cleanup from %s", named(e.node), what))
            return
        end
    end
end
-- CHAIN(o) starts owner o's chain of requests; CHAINED(o): no request of
-- another owner came since (one could have left a scene of the chain on the
-- director: under a pushed scene, or as the out scene of a transition
-- waiting on the stack).
local CHAINS = {}
function CHAIN(o)
    CHAINS[o] = OTHERS(o)
end
local function chained(o)
    return o == nil or CHAINS[o] == OTHERS(o)
end
-- DEPART(s, fn, o): fn's requests take scene s (kept by the sequence, not
-- running, left by chain o's requests) off the director at once (a replace
-- of s, then of another scene; a push of s, then a pop).
function DEPART(s, fn, o)
    -- A timer's departure that comes after the sequence let the scene go
    -- (its end) asks for nothing.
    if not OK(s) then
        return
    end
    local check = not failed and OK(s) and not s:isRunning() and s:getParent() == nil and chained(o)
    local snap = check and departureSnapshot(s)
    local bodies = BODIES
    fn()
    if check then
        checkDeparture(s, snap, bodies, "the departure of " .. sceneName(s))
    end
end
-- DEPART_AFTER(s, t, o): scene s (not running) is shown by t, the running
-- transition (made while s ran, and used after s left, by chain o): s
-- departs once no scene the director runs shows it any more.
local DEPARTURES = {}
function DEPART_AFTER(s, t, o)
    if failed or not OK(s) or s:isRunning() or s:getParent() ~= nil or not OK(t) or
        not rawequal(director:getRunningScene(), t) or not chained(o) then
        return
    end
    DEPARTURES[#DEPARTURES + 1] = {scene = s, snap = departureSnapshot(s), bodies = BODIES, by = t, owner = o}
end
local function watchDepartures()
    local left = {}
    local allowed = nil
    for _, d in ipairs(DEPARTURES) do
        if OK(d.scene) and not failed then
            allowed = allowed or allowedScenes()
            if not chained(d.owner) then
                -- stands down
            elseif allowed[d.scene] or (OK(d.by) and d.by:isRunning()) then
                left[#left + 1] = d
            else
                checkDeparture(d.scene, d.snap, d.bodies, "the departure of " .. sceneName(d.scene) ..
                    " when the transition that showed it ended")
            end
        end
    end
    DEPARTURES = left
end

-- The request oracle. Requests that the in scene's handlers make at a
-- transition's hand-over (its enterTransitionFinish and its layers') wait
-- until the switch ends, and are carried out only if that scene still runs
-- then: a later request of the same switch (the out scene's exit or cleanup
-- handler replacing, covering or popping the in scene) wins.
-- EXPECT_RUNNING(o, s, f, never): from frame f, once no transition plays,
-- scene s runs, and the scene of pool index `never` (the in scene's dropped
-- request) was never entered; unless a request that owner o did not make
-- came since the expectation (or in its frame or the one before), or a
-- script stopped or paused what a scene runs.
local EXPECTS = {}
function EXPECT_RUNNING(o, s, f, never)
    if OTHER_RECENT(o) then
        return
    end
    EXPECTS[#EXPECTS + 1] = {owner = o, scene = s, at = f, never = never, others = OTHERS(o), kills = KILLS}
end
local function requestFail(message)
    SEQ_FAIL("request oracle: " .. message)
end
local function watchExpects()
    local left = {}
    for _, x in ipairs(EXPECTS) do
        local running = director:getRunningScene()
        -- The scene named by its pool index: made by the handler that asks
        -- for it (none made: that handler never ran, which other oracles
        -- judge).
        local s = x.scene
        if type(s) == "number" then
            s = P[s]
        end
        if failed or ENDING or OTHERS(x.owner) ~= x.others or KILLS ~= x.kills or director:isPaused() or
            frame > x.at + 70 or running == nil then
            -- stands down
        elseif frame < x.at or isTransition(running) then
            left[#left + 1] = x
        elseif s == nil then
            -- stands down
        elseif not rawequal(running, s) then
            local name = type(x.scene) == "number" and
                string.format("scene %d (%s)", x.scene, OK(s) and tolua.type(s) or "freed") or sceneName(s)
            requestFail(string.format("after the hand-over %s runs where the request made last named %s", sceneName(running),
                name))
        elseif x.never and ENTERS[x.never] then
            requestFail(string.format("scene %d, asked for at the hand-over by an in scene that a later request took off, was entered",
                x.never))
        end
    end
    EXPECTS = left
end

-- The flood oracle. A game scene whose update asks for a scene by a new
-- transition on every frame while transitions play: a transition made
-- while another plays starts from that one's in scene and ends it when it
-- comes in, and one toward the scene the playing one goes to is a request
-- for that scene. So no more than two of the flood's transitions are ever
-- alive at a frame's start, the heap grows by no more than two of them
-- cost (the first one's cost, measured a frame after it came in, and some
-- slack for the other calls of those frames), the scene asked for last
-- has its enterTransitionFinish within its transition's duration and a few
-- frames of the last request, entered once, and every scene shown on the
-- way (the game scene too) has exited and been cleaned up.
-- FLOOD_START(id, g, class, d, o, count, first): the flood of scene g's
-- update (FLOOD(id)): transitions of that class and duration, to scene P[o]
-- on every frame, or (o nil) to `count` new scenes P[first], P[first + 1]...
local FLOODS = {}
local FLOOD_SLACK = 16 * 1024 * 1024
function FLOOD_START(id, g, class, d, o, count, first, extra)
    FLOODS[id] = {g = g, class = class, d = d, o = o, count = count, first = first, extra = extra, asked = 0, made = {},
        shown = {}}
end
function FLOOD(id)
    local f = FLOODS[id]
    if not f or f.done or failed or ENDING then
        return
    end
    if f.count and f.asked >= f.count then
        return
    end
    if f.asked == 0 then
        f.start = frame
        f.others = OTHERS(id)
        f.kills = KILLS
        -- A request of another owner in this frame or the one before may
        -- still be on its way: the flood is then not checked.
        f.off = OTHER_RECENT(id)
        f.base = SEQ_MEMORY and (SEQ_MEMORY())
    end
    local target
    if f.o then
        target = P[f.o]
    else
        local j = f.first + f.asked
        target = S(j, cc.Scene:create())
        target:registerScriptHandler(function(event) NE(j, event) end)
        NH(j)
    end
    f.asked = f.asked + 1
    if not OK(target) then
        return
    end
    local t = TR(f.class, f.d, target, f.extra)
    if t == nil then
        return
    end
    f.made[#f.made + 1] = t
    f.target = target
    f.last = frame
    f.shown[#f.shown + 1] = INDEX[target]
    TRANS(f.d)
    OWN(id, function() REPLACE(t) end)
end
local function floodFail(f, message)
    SEQ_FAIL(string.format("transition oracle: %s, while a scene asks for a %s of %.2f s on every frame", message, f.class, f.d))
end
local function watchFloods()
    for id, f in pairs(FLOODS) do
        if f.start and not f.done and not f.off and not failed then
            if ENDING or OTHERS(id) ~= f.others or KILLS ~= f.kills or director:isPaused() then
                f.off = true
            else
                local alive = 0
                for _, t in ipairs(f.made) do
                    if OK(t) then
                        alive = alive + 1
                    end
                end
                local heap = SEQ_MEMORY and f.base and (SEQ_MEMORY())
                -- What the first transition costs: measured once it has come
                -- in and drawn (its update made the next one meanwhile).
                if heap and frame == f.start + 2 then
                    f.one = math.max(heap - f.base, 0)
                end
                local wait = math.ceil(f.d * 60) + 4
                -- The scene one transition after another goes to: from the
                -- first request; new scenes: from the last.
                local from = f.o and f.start or f.last
                local ti = f.target and INDEX[f.target]
                local running = director:getRunningScene()
                if alive > 2 then
                    floodFail(f, "more than two transitions are alive")
                elseif heap and f.one and heap - f.base > 2 * f.one + FLOOD_SLACK then
                    floodFail(f, string.format("the heap grew by %.0f MB, more than two transitions' worth (%.0f MB)",
                        (heap - f.base) / 1048576, 2 * f.one / 1048576))
                elseif ti and from and frame > from + wait and not (FINISHED_AT[ti] and FINISHED_AT[ti] >= f.start) then
                    floodFail(f, string.format("%s, asked for last, has no enterTransitionFinish %d frames after it was asked for%s",
                        sceneName(f.target), wait, f.o and " first" or ""))
                elseif ti and FINISHED_AT[ti] and FINISHED_AT[ti] >= f.start and frame > FINISHED_AT[ti] + 10 and
                    f.last >= frame - 1 then
                    floodFail(f, string.format("the game scene still asks for transitions 10 frames after %s ran",
                        sceneName(f.target)))
                elseif ti and FINISHED_AT[ti] and FINISHED_AT[ti] >= f.start and rawequal(running, f.target) and
                    frame >= FINISHED_AT[ti] + 3 and f.last and frame >= f.last + 3 then
                    -- Settled: the scene asked for last runs; what was shown
                    -- on the way has left and was cleaned up.
                    f.done = true
                    if (ENTERS[ti] or 0) ~= 1 then
                        floodFail(f, string.format("%s, asked for last, was entered %d times", sceneName(f.target),
                            ENTERS[ti] or 0))
                    else
                        local on = {f.g}
                        for _, j in ipairs(f.shown) do
                            if j ~= ti then
                                on[#on + 1] = j
                            end
                        end
                        for _, j in ipairs(on) do
                            if OK(P[j]) and LIFE[j] and ENTERS[j] and LIFE[j].phase ~= "cleaned" then
                                floodFail(f, string.format("%s, shown on the way, was %s", sceneName(P[j]),
                                    P[j]:isRunning() and "still running" or "not cleaned up"))
                                break
                            end
                        end
                    end
                end
            end
        end
    end
end

-- A transition added as a child of a node it shows (the running scene it
-- goes from, a layer of it, the in scene of the transition it comes over)
-- is refused: the call adds nothing and raises nothing.
function TCHILD(p, t)
    if not OK(p) or not OK(t) then
        return
    end
    p:addChild(t)
    if OK(t) and OK(p) and (t:getParent() ~= nil or contains(p:getChildren(), t)) then
        SEQ_FAIL(string.format("transition oracle: %s was added as a child of %s, which it shows", named(t), placeName(p)))
    end
end
-- The in scene of the running transition (nil when none plays).
function TIN()
    local r = director:getRunningScene()
    return r ~= nil and isTransition(r) and TRANS_IN[r] or nil
end

local function watchFamilies()
    watchDepartures()
    if not failed then
        watchExpects()
    end
    if not failed then
        watchFloods()
    end
end

-- The k-th ancestor of o (k = 1 its parent, 2 its grandparent; "top": the
-- child of its scene it hangs under, o itself when o is one), when that is
-- a node of the sequence that may leave its parent by a node call (`items`:
-- list items too).
function ANC(o, k, items)
    if not OK(o) then
        return nil
    end
    local n = o
    if k == "top" then
        while n do
            local p = n:getParent()
            if p == nil then
                return nil
            end
            if isScene(p) then
                break
            end
            n = p
        end
    else
        for _ = 1, k do
            n = n:getParent()
            if n == nil then
                return nil
            end
        end
    end
    if n and INDEX[n] and (items and MVI(n) or MV(n)) then
        return n
    end
    return nil
end

-- The nodes of a physics contact's two shapes (nil for a body on no node).
local function nodeOf(shape)
    local body = shape and shape:getBody()
    return body and body:getNode()
end
function CN(contact)
    return nodeOf(contact:getShapeA()), nodeOf(contact:getShapeB())
end

-- Touches go in through the view, as the host's do (SEQ_TOUCH is the
-- tester's: phase, finger, x, y in points from the top left). A tap presses
-- and lifts at the middle of node o; a drag moves by dx, dy between.
local function touchAt(o)
    local size = o:getContentSize()
    local world = o:convertToWorldSpace({x = size.width / 2, y = size.height / 2})
    return cc.Director:getInstance():convertToUI(world)
end
function TAP(o)
    if not SEQ_TOUCH then
        return
    end
    local p = touchAt(o)
    SEQ_TOUCH("down", 1, p.x, p.y)
    SEQ_TOUCH("up", 1, p.x, p.y)
end
function DRAG(o, dx, dy)
    if not SEQ_TOUCH then
        return
    end
    local p = touchAt(o)
    SEQ_TOUCH("down", 1, p.x, p.y)
    for step = 1, 3 do
        SEQ_TOUCH("move", 1, p.x + dx * step / 3, p.y + dy * step / 3)
    end
    SEQ_TOUCH("up", 1, p.x + dx, p.y + dy)
end

-- Keys and accelerometer samples go in as the host's do (SEQ_KEY and
-- SEQ_ACCEL are the tester's): a press and a release of a D-pad key
-- (0 left, 1 right, 2 up, 3 down), and one sample in g.
function KEY(direction)
    if not SEQ_KEY then
        return
    end
    SEQ_KEY(direction, true)
    SEQ_KEY(direction, false)
end
function ACCEL(x, y, z)
    if SEQ_ACCEL then
        SEQ_ACCEL(x, y, z)
    end
end

function at(f, fn)
    local list = QUEUE[f]
    if not list then
        list = {}
        QUEUE[f] = list
    end
    list[#list + 1] = fn
end

traceback = function(message)
    return tostring(message) .. "\n" .. debug.traceback("", 2)
end

-- Runs one call now; false when it failed (and the run stops).
function CALL(fn)
    if failed then
        return false
    end
    local ok, message = xpcall(fn, traceback)
    if not ok then
        fail(message)
    end
    return ok
end

function FRAME()
    return frame
end

-- A finalizer that runs fn: held in a global (it runs when the Lua state
-- closes at exit) or not (at the next collection). Whatever fn raises there
-- is no finding; what it touches is the sanitizers'.
FINALIZERS = {}
function FIN(held, fn)
    local proxy = newproxy(true)
    getmetatable(proxy).__gc = function()
        pcall(fn)
    end
    if held then
        FINALIZERS[#FINALIZERS + 1] = proxy
    end
end

function FAILED()
    return failed
end

-- SEQ_EACH_FRAME, when set (the generator), runs after the frame's queued calls.
local function tick()
    frame = frame + 1
    if frame == SEQ_LAST_FRAME and SEQ_REACHED then
        local f = io.open(SEQ_REACHED, "w")
        if f then
            f:write(frame, "\n")
            f:close()
        end
    end
    if ENDING then
        -- The sequence asked for the end: no more calls, and no more frames.
        if frame > ENDING + 2 then
            fail(string.format("the director did not end: the sequence asked for its end at frame %d", ENDING))
        end
        return
    end
    if not failed then
        watchScenes()
        checkRunningChildren()
        if not failed then
            checkRunningTree()
        end
        if not failed then
            watchFamilies()
        end
    end
    local list = QUEUE[frame]
    if list then
        QUEUE[frame] = nil
        for _, fn in ipairs(list) do
            if ENDING or not CALL(fn) then
                break
            end
        end
    end
    if SEQ_EACH_FRAME and not failed then
        SEQ_EACH_FRAME(frame)
    end
end

-- Every Lua call that removes nodes or cleans them up runs under a removal
-- id of its own (see removalId), whatever class defines it; wrapped last,
-- around the wrappers above.
do
    local NAMES = {"removeFromParent", "removeFromParentAndCleanup", "removeChild", "removeChildByTag",
        "removeChildByName", "removeAllChildren", "removeAllChildrenWithCleanup", "cleanup", "removeItem",
        "removeLastItem", "removeAllItems", "removePage", "removePageAtIndex", "removeAllPages",
        "removeProtectedChild", "removeProtectedChildByTag", "removeAllProtectedChildren",
        "removeAllProtectedChildrenWithCleanup"}
    local wrappers = {}
    -- The class tables look their methods up (a subclass finds its base's);
    -- each gets a wrapper of what it finds, so one call is wrapped once.
    local function wrap(class)
        for _, name in ipairs(NAMES) do
            local ok, f = pcall(function() return class[name] end)
            if ok and type(f) == "function" and not wrappers[f] then
                local w = function(...)
                    REMOVAL_NEXT = REMOVAL_NEXT + 1
                    local depth = #REMOVALS + 1
                    REMOVALS[depth] = REMOVAL_NEXT
                    local results = {pcall(f, ...)}
                    for k = #REMOVALS, depth, -1 do
                        REMOVALS[k] = nil
                    end
                    if not results[1] then
                        error(results[2], 0)
                    end
                    return unpack(results, 2, table.maxn(results))
                end
                wrappers[w] = true
                class[name] = w
            end
        end
    end
    for _, space in ipairs({cc, ccui, ccs, sp, ccexp}) do
        if type(space) == "table" then
            for _, class in pairs(space) do
                if type(class) == "table" then
                    wrap(class)
                end
            end
        end
    end
end
cc.Director:getInstance():getScheduler():scheduleScriptFunc(tick, 0, false)
