-- The tester's own check of the running-tree oracle: node 1 in the running
-- scene runs an update, and a fade brings in scene 3 whose layer runs an
-- update and a timer while the fade plays (both scenes of a playing
-- transition run) and after it: all quiet. Then node 2, in a layer never
-- shown, has an update, and a line reports it as run, as an engine that ran
-- what a scene off the stack holds would look. The oracle must fail the run
-- with that, and shrinking must keep the two calls it needs.
require "sequence_prelude"
at(0, function() S(1, cc.Node:create()) cc.Director:getInstance():getRunningScene():addChild(P[1]) SU(P[1], 1001) end)
at(1, function() REPLACE(TR("TransitionFade", 0.2, (function() S(3, cc.Scene:create()) S(4, cc.Layer:create()) P[3]:addChild(P[4]) SU(P[4], 1002) TA(P[4], 1003, "timer", 0.03) return P[3] end)())) end)
at(2, function() S(5, cc.Layer:create()) RET(5) S(2, cc.Node:create()) P[5]:addChild(P[2]) SU(P[2], 1004) end)
at(3, function() TAP(P[4]) end)
at(30, function() SR(1004) end)
