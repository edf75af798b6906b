-- Checks for the test games: each failed check prints "CHECK FAILED".
local M = {failures = 0, count = 0}

function M.eq(actual, expected, what)
    M.count = M.count + 1
    if actual ~= expected then
        M.failures = M.failures + 1
        release_print("CHECK FAILED: " .. what .. ": got " .. tostring(actual) .. ", expected " .. tostring(expected))
    end
end

function M.truthy(value, what) M.eq(not not value, true, what) end

-- Runs f expecting a Lua error whose text contains `fragment` (plain).
function M.raises(f, fragment, what)
    local ok, err = pcall(f)
    M.eq(ok, false, what .. " raises")
    if not ok and not string.find(tostring(err), fragment, 1, true) then
        M.failures = M.failures + 1
        release_print("CHECK FAILED: " .. what .. ": error '" .. tostring(err) .. "' lacks '" .. fragment .. "'")
    end
end

-- Frames captured at set frames: check.captureAt(frame, name[, after])
-- writes the frame drawn when the director's frame count is `frame` as
-- name.png in the data folder (RunGame.cmake hands it to the game's
-- pictures.py); after(path) runs once it is written.
local captures, captureEntry = {}, nil
function M.captureAt(frame, name, after)
    captures[frame] = captures[frame] or {}
    table.insert(captures[frame], {name = name, after = after})
    if captureEntry then return end
    local director = cc.Director:getInstance()
    captureEntry = director:getScheduler():scheduleScriptFunc(function()
        local now = director:getTotalFrames()
        for _, c in ipairs(captures[now] or {}) do
            cc.utils:captureScreen(function(ok, path)
                M.eq(ok, true, "capturing " .. c.name)
                release_print("CAPTURED " .. c.name .. " at frame " .. now)
                if c.after then c.after(path) end
            end, c.name .. ".png")
        end
        captures[now] = nil
    end, 0, false)
end

-- Runs steps[n] on the n-th frame after the call; on frame `last` it stops,
-- runs after() when given, and reports with finish().
function M.steps(steps, last, after)
    local scheduler = cc.Director:getInstance():getScheduler()
    local frame, entry = 0, nil
    entry = scheduler:scheduleScriptFunc(function()
        frame = frame + 1
        if steps[frame] then steps[frame]() end
        if frame >= last then
            scheduler:unscheduleScriptEntry(entry)
            if after then after() end
            M.finish()
        end
    end, 0, false)
end

function M.finish()
    if M.failures == 0 then
        release_print("ALL CHECKS PASSED (" .. M.count .. " checks)")
    else
        release_print("CHECK FAILED: " .. M.failures .. " of " .. M.count .. " checks")
    end
end

function __G__TRACKBACK__(msg)
    release_print("LUA ERROR: " .. tostring(msg) .. "\n" .. debug.traceback())
    return msg
end

return M
