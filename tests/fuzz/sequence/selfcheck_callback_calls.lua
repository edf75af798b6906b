-- The tester's own check of callbacks that make calls: on its second frame
-- a node's update makes three calls, one of them a call-function's check
-- run on node 1, where no action holding that function ran. The failure
-- must come from inside the callback's body, and shrinking must keep the
-- three lines it needs (the node, in the scene, with its update) and cut the
-- body to that one call.
require "sequence_prelude"
at(0, function() S(1, cc.Node:create()) end)
at(0, function() cc.Director:getInstance():getRunningScene():addChild(P[1]) end)
at(1, function() P[1]:setPosition(10, 20) end)
at(2, function() P[1]:scheduleUpdateWithPriorityLua(function(dt) E(1, "update") K(2, 2, function() if OK(P[1]) then P[1]:stopAllActions() end; H(3, P[1]); if OK(P[1]) then P[1]:setScale(2) end end) end, 0) end)
