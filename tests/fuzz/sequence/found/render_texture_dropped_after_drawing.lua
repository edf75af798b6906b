-- A timer draws a sprite into a kept loose render texture, then lets the
-- render texture go in the same callback.
require "sequence_prelude"
at(0, function() S(1, cc.RenderTexture:create(32, 32)) HOLD(1, 1) S(2, cc.Sprite:create("tests/fixtures/particles/dot.png")) cc.Director:getInstance():getRunningScene():addChild(P[2]) end)
at(1, function() P[3] = cc.Director:getInstance():getScheduler():scheduleScriptFunc(function(dt) E(3, "tick") K(4, 1, function() if L(1) and L(2) then P[1]:begin() P[2]:visit() P[1]:endToLua() end; DROP(1) end) end, 0, false) end)
