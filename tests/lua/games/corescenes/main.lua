-- The director and its view from Lua: queries, the scene stack (push, pop,
-- replace) across frames, design resolution and coordinate conversion.
local check = require "check"

local director = cc.Director:getInstance()
local view = director:getOpenGLView()
check.eq(tolua.type(view), "cc.GLViewImpl", "the director's view, typed as its most-derived class")
check.eq(rawequal(director, cc.Director:getInstance()), true, "one director userdata")

-- The window of the run (--size 480x320).
local frame = view:getFrameSize()
check.eq(frame.width .. "x" .. frame.height, "480x320", "frame size")
local keys = {}
for k in pairs(frame) do keys[#keys + 1] = k end
table.sort(keys)
check.eq(table.concat(keys, " "), "height width", "a size has exactly width and height")
check.eq(math.abs(director:getAnimationInterval() - 1 / 60) < 1e-9, true, "animation interval")
check.eq(director:isPaused(), false, "not paused")
check.eq(director:getRunningScene(), nil, "no scene before runWithScene")

-- Design resolution: twice the window, shown whole.
view:setDesignResolutionSize(960, 640, 2)
local design = view:getDesignResolutionSize()
check.eq(design.width .. "x" .. design.height, "960x640", "design resolution")
check.eq(view:getResolutionPolicy(), 2, "policy SHOW_ALL")
check.eq(view:getScaleX(), 0.5, "scale x")
local win = director:getWinSize()
check.eq(win.width .. "x" .. win.height, "960x640", "the director's size follows the design")
local visible = director:getVisibleSize()
check.eq(visible.width .. "x" .. visible.height, "960x640", "visible size")
check.raises(function() view:setDesignResolutionSize(960, 640, "wide") end,
    "invalid arguments in function 'lua_cc_GLView_setDesignResolutionSize'", "policy that is not a number")
check.raises(function() view:setDesignResolutionSize(960, 640) end,
    "cc.GLView:setDesignResolutionSize has wrong number of arguments: 2, was expecting 3", "two arguments")
check.eq(view:setContentScaleFactor(2), true, "content scale factor accepted")
view:setContentScaleFactor(1)
check.eq(type(view["end"]), "function", "end is reached by string index")

-- The scene stack, one step per frame.
local function named(name)
    local s = cc.Scene:create()
    s:setName(name)
    return s
end
local first, second, third = named("first"), named("second"), named("third")
-- Kept past this frame until the director holds them.
second:retain()
third:retain()
local steps = {
    function()
        check.eq(director:getRunningScene():getName(), "first", "runWithScene")
        -- The conversions invert the 3-D projection in single precision:
        -- within a point of the exact values.
        local function near(p, x, y) return math.abs(p.x - x) < 1.5 and math.abs(p.y - y) < 1.5 end
        check.eq(near(director:convertToGL({x = 0, y = 0}), 0, 640), true, "the view's top left is the GL top left")
        check.eq(near(director:convertToUI({x = 480, y = 0}), 480, 640), true, "and back")
        director:pushScene(second)
    end,
    function()
        check.eq(director:getRunningScene():getName(), "second", "pushScene")
        check.eq(first:isRunning(), false, "the covered scene stops running")
        director:replaceScene(third)
        second:release()
    end,
    function()
        check.eq(director:getRunningScene():getName(), "third", "replaceScene")
        check.eq(tolua.isnull(second), true, "the replaced scene is gone")
        third:release()
        director:popScene()
    end,
    function()
        check.eq(director:getRunningScene():getName(), "first", "popScene returns to the first")
        check.eq(first:isRunning(), true, "and runs it again")
        check.eq(director:getTotalFrames() > 3, true, "frames are counted")
        check.eq(math.abs(director:getDeltaTime() - 0.016) < 1e-6, true, "the fixed frame time")
        check.finish()
    end,
}
local step = 0
local entry
entry = director:getScheduler():scheduleScriptFunc(function()
    step = step + 1
    if step > #steps then
        director:getScheduler():unscheduleScriptEntry(entry)
        return
    end
    steps[step]()
end, 0, false)
director:runWithScene(first)
