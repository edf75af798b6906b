-- The bunnymark as a game: BUNNY_COUNT sprites of bunny.png (from the
-- bundle) moved by bunnies.lua every frame. After BUNNY_WARMUP updates it
-- sums the frame times the scheduler hands over, and at update number
-- BUNNY_FRAMES prints "bunnymark fps <frames per second>" once (with
-- release_print, which release builds keep); run it with --frames above
-- BUNNY_FRAMES.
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

local updates, elapsed = 0, 0
director:getScheduler():scheduleScriptFunc(function(dt)
    updates = updates + 1
    if updates > warmup and updates <= total then
        elapsed = elapsed + dt
        if updates == total then
            release_print(string.format("bunnymark fps %.2f", (total - warmup) / elapsed))
        end
    end
    bunnymark.update(bunnies)
end, 0, false)
director:runWithScene(scene)
