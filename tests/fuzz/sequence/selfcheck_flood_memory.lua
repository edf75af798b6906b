-- The tester's own check of the flood oracle's bound on the heap: scene
-- 1's update asks for scene 2 by a slow move-in once; while it plays, a
-- line makes and keeps four large render textures, as an engine that kept
-- what each transition holds would look. The heap grows by far more than
-- two of the move-in's worth: the oracle must fail the run, and shrinking
-- keeps the two calls it needs.
require "sequence_prelude"
at(1, function() S(1, cc.Scene:create()) P[1]:registerScriptHandler(function(event) NE(1, event) end) NH(1) S(2, cc.Scene:create()) RET(2) P[2]:registerScriptHandler(function(event) NE(2, event) end) NH(2) FLOOD_START(1, 1, "TransitionMoveInL", 0.3, 2, 1, nil, nil) P[1]:scheduleUpdateWithPriorityLua(function(dt) FLOOD(1) end, 0) OWN(1, function() REPLACE(P[1]) end) end)
at(7, function() for i = 3, 6 do S(i, cc.RenderTexture:create(2048, 2048)) RET(i) end end)
