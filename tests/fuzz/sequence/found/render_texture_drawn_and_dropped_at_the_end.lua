-- At the end, a cleanup handler draws a sprite into a render texture and
-- drops both: the render texture waits for its queued drawing when the
-- process exits, and is destroyed after the file-level lists it leaves.
require "sequence_prelude"
at(0, function() S(1, cc.RenderTexture:create(32, 32)) P[1]:retain() S(2, cc.Sprite:create("tests/fixtures/particles/dot.png")) P[2]:retain() end)
at(1, function() S(3, cc.Node:create()) cc.Director:getInstance():getRunningScene():addChild(P[3]) end)
at(2, function() P[3]:registerScriptHandler(function(event) NE(3, event) if event == "cleanup" then K(4, 1, function() P[1]:beginWithClear(0, 0, 0, 1) P[2]:visit() P[1]:endToLua() P[1]:release() P[2]:release() end) end end) NH(3) end)
