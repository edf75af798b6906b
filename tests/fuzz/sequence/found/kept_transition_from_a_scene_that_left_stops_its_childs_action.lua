-- Scene 52, made ahead and kept, ran and was replaced; a transition made
-- while it ran, kept since, comes in from it after its child got a new
-- move: when that transition ends, its letting go of scene 52 is a walk
-- that stops the move.
require "sequence_prelude"
at(26, function() S(52, cc.Scene:create()) RET(52) S(53, cc.Node:create()) P[52]:addChild(P[53]) P[52]:registerScriptHandler(function(event) NE(52, event) end) NH(52) P[53]:registerScriptHandler(function(event) NE(53, event) end) NH(53) OWN(52, function() REPLACE(P[52]) end) end)
at(28, function() S(54, TR("TransitionProgressRadialCW", 0.08, S(55, cc.Scene:create()))) RET(54) end)
at(28, function() OWN(52, function() REPLACE(S(56, cc.Scene:create())) end) end)
at(29, function() TA(P[53], 1002, "move", 2.60) end)
at(30, function() OWN(52, function() REPLACE(P[54]) end) TRANS(0.08) end)
at(31, function() DEPART_AFTER(P[52], P[54]) end)
at(45, function() FINISH() end)
