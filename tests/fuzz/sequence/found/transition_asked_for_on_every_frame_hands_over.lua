-- Scene 16's update asks for scene 17 by a new radial-progress transition
-- on every frame: no more than two transitions live at once, and scene 17
-- comes in on time with what was shown on the way cleaned up.
require "sequence_prelude"
at(10, function() S(16, cc.Scene:create()) P[16]:registerScriptHandler(function(event) NE(16, event) end) NH(16) S(17, cc.Scene:create()) RET(17) P[17]:registerScriptHandler(function(event) NE(17, event) end) NH(17) FLOOD_START(16, 16, "TransitionProgressVertical", 0.17, 17, nil, nil, nil) P[16]:scheduleUpdateWithPriorityLua(function(dt) FLOOD(16) end, 0) OWN(16, function() REPLACE(P[16]) end) end)
at(45, function() FINISH() end)
