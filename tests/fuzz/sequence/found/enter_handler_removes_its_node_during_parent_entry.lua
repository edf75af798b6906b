-- seed 5, 120 frames, at most 6 calls a frame
require "sequence_prelude"
at(22, function() S(39, cc.SpriteBatchNode:create("tests/fixtures/particles/dot.png")) S(40, cc.Sprite:createWithTexture(P[39]:getTexture())) P[39]:addChild(P[40]) S(41, cc.Follow:create(P[39])) P[40]:runAction(P[41]) R(40, 41) HOLD(5, 40) end)
at(24, function() P[40]:registerScriptHandler(function(event) NE(40, event) if event == "enter" then K(42, 1, function() if MVI(P[40]) then P[40]:removeFromParent() end end) end end) NH(40) end)
at(36, function() cc.Director:getInstance():getRunningScene():addChild(P[39]) end)
at(46, function() cc.Director:getInstance():getRunningScene():addChild(P[40]) end)
at(60, function() if L(40) then P[40]:stopAllActions() end DROP_ALL() end)
