-- A pushed scene under a slide that brings in scene 26, whose transition
-- finish handler pops it: scene 26 and its layer's timer stop with the pop.
require "sequence_prelude"
at(2, function() PUSH((function() S(6, cc.Scene:create())  return P[6] end)()) end)
at(10, function() P[30] = cc.Director:getInstance():getScheduler():scheduleScriptFunc(function(dt) E(30, "tick") K(31, 1, function() REPLACE(TR("TransitionSlideInR", 0.14, (function() S(26, cc.Scene:create()) S(27, cc.Layer:create()) P[26]:addChild(P[27]) SU(P[27], 1001) TA(P[27], 1002, "timer", 0.09) S(28, cc.EventListenerTouchOneByOne:create()) P[28]:registerScriptHandler(function(touch, ev) E(28, "began") AMBIENT(P[27], "touch listener") return true end, 40) cc.Director:getInstance():getEventDispatcher():addEventListenerWithSceneGraphPriority(P[28], P[27]) P[26]:registerScriptHandler(function(event) NE(26, event) if event == "enterTransitionFinish" then K(29, 1, function() if STACK > 1 then POP() end end) end end) NH(26) return P[26] end)())) TRANS(0.14) end) end, 0.04, false) end)
at(70, function() FINISH() end)
