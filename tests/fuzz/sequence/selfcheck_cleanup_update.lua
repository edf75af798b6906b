-- The tester's own check of the cleanup oracle's updates and timers: node
-- 1, kept out of the scene in node 2, has an update (1001) and a timer
-- made of actions (1002); node 2 is cleaned up, and a line then reports
-- update 1001 as run, as an engine that kept it would. The oracle must fail
-- the run with that; shrinking keeps the three calls it needs (not the
-- timer or the position).
require "sequence_prelude"
at(0, function() S(2, cc.Node:create()) RET(2) S(1, cc.Sprite:create("tests/fixtures/particles/dot.png")) P[2]:addChild(P[1]) SU(P[1], 1001) end)
at(1, function() TA(P[1], 1002, "timer", 0.05) end)
at(1, function() P[2]:setPosition(10, 20) end)
at(2, function() CLEAN(P[2], 1) end)
at(4, function() SR(1001) end)
