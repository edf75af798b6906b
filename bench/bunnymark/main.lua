-- The bunnymark as a game: BUNNY_COUNT sprites of bunny.png (from the
-- bundle) moved by bunnies.lua every frame. It reads the wall clock at
-- update number BUNNY_WARMUP and at update number BUNNY_FRAMES, and then
-- prints "bunnymark fps <frames per second>" once (with release_print,
-- which release builds keep). Run it with --frames above BUNNY_FRAMES and
-- with --fixed-dt, so that the host ticks as fast as it can instead of
-- pacing the frames at the animation interval.
local bunnymark = require "bunnies"
local count = tonumber(os.getenv("BUNNY_COUNT")) or 10000
local warmup = tonumber(os.getenv("BUNNY_WARMUP")) or 20
local total = tonumber(os.getenv("BUNNY_FRAMES")) or 200

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
local bunnies = bunnymark.spawn(count)
local anchor = {x = 0, y = 1}
for i = 1, #bunnies do
    local b = bunnies[i]
    local s = cc.Sprite:create("bunny.png")
    s:setAnchorPoint(anchor)
    s:setPosition(b.x, b.y)
    scene:addChild(s)
    b.s = s
end

-- Wall-clock seconds from date(1): with a fixed time step the frame times
-- the scheduler hands over are that step, and Lua 5.1 has no clock of its
-- own but CPU time. Read twice per run, outside the frames' work.
local function now()
    local date = io.popen("date +%s.%N")
    local seconds = tonumber(date:read("*l"))
    date:close()
    return seconds
end

local updates, start = 0, 0
director:getScheduler():scheduleScriptFunc(function()
    updates = updates + 1
    if updates == warmup then
        start = now()
    elseif updates == total then
        release_print(string.format("bunnymark fps %.2f", (total - warmup) / (now() - start)))
    end
    bunnymark.update(bunnies)
end, 0, false)
director:runWithScene(scene)
