-- Scene 3, made ahead and kept, ran and was replaced; given up while
-- pending (a timer asks for it, then for another scene), its departure is
-- a walk of its own: its child hears "cleanup" again.
require "sequence_prelude"
at(3, function() S(3, cc.Scene:create()) RET(3) S(4, cc.Node:create()) P[3]:addChild(P[4]) P[3]:registerScriptHandler(function(event) NE(3, event) end) NH(3) P[4]:registerScriptHandler(function(event) NE(4, event) end) NH(4) OWN(3, function() REPLACE(P[3]) end) end)
at(5, function() OWN(3, function() REPLACE(S(5, cc.Scene:create())) end) end)
at(7, function() P[15] = cc.Director:getInstance():getScheduler():scheduleScriptFunc(function(dt) E(15, "tick") K(16, 1, function() DEPART(P[3], function() REPLACE(P[3]) REPLACE(S(14, cc.Scene:create())) end) end) end, 0.02, false) end)
at(12, function() FINISH() end)
