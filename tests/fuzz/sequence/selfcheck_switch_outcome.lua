-- The tester's own check of the scene switch oracle: a line replaces the
-- running scene with scene 2 and the same frame, behind the director's
-- methods the prelude watches, with scene 3, as an engine that ran a scene
-- nobody asked for last would. After the frame's switch scene 3 runs where
-- the requests named scene 2: the oracle must fail the run with that, and
-- shrinking keeps the one call it needs. Before that, a scene pushed with
-- an enter handler that asks for another (that one runs a frame later) and
-- a pop are quiet.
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
at(0, function() S(4, cc.Scene:create()) P[4]:registerScriptHandler(function(event) NE(4, event) if event == "enter" then K(5, 1, function() REPLACE(S(6, cc.Scene:create())) end) end end) NH(4) PUSH(P[4]) end)
at(3, function() POP() end)
at(6, function() REPLACE(S(2, cc.Scene:create())) UNSEEN("replaceScene", S(3, cc.Scene:create())) end)
