-- The tester's own check of the transition oracle: a move to scene 2
-- whose actions (they run on scene 2 and hold its finish) a line takes off
-- through the action manager, which the prelude does not watch, as an
-- engine that lost them would. The move stays the running scene: the
-- oracle must fail the run once its 0.1 s and one second of frames are
-- over, and shrinking keeps the two calls it needs. A fade before it ends
-- in time: quiet.
require "sequence_prelude"
at(1, function() REPLACE(TR("TransitionFade", 0.1, S(3, cc.Scene:create()))) end)
at(20, function() REPLACE(TR("TransitionMoveInL", 0.1, S(2, cc.Scene:create()))) end)
at(23, function() cc.Director:getInstance():getActionManager():removeAllActionsFromTarget(P[2]) end)
