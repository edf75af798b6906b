-- The tester's own check of the cleanup oracle: node 1, in the scene, runs
-- a move tagged 1001 and an update; kept, it is removed with cleanup, and
-- its cleanup handler starts a new action there (legal: it was not there
-- before the removal). All quiet. Then node 2, in a layer never shown,
-- runs a move tagged 1003, and its cleanup handler gives it another action
-- with that tag, as an engine that kept the move through the cleanup would
-- look. The oracle must fail the run at that removal, and shrinking must
-- keep the two calls it needs (not the three of node 1).
require "sequence_prelude"
at(0, function() S(1, cc.Node:create()) cc.Director:getInstance():getRunningScene():addChild(P[1]) TA(P[1], 1001, "move", 2) SU(P[1], 1002) end)
at(1, function() P[1]:registerScriptHandler(function(event) NE(1, event) if event == "cleanup" then K(3, 1, function() P[1]:runAction(cc.RotateBy:create(1, 90)) end) end end) NH(1) end)
at(2, function() RET(1) RM(P[1], 1) end)
at(3, function() S(4, cc.Layer:create()) RET(4) S(2, cc.Node:create()) P[4]:addChild(P[2]) TA(P[2], 1003, "move", 2) P[2]:registerScriptHandler(function(event) if event == "cleanup" then local a = cc.MoveBy:create(2, {x = 1, y = 1}) a:setTag(1003) P[2]:runAction(a) end end) end)
at(4, function() P[4]:setPosition(10, 20) end)
at(5, function() RM(P[2], 1) end)
