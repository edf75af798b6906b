-- A finalizer held by a global runs only as the Lua state closes when the
-- program ends. The engine calls it makes are refused then, and nothing they
-- would reach is freed memory (the sanitizer build aborts otherwise). The
-- pass line comes from the finalizer, so the run passes only when it ran.
local check = require "check"

local scene = cc.Scene:create()
scene:addChild(cc.Node:create())
cc.Director:getInstance():runWithScene(scene)

atExit = newproxy(true)
getmetatable(atExit).__gc = function()
    local calls = {
        {"cc.Director:getInstance", function() return cc.Director:getInstance() end},
        {"cc.Node:create", function() return cc.Node:create() end},
        {"a method of the running scene", function() return scene:getChildrenCount() end},
    }
    for _, c in ipairs(calls) do
        local ok, err = pcall(c[2])
        check.eq(ok, false, c[1] .. " from a finalizer at exit is refused")
        check.truthy(string.find(tostring(err), "cannot be called while the Lua state closes", 1, true),
                     c[1] .. " at exit says why: " .. tostring(err))
    end
    check.finish()
end
