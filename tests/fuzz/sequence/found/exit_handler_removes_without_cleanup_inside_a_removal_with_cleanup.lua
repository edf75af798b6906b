-- removeChild(C, true); C's exit handler removes C again without cleanup:
-- the removal's cleanup still holds, and C's spin stops.
require "sequence_prelude"
at(1, function() S(1, cc.Node:create()) S(2, cc.Node:create()) P[1]:addChild(P[2]) cc.Director:getInstance():getRunningScene():addChild(P[1]) end)
at(2, function() TA(P[2], 1001, "spin", 0.5) end)
at(2, function() P[2]:registerScriptHandler(function(event) NE(2, event) if event == "exit" then K(3, 1, function() if MVI(P[2]) then P[2]:removeFromParent(false) end end) end end) NH(2) end)
at(3, function() RMC(P[1], P[2], 1) end)
at(5, function() FINISH() end)
