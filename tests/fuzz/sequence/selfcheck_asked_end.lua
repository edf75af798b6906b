-- The tester's own check of an end the sequence asks for: node 1 is kept
-- (RET) and a callback holds a scene; the pop of the only scene gives both
-- back (FINISH) and ends the director, long before the run's last frames.
-- The run must pass: an end the sequence asked for is not "ended early",
-- and nothing it held is left for the leak check.
require "sequence_prelude"
at(0, function() S(1, cc.Node:create()) RET(1) cc.Director:getInstance():getRunningScene():addChild(P[1]) end)
at(1, function() S(2, cc.Scene:create()) HOLD(1, 2) P[1]:registerScriptHandler(function(event) NE(1, event) if event == "cleanup" then K(3, 1, function() DROP(1) end) end end) NH(1) end)
at(2, function() POP() end)
