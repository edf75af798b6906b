-- The tester's own check of the enter/exit oracle: node 1 enters, leaves,
-- comes back under another parent and leaves again (all quiet), then a
-- line hands its handler an exit it never entered for, as an engine that
-- sent an exit twice would. The oracle must fail the run with that, and
-- shrinking must keep only the node with its handler and the stray exit.
require "sequence_prelude"
at(0, function() S(1, cc.Node:create()) P[1]:registerScriptHandler(function(event) NE(1, event) end) NH(1) end)
at(0, function() S(2, cc.Node:create()) cc.Director:getInstance():getRunningScene():addChild(P[2]) end)
at(1, function() cc.Director:getInstance():getRunningScene():addChild(P[1]) end)
at(2, function() P[1]:retain() P[1]:removeFromParent() end)
at(3, function() P[2]:addChild(P[1]) P[1]:release() end)
at(4, function() P[2]:removeFromParent() end)
at(5, function() NE(1, "exit") end)
