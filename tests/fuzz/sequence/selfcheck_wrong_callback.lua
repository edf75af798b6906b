-- The tester's own check: a call-function action run on node 1 without R()
-- saying so, as if another action's function had been called there. The
-- callback's check must fail the run, and shrinking must keep only the
-- calls the failure needs (the node in the scene, the action, the run).
require "sequence_prelude"
at(0, function() S(1, cc.Node:create()) end)
at(0, function() cc.Director:getInstance():getRunningScene():addChild(P[1]) end)
at(1, function() P[1]:setPosition(10, 20) end)
at(2, function() S(3, cc.CallFunc:create(function(sender) H(3, sender) end)) C(3, 3) end)
at(2, function() P[1]:runAction(cc.Sequence:create(cc.DelayTime:create(0.05), P[3])) end)
at(2, function() S(2, cc.Sprite:create("tests/fixtures/particles/dot.png")) end)
at(2, function() P[1]:addChild(P[2]) end)
at(3, function() collectgarbage("collect") end)
