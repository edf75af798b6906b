-- A skeleton in a running scene tells its Lua handlers what happens on its
-- tracks: "walk" loops on track 0 (a second long, user events "step" at
-- 0.25 and 0.75 s), "jump" (half a second, "shout" at its end)
-- is queued on the empty track 1, so it starts at once.
local check = require "check"

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
local dir = "tests/fixtures/spine/"

local hero = sp.SkeletonAnimation:create(dir .. "hero.json", dir .. "hero.atlas")
check.eq(tolua.type(hero), "sp.SkeletonAnimation", "create gives the Lua skeleton animation")
hero:setPosition(240, 100)
scene:addChild(hero)

local log = {}
local function record(e)
    local d = e.eventData
    local line = e.type .. " " .. e.trackIndex .. " " .. e.animation .. " " .. e.loopCount
    if d then line = line .. " " .. d.name .. " " .. d.intValue .. " " .. d.floatValue .. " " .. d.stringValue end
    log[#log + 1] = line
end
for t = 0, 3 do hero:registerSpineEventHandler(record, t) end
hero:setAnimation(0, "walk", true)
hero:addAnimation(1, "jump", false)

local frame = 0
local entry
entry = director:getScheduler():scheduleScriptFunc(function()
    frame = frame + 1
    if frame == 90 then
        director:getScheduler():unscheduleScriptEntry(entry)
        -- About 1.4 s of play (0.016 s a frame).
        -- The event data's own values unless a key sets them ("step":
        -- 1, 0.5, "left"); an ended track holds no animation.
        local want = {
            "start 0 walk 0", "start 1 jump 0",
            "event 0 walk 0 step 1 0.5 left", -- 0.25 s
            "event 1 jump 0 shout 0 0 ", "complete 1 jump 1", "end 1  0", -- 0.5 s
            "event 0 walk 0 step 2 0.5 right", -- 0.75 s
            "complete 0 walk 1", -- 1 s
            "event 0 walk 0 step 1 0.5 left", -- 1.25 s
        }
        check.eq(table.concat(log, " | "), table.concat(want, " | "), "the handlers' event tables")
        check.finish()
    end
end, 0, false)

director:runWithScene(scene)
