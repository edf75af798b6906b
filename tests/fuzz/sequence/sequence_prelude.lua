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
-- and no further call runs. The objects live in the pool P; S() puts one
-- there and names it, so that callbacks can say where they ran.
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
end

function at(f, fn)
    local list = QUEUE[f]
    if not list then
        list = {}
        QUEUE[f] = list
    end
    list[#list + 1] = fn
end

local traceback = function(message)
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

function FAILED()
    return failed
end

-- SEQ_EACH_FRAME, when set (the generator), runs after the frame's queued calls.
local function tick()
    frame = frame + 1
    local list = QUEUE[frame]
    if list then
        QUEUE[frame] = nil
        for _, fn in ipairs(list) do
            if not CALL(fn) then
                break
            end
        end
    end
    if SEQ_EACH_FRAME and not failed then
        SEQ_EACH_FRAME(frame)
    end
end

cc.Director:getInstance():getScheduler():scheduleScriptFunc(tick, 0, false)
