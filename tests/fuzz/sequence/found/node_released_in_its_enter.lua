-- A node whose enter handler removes it and drops the last hold on it, re-added to the scene (seed 84, shrunk)
require "sequence_prelude"
at(6, function() S(7, cc.Sprite:create("tests/fixtures/particles/dot.png")) P[7]:setPosition(235, 162) P[7]:setPhysicsBody(cc.PhysicsBody:createBox({width = 40, height = 40})) P[7]:getPhysicsBody():setContactTestBitmask(-1) end)
at(6, function() cc.Director:getInstance():getRunningScene():addChild(P[7]) end)
at(18, function() HOLD(2, 7) P[7]:registerScriptHandler(function(event) E(7, event) if event == "enter" then K(17, 1, function() if MVI(P[7]) then P[7]:removeFromParent() end; DROP(2) end) end end) end)
at(36, function() P[7]:removeFromParent() end)
at(37, function() cc.Director:getInstance():getRunningScene():addChild(P[7]) end)
