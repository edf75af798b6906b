-- A cross fade whose own actions a line stops while it plays still hands
-- over to its in scene.
require "sequence_prelude"
at(1, function() REPLACE(TR("TransitionCrossFade", 0.1, S(2, cc.Scene:create()))) TRANS(0.1) end)
at(3, function() do local r = cc.Director:getInstance():getRunningScene() if r and tolua.type(r):find("Transition") then r:stopAllActions() end end end)
at(80, function() cc.Director:getInstance():getRunningScene():getName() end)
