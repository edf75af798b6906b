-- Scene 34, made ahead and kept, ran and was replaced; off the stage its
-- child gets a new spin, then a timer pushes the scene and pops it in one
-- call: that departure stops the spin.
require "sequence_prelude"
at(13, function() S(34, cc.Scene:create()) RET(34) S(35, cc.Node:create()) P[34]:addChild(P[35]) P[34]:registerScriptHandler(function(event) NE(34, event) end) NH(34) P[35]:registerScriptHandler(function(event) NE(35, event) end) NH(35) TA(P[35], 1002, "move", 2.69) OWN(34, function() REPLACE(P[34]) end) end)
at(15, function() OWN(34, function() REPLACE(S(37, cc.Scene:create())) end) end)
at(16, function() TA(P[35], 1004, "spin", 0.87) end)
at(16, function() P[43] = cc.Director:getInstance():getScheduler():scheduleScriptFunc(function(dt) E(43, "tick") K(44, 1, function() DEPART(P[34], function() PUSH(P[34]) POP() end) end) end, 0.00, false) end)
at(25, function() FINISH() end)
