-- The tester's own check of the flood oracle's clock: scene 1's update asks
-- for scene 2 by a move-in once; a line takes the move-in's actions off
-- through the action manager, which the prelude does not watch, as an
-- engine that never finished it would look. Scene 2 has no
-- enterTransitionFinish in time: the oracle must fail the run, and
-- shrinking keeps the two calls it needs.
require "sequence_prelude"
at(1, function() S(1, cc.Scene:create()) P[1]:registerScriptHandler(function(event) NE(1, event) end) NH(1) S(2, cc.Scene:create()) RET(2) P[2]:registerScriptHandler(function(event) NE(2, event) end) NH(2) FLOOD_START(1, 1, "TransitionMoveInL", 0.1, 2, 1, nil, nil) P[1]:scheduleUpdateWithPriorityLua(function(dt) FLOOD(1) end, 0) OWN(1, function() REPLACE(P[1]) end) end)
at(4, function() cc.Director:getInstance():getActionManager():removeAllActionsFromTarget(P[2]) end)
