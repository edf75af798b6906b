-- The tester's own check that a child of a running node runs: node 2, a
-- child of node 1 in the running scene, answers isRunning() false (a
-- method of its own, as a node an engine left in its parent after its exit
-- would). At the next frame the check of the running nodes must fail the
-- run; shrinking keeps the two calls it needs.
require "sequence_prelude"
at(0, function() S(1, cc.Node:create()) cc.Director:getInstance():getRunningScene():addChild(P[1]) S(2, cc.Node:create()) P[1]:addChild(P[2]) end)
at(1, function() P[1]:setPosition(10, 20) end)
at(2, function() P[2].isRunning = function() return false end end)
