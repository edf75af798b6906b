-- A fade finishes, and a node's update pushes a scene in the tick its
-- hand-over comes (updates run before timers): the push must not be turned
-- into the fade's in scene, or the pop below ends the director before the
-- sequence's end.
require "sequence_prelude"
at(0, function() S(1, cc.Scene:create()) HOLD(1, 1) S(2, cc.TransitionFade:create(0.5, P[1])) cc.Director:getInstance():replaceScene(P[2]) end)
at(1, function() S(3, cc.Node:create()) P[1]:addChild(P[3]) end)
at(5, function() P[2]:finish() end)
at(6, function() S(4, cc.Scene:create()) HOLD(2, 4) P[3]:scheduleUpdateWithPriorityLua(function(dt) K(5, 1, function() cc.Director:getInstance():pushScene(HELDOBJ(2)) STACK = STACK + 1 end) end, 0) end)
at(10, function() cc.Director:getInstance():popScene() STACK = STACK - 1 end)
at(12, function() DROP_ALL() end)
