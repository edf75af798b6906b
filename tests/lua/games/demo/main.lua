-- The demo game's play scene (res/src/play.lua, with its pictures) driven
-- by the touches of input.txt: the hero flies to the third coin, then to
-- the first. Every frame, each coin is where its actions put it: bobbing
-- by eased moves, or, once the hero reaches it, frozen while it grows and
-- fades, then placed elsewhere (by the sequence's CallFunc) whole and
-- bobbing again; the score label counts the coins taken.
local check = require "check"
local play = require "play"

local director = cc.Director:getInstance()
local DT = 0.016 -- RunGame.cmake's fixed frame time
local scene = play.create()
local hero = scene:getChildByName("hero")
local score = scene:getChildByName("score")
check.eq(score:getString(), "Coins: 0", "the score label at the start")

-- Sine in-out easing, and where a bobbing coin stands t seconds after its
-- bob began: up by BOB in BOB_TIME, down again in as long, over and over.
local function ease(t) return -0.5 * (math.cos(math.pi * t) - 1) end
local function bobOffset(t)
    local cycle = t % (2 * play.BOB_TIME)
    if cycle < play.BOB_TIME then return play.BOB * ease(cycle / play.BOB_TIME) end
    return play.BOB * (1 - ease((cycle - play.BOB_TIME) / play.BOB_TIME))
end

-- A coin's state: bobbing from (x, y) since frame `from`, or taken at frame
-- `from` where it stood.
local coins = {}
for i = 1, play.COINS do
    local sprite = scene:getChildByName("coin" .. i)
    local x, y = sprite:getPosition()
    -- An action runs from the first frame after it starts: its elapsed time
    -- at frame `from + j` is j frames.
    coins[i] = {sprite = sprite, bobbing = true, x = x, y = y, from = 1, taken = 0}
end

local frame, takes, mismatches = 0, 0, 0
local function near(a, b) return math.abs(a - b) <= 0.01 end
local function expect(ok, what)
    if not ok and mismatches < 5 then check.eq(false, true, "frame " .. frame .. ": " .. what) end
    if not ok then mismatches = mismatches + 1 end
end

director:getScheduler():scheduleScriptFunc(function()
    frame = frame + 1
    local hx, hy = hero:getPosition()
    for i, coin in ipairs(coins) do
        local s = coin.sprite
        local x, y = s:getPosition()
        local j = frame - coin.from
        if coin.bobbing then
            expect(near(x, coin.x) and near(y, coin.y + bobOffset(j * DT)),
                string.format("coin %d bobs at (%.3f, %.3f), not (%.3f, %.3f)", i, coin.x, coin.y + bobOffset(j * DT), x, y))
            expect(near(s:getScale(), play.COIN_SCALE) and s:getOpacity() == 255, "coin " .. i .. " whole while it bobs")
            if (x - hx) ^ 2 + (y - hy) ^ 2 < play.REACH ^ 2 then
                -- Reached this frame: the coin is taken where it stands.
                coin.bobbing, coin.from, coin.x, coin.y = false, frame, x, y
                coin.taken = coin.taken + 1
                takes = takes + 1
            end
        else
            local t = (j - 1) * DT -- the take's actions start the frame after
            if t < play.TAKE_TIME then
                expect(near(x, coin.x) and near(y, coin.y), "coin " .. i .. " stays where it was taken")
                local scale = play.COIN_SCALE + (play.TAKEN_SCALE - play.COIN_SCALE) * math.max(t, 0) / play.TAKE_TIME
                expect(near(s:getScale(), scale), string.format("coin %d grows: scale %.3f, not %.3f", i, scale, s:getScale()))
                local opacity = 255 * (1 - math.max(t, 0) / play.TAKE_TIME)
                expect(math.abs(s:getOpacity() - opacity) <= 1,
                    string.format("coin %d fades: opacity %.1f, not %d", i, opacity, s:getOpacity()))
            else
                -- Back elsewhere on the play field, whole, and bobbing from here.
                local size = director:getWinSize()
                expect(not (near(x, coin.x) and near(y, coin.y)), "coin " .. i .. " comes back elsewhere")
                expect(x >= size.width * 0.15 and x <= size.width * 0.85 and y >= size.height * 0.3 and y <= size.height * 0.8,
                    "coin " .. i .. " comes back on the play field")
                expect(near(s:getScale(), play.COIN_SCALE) and s:getOpacity() == 255, "coin " .. i .. " comes back whole")
                coin.bobbing, coin.from, coin.x, coin.y = true, frame, x, y
            end
        end
    end
    expect(score:getString() == play.scoreText(takes),
        "the score label says '" .. score:getString() .. "' after " .. takes .. " coins")
    if frame == 110 then
        check.eq(mismatches, 0, "frames where a coin or the label was not where expected")
        -- The third coin on the way up, again where it came back, then the first.
        check.eq(coins[3].taken .. " " .. coins[1].taken .. " " .. takes, "2 1 3", "coins taken: third, first, all")
        check.eq(score:getString(), "Coins: 3", "the score label at the end")
        check.finish()
    end
end, 0, false)

director:runWithScene(scene)
