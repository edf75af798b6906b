-- A turn-off-tiles transition made while the root scene runs (popped back
-- to) is added as a child of that scene, which it shows: the addition is
-- refused.
require "sequence_prelude"
at(56, function() S(122, cc.Scene:create()) P[122]:registerScriptHandler(function(event) NE(122, event) if event == "exit" then K(124, 1, function() PUSH(TR("TransitionFade", 0.08, S(123, cc.Scene:create()))) TRANS(0.08) end) end end) NH(122) PUSH(P[122]) end)
at(58, function() STACK = 1 cc.Director:getInstance():popToRootScene() end)
at(59, function() do local r = TIN() if r and not tolua.type(r):find("Transition") then local p = r TCHILD(p, TR("TransitionTurnOffTiles", 0.17, S(132, cc.Scene:create()))) end end end)
at(70, function() FINISH() end)
