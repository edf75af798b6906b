-- Layers receiving script input from injected touches: one by one with a
-- claim, an unclaimed touch, then all at once; the accelerometer; a
-- screen capture; script timers with their frame time.
local check = require "check"

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
local one = cc.Layer:create()
local all = cc.Layer:create()
scene:addChild(all)
scene:addChild(one)

-- Design points of the 480x320 view, to the nearest whole point.
local function round(v) return math.floor(v + 0.5) end

local log = {}
local touchesInUse = {}
one:registerScriptTouchHandler(function(event, x, y)
    log[#log + 1] = event .. ":" .. round(x) .. "," .. round(y)
    touchesInUse[#touchesInUse + 1] = #director:getOpenGLView():getAllTouches()
    -- Claim the first finger only (its began is at x 100).
    if event == "began" then return round(x) == 100 end
end)
one:setTouchEnabled(true)
check.eq(one:getTouchMode(), 1, "registering makes the layer one by one")
check.eq(one:isSwallowsTouches(), true, "and swallowing")

local batches = {}
local samples = {}
all:registerScriptTouchHandler(function(event, points)
    local rounded = {}
    for i, v in ipairs(points) do rounded[i] = round(v) end
    batches[#batches + 1] = event .. ":" .. table.concat(rounded, ",")
end, true)
all:registerScriptAccelerateHandler(function(x, y, z, t)
    samples[#samples + 1] = x .. "," .. y .. "," .. z .. "," .. t
end)
all:setAccelerometerEnabled(true)

local captures, capturedOk, capturedPath = 0, nil, nil
cc.utils:captureScreen(function(ok, path)
    captures = captures + 1
    capturedOk, capturedPath = ok, path
end, "capture.png")

local scheduler = director:getScheduler()
local ticks, paused = 0, 0
local pausedEntry = scheduler:scheduleScriptFunc(function() paused = paused + 1 end, 0, true)
local entry
entry = scheduler:scheduleScriptFunc(function(dt)
    ticks = ticks + 1
    check.eq(math.abs(dt - 0.016) < 1e-6, true, "a timer gets the frame time")
    if ticks == 15 then
        check.eq(table.concat(log, " "), "began:100,220 moved:110,220 ended:110,220 began:50,270",
                 "one by one: the claimed touch in full, the unclaimed one's began only")
        check.eq(table.concat(touchesInUse, " "), "1 1 0 1", "the view's touches in use: held while it moves, released by its end")
        -- From now on the one-by-one layer hears nothing.
        one:unregisterScriptTouchHandler()
        check.eq(one:isTouchEnabled(), true, "unregistering keeps the setting")
        all:setTouchEnabled(true)
        log = {}
    elseif ticks == 30 then
        check.eq(table.concat(batches, " "), "began:10,20,0,20,10,1 ended:10,20,0,20,10,1",
                 "all at once: both fingers, with their touch ids")
        check.eq(#log, 0, "the unregistered layer heard nothing")
        check.eq(table.concat(samples, " "), "0.5,-0.25,1,7", "one accelerometer sample")
        check.eq(captures, 1, "the capture handler ran once")
        check.eq(capturedOk, true, "the capture succeeded")
        local f = capturedPath and io.open(capturedPath, "rb")
        check.truthy(f and f:read(4) == "\137PNG", "the capture is a PNG file")
        if f then f:close() end
        check.eq(paused, 0, "a paused timer never fires")
        scheduler:unscheduleScriptEntry(entry)
        scheduler:unscheduleScriptEntry(pausedEntry)
        all:setAccelerometerEnabled(false)
        check.finish()
    end
end, 0, false)

director:runWithScene(scene)
