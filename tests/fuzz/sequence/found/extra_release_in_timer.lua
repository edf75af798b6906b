-- An extra release inside a timer: a sprite in the running scene, which the
-- sequence never retained, taken out of the scene and then released once
-- more by the timer (XREL: the release of the dead sprite must be refused
-- with a Lua error saying the object is invalid or destroyed).
require "sequence_prelude"
at(0, function() S(1, cc.Sprite:create("tests/fixtures/particles/dot.png")) cc.Director:getInstance():getRunningScene():addChild(P[1]) end)
at(1, function() P[2] = cc.Director:getInstance():getScheduler():scheduleScriptFunc(function(dt) E(2, "tick") K(3, 1, function() XREL(P[1]) end) end, 0, false) end)
