-- Screen captures asked for from inside capture handlers: each captures the
-- frame after the one its asker captured and is answered once. A handler
-- that raises an error is reported and does not stop the captures asked for
-- beside it.
local check = require "check"

local director = cc.Director:getInstance()

-- The error of the failing handler is expected; any other still fails.
local reported = 0
local checkTraceback = __G__TRACKBACK__
function __G__TRACKBACK__(msg)
    if string.find(tostring(msg), "fails on purpose", 1, true) then
        reported = reported + 1
        return msg
    end
    return checkTraceback(msg)
end

local calls = {}
local function note(name, ok, path)
    local c = calls[name] or {count = 0}
    c.count = c.count + 1
    c.frame = director:getTotalFrames()
    c.ok, c.path = ok, path
    calls[name] = c
end

cc.utils:captureScreen(function(ok, path)
    note("outer", ok, path)
    cc.utils:captureScreen(function(ok2, path2)
        note("inner", ok2, path2)
        cc.utils:captureScreen(function(ok3, path3) note("innermost", ok3, path3) end, "innermost.png")
    end, "inner.png")
end, "outer.png")

cc.utils:captureScreen(function(ok, path)
    note("failing", ok, path)
    error("this capture handler fails on purpose")
end, "failing.png")
cc.utils:captureScreen(function(ok, path) note("beside", ok, path) end, "beside.png")

check.steps({}, 8, function()
    for _, name in ipairs({"outer", "inner", "innermost", "failing", "beside"}) do
        local c = calls[name] or {count = 0}
        check.eq(c.count, 1, name .. " is answered once")
        check.eq(c.ok, true, name .. " is written")
        check.truthy(c.path and string.find(c.path, name .. ".png", 1, true), name .. " gets its own path")
    end
    if calls.outer and calls.inner and calls.innermost then
        check.eq(calls.inner.frame, calls.outer.frame + 1, "a capture asked for in a handler takes the next frame")
        check.eq(calls.innermost.frame, calls.inner.frame + 1, "and so on, one frame further each time")
    end
    if calls.outer and calls.beside then
        check.eq(calls.beside.frame, calls.outer.frame, "requests made before a frame share it")
    end
    check.eq(reported, 1, "the failing handler's error is reported once")
end)
