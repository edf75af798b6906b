-- The tester's own check of the node event oracle's order: node 1 enters
-- (and hears its scene's finish), leaves with exit-transition-start, exit
-- and cleanup, all quiet; then a line hands its handler a transition finish
-- after that cleanup, as an engine that sent it to a node a handler had
-- removed would. The oracle must fail the run with that, and shrinking must
-- keep the three calls it needs (not the position or the sprite).
require "sequence_prelude"
at(0, function() S(1, cc.Node:create()) P[1]:registerScriptHandler(function(event) NE(1, event) end) NH(1) cc.Director:getInstance():getRunningScene():addChild(P[1]) end)
at(1, function() S(2, cc.Sprite:create("tests/fixtures/particles/dot.png")) P[1]:addChild(P[2]) end)
at(1, function() P[1]:setPosition(10, 20) end)
at(2, function() P[1]:retain() P[1]:removeFromParent() end)
at(3, function() NE(1, "enterTransitionFinish") end)
at(4, function() P[1]:release() end)
