-- The tester's own check of where a removal leaves a node: while node 2 is
-- (kept) removed from node 1, its exit handler makes node 1 list it among its
-- children still (a method of node 1's own, as an engine that took the
-- removal for a move would look). The removal's check must fail the run
-- with that; shrinking keeps the three calls it needs.
require "sequence_prelude"
at(0, function() S(1, cc.Node:create()) cc.Director:getInstance():getRunningScene():addChild(P[1]) S(2, cc.Node:create()) P[2]:retain() P[1]:addChild(P[2]) end)
at(1, function() P[2]:registerScriptHandler(function(event) NE(2, event) if event == "exit" then P[1].getChildren = function(self) local list = cc.Node.getChildren(self) list[#list + 1] = P[2] return list end end end) NH(2) end)
at(1, function() P[1]:setPosition(10, 20) end)
at(2, function() RMC(P[1], P[2], 1) P[1].getChildren = nil P[2]:release() end)
