-- Extension controls driven by injected touches (input.txt), their events
-- reaching Lua handlers registered per bit: a tap on a button, a drag out
-- of it and back, and a slider touched at a quarter of its width.
local check = require "check"

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
local names = {"TOUCH_DOWN", "DRAG_INSIDE", "DRAG_OUTSIDE", "DRAG_ENTER", "DRAG_EXIT", "TOUCH_UP_INSIDE",
               "TOUCH_UP_OUTSIDE", "TOUCH_CANCEL", "VALUE_CHANGED"}
local log = {}

-- A 120 x 60 button centred at (100, 160).
local button = cc.ControlButton:create()
button:setPreferredSize({width = 120, height = 60})
button:setPosition(100, 160)
scene:addChild(button)
for i, name in ipairs(names) do
    button:registerControlEventHandler(function(sender, mask)
        check.eq(sender, button, name .. " comes from the button")
        check.eq(tolua.type(sender), "cc.ControlButton", name .. " arrives as the button's class")
        log[#log + 1] = name .. ":" .. mask
    end, 2 ^ (i - 1))
end

-- A slider 200 wide centred at (360, 60), its parts plain 200 x 20 quads.
local function bar()
    local s = cc.Sprite:create()
    s:setTextureRect({x = 0, y = 0, width = 200, height = 20})
    return s
end
local slider = cc.ControlSlider:create(bar(), bar(), bar())
slider:setPosition(360, 60)
scene:addChild(slider)
local values = {}
slider:registerControlEventHandler(function(sender, mask)
    values[#values + 1] = string.format("%d:%.2f", mask, sender:getValue())
end, 256)

local frame = 0
local entry
entry = director:getScheduler():scheduleScriptFunc(function()
    frame = frame + 1
    if frame == 8 then
        check.eq(table.concat(log, " "), "TOUCH_DOWN:1 TOUCH_UP_INSIDE:32", "a tap")
        log = {}
    elseif frame == 18 then
        check.eq(table.concat(log, " "),
            "TOUCH_DOWN:1 DRAG_INSIDE:2 DRAG_EXIT:16 DRAG_OUTSIDE:4 DRAG_ENTER:8 TOUCH_UP_INSIDE:32",
            "a drag out of the button and back")
    elseif frame == 26 then
        -- Injected points land within a fraction of a point of the pixel
        -- given (half a point is 0.0025 of the width).
        check.eq(math.abs(slider:getValue() - 0.25) < 0.0025, true,
            "the slider touched at a quarter of its width: " .. slider:getValue())
        check.eq(table.concat(values, " "), "256:0.25 256:0.25", "the slider's value changes on touch and release")
        director:getScheduler():unscheduleScriptEntry(entry)
        check.finish()
    end
end, 0, false)

director:runWithScene(scene)
