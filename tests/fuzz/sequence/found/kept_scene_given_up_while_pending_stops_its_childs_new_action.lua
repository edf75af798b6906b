-- Scene 17, made ahead and kept, ran and was replaced; off the stage its
-- child gets a new move, then the scene is asked for and given up in one
-- call: that departure stops the move.
require "sequence_prelude"
at(11, function() S(17, cc.Scene:create()) RET(17) S(18, cc.Node:create()) P[17]:addChild(P[18]) P[17]:registerScriptHandler(function(event) NE(17, event) end) NH(17) P[18]:registerScriptHandler(function(event) NE(18, event) end) NH(18) OWN(17, function() REPLACE(P[17]) end) end)
at(14, function() OWN(17, function() REPLACE(S(25, cc.Scene:create())) end) end)
at(15, function() TA(P[18], 1001, "move", 1.32) end)
at(15, function() DEPART(P[17], function() REPLACE(P[17]) REPLACE(S(29, cc.Scene:create())) end) end)
at(20, function() FINISH() end)
