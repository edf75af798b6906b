-- The tester's own check of the end oracle: a line pops the only scene
-- behind the sequence's model of the stack, as an engine that lost a push
-- would make the sequence's own pop do. The director ends long before the
-- run's last frames, and the run must fail with that; shrinking keeps the
-- one call it needs (not the node or its position).
require "sequence_prelude"
at(0, function() S(1, cc.Node:create()) cc.Director:getInstance():getRunningScene():addChild(P[1]) end)
at(1, function() P[1]:setPosition(10, 20) end)
at(2, function() cc.Director:getInstance():popScene() end)
