-- The tester's own check of the request oracle: a fade to scene 2 that
-- the sequence expects to run once the transition is over: quiet. Then,
-- after a fade to scene 4 with that expectation, a line replaces the scene
-- with scene 6 behind the director's methods the prelude watches, as an
-- engine that carried out a request it should have dropped would look (the
-- scene switch oracle, which would see it too, is turned off): the oracle
-- must fail the run once the fade is over, and shrinking keeps the two
-- calls it needs.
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
-- The scene switch oracle's model off, as after requests it cannot follow.
function NO_MODEL()
    local function up(f, name)
        for u = 1, 30 do
            local key, value = debug.getupvalue(f, u)
            if key == name then
                return value, u
            end
            if key == nil then
                break
            end
        end
    end
    local request = up(up(cc.Director.replaceScene, "note"), "request")
    local _, u = up(request, "MODEL_OFF")
    debug.setupvalue(request, u, true)
end
at(1, function() S(2, cc.Scene:create()) EXPECT_RUNNING(1, 2, FRAME() + 15) OWN(1, function() REPLACE(TR("TransitionFade", 0.1, P[2])) end) TRANS(0.1) end)
at(20, function() NO_MODEL() S(4, cc.Scene:create()) EXPECT_RUNNING(3, 4, FRAME() + 15) OWN(3, function() REPLACE(TR("TransitionFade", 0.1, P[4])) end) TRANS(0.1) end)
at(24, function() UNSEEN("replaceScene", S(6, cc.Scene:create())) end)
