-- The tester's own check of the enter/exit oracle: node 1 enters, moves
-- under node 2 (an exit and an enter, quiet), leaves with it, and then a
-- line hands its handler an exit it never entered for, as an engine that
-- sent an exit twice would. The oracle must fail the run with that, and
-- shrinking must keep the five calls it needs (not the position or the
-- sprite).
require "sequence_prelude"
at(0, function() S(1, cc.Node:create()) P[1]:registerScriptHandler(function(event) NE(1, event) end) NH(1) cc.Director:getInstance():getRunningScene():addChild(P[1]) end)
at(1, function() S(2, cc.Node:create()) cc.Director:getInstance():getRunningScene():addChild(P[2]) end)
at(1, function() P[1]:setPosition(10, 20) end)
at(2, function() MOVE(P[1], P[2]) end)
at(2, function() S(3, cc.Sprite:create("tests/fixtures/particles/dot.png")) P[2]:addChild(P[3]) end)
at(3, function() P[2]:removeFromParent() end)
at(4, function() NE(1, "exit") end)
