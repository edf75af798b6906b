-- At the hand-over of a fade to scene 3, its layer's enterTransitionFinish
-- asks for scene 5, then scene 1's cleanup handler asks for scene 6: the
-- request made last wins, so scene 6 runs and scene 5 never enters.
require "sequence_prelude"
at(2, function() S(1, cc.Scene:create()) P[1]:registerScriptHandler(function(event) NE(1, event) end) NH(1) OWN(1, function() REPLACE(P[1]) end) end)
at(5, function() S(3, cc.Scene:create()) S(4, cc.Layer:create()) P[3]:addChild(P[4]) P[3]:registerScriptHandler(function(event) NE(3, event) if event == "enterTransitionFinish" then K(7, 1, function() OWN(1, function() REPLACE((function() S(5, cc.Scene:create()) P[5]:registerScriptHandler(function(event) NE(5, event) end) NH(5) return P[5] end)()) end) end) end end) NH(3) P[1]:registerScriptHandler(function(event) NE(1, event) if event == "cleanup" then K(8, 1, function() OWN(1, function() REPLACE((function() S(6, cc.Scene:create()) P[6]:registerScriptHandler(function(event) NE(6, event) end) NH(6) return P[6] end)()) end) end) end end) NH(1) EXPECT_RUNNING(1, 6, FRAME() + 12, 5) OWN(1, function() REPLACE(TR("TransitionFadeUp", 0.09, P[3])) end) TRANS(0.09) end)
at(30, function() FINISH() end)
