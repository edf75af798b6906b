-- A node removed from its parent without cleanup while an action runs on
-- it, then dropped. The action manager keeps the action, which keeps the
-- node, which keeps the action manager: the director's end left that cycle
-- alive (under the sanitizers, the leak checker reported the node, the
-- action, the scene, the scheduler, the action manager and the event
-- dispatcher at exit).
require "sequence_prelude"
at(0, function() S(1, cc.Node:create()) end)
at(0, function() cc.Director:getInstance():getRunningScene():addChild(P[1]) end)
at(0, function() P[1]:runAction(cc.FadeOut:create(5)) end)
at(1, function() P[1]:removeFromParent(false) end)
