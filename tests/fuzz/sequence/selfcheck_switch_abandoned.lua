-- The tester's own check that a scene taken off the stack before it ran is
-- never entered: scene 2 is pushed and replaced by scene 3 in one frame;
-- then, behind the director's methods the prelude watches, a fade brings
-- scene 2 (kept meanwhile) back (a frame with a transition is not checked
-- for its outcome).
-- Once the fade is over, scene 2 runs: the oracle must fail the run with
-- that, and shrinking keeps the two calls it needs.
require "sequence_prelude"
function UNSEEN(name, ...)
    local wrapper = cc.Director[name]
    for u = 1, 10 do
        local key, value = debug.getupvalue(wrapper, u)
        if key == "original" then
            return value(cc.Director:getInstance(), ...)
        end
    end
    error("no original " .. name)
end
at(1, function() S(2, cc.Scene:create()) P[2]:retain() PUSH(P[2]) REPLACE(S(3, cc.Scene:create())) end)
at(1, function() S(4, cc.Node:create()) cc.Director:getInstance():getRunningScene():addChild(P[4]) end)
at(3, function() UNSEEN("replaceScene", cc.TransitionFade:create(0.1, P[2])) P[2]:release() end)
