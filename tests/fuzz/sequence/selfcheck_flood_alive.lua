-- The tester's own check of the flood oracle: scene 1's update asks for a
-- new scene by a fade once (a flood of one): the new scene comes in, scene
-- 1 leaves and is cleaned up: quiet. Then a timer asks for a new scene by a
-- move-in on each of three frames for scene 5's flood, and each transition
-- made is kept, as an engine that never lets them go would look: the
-- oracle must fail the run with more than two transitions alive, and
-- shrinking keeps the one call it needs.
require "sequence_prelude"
local made = TR
function TR(...)
    local t = made(...)
    if t and KEEP_THEM then
        t:retain()
    end
    return t
end
at(1, function() S(1, cc.Scene:create()) P[1]:registerScriptHandler(function(event) NE(1, event) end) NH(1) FLOOD_START(1, 1, "TransitionFade", 0.1, nil, 1, 2, nil) P[1]:scheduleUpdateWithPriorityLua(function(dt) FLOOD(1) end, 0) OWN(1, function() REPLACE(P[1]) end) end)
at(25, function() KEEP_THEM = true S(5, cc.Scene:create()) P[5]:registerScriptHandler(function(event) NE(5, event) end) NH(5) FLOOD_START(5, 5, "TransitionMoveInL", 0.2, nil, 3, 6, nil) P[9] = cc.Director:getInstance():getScheduler():scheduleScriptFunc(function(dt) FLOOD(5) end, 0, false) end)
