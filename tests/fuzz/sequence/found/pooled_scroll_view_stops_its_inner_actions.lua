-- A scroll view with a button in its inner container is kept and removed
-- with cleanup (a pool); the button is given a move, the view is put under a
-- sprite off the scene and removed with cleanup again: the move stops.
require "sequence_prelude"
at(1, function() S(1, ccui.ScrollView:create()) S(2, ccui.Button:create()) P[1]:addChild(P[2]) RET(1) end)
at(1, function() cc.Director:getInstance():getRunningScene():addChild(P[1]) end)
at(3, function() RM(P[1], 1) end)
at(4, function() TA(P[2], 1001, "move", 2.75) end)
at(5, function() S(3, cc.Sprite:create("tests/fixtures/particles/dot.png")) RET(3) P[3]:addChild(P[1]) end)
at(6, function() RM(P[1], 1) end)
at(8, function() FINISH() end)
