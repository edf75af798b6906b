-- A touch listener with scene-graph priority whose began handler removes
-- its own target, then reads the event's current target.
require "sequence_prelude"
at(0, function() S(1, cc.Sprite:create("tests/fixtures/particles/dot.png")) P[1]:setPosition(100, 100) cc.Director:getInstance():getRunningScene():addChild(P[1]) end)
at(1, function() S(2, cc.EventListenerTouchOneByOne:create()) P[2]:registerScriptHandler(function(touch, ev) E(2, "began") K(3, 1, function() if MV(P[1]) then P[1]:removeFromParent(true) end; do local t = ev:getCurrentTarget() if OK(t) then t:getName() end end end) return true end, 40) cc.Director:getInstance():getEventDispatcher():addEventListenerWithSceneGraphPriority(P[2], P[1]) end)
at(2, function() TAP(P[1]) end)
