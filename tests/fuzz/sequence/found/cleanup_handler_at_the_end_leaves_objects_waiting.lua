-- seed 440, 240 frames, at most 10 calls a frame: at the end, a cleanup handler drops a body and asks for a capture, so objects still wait for drawing when the process exits
require "sequence_prelude"
at(75, function() S(211, cc.Sprite:create("tests/fixtures/particles/dot.png")) P[211]:setPosition(246, 161) P[211]:setPhysicsBody(cc.PhysicsBody:createBox({width = 40, height = 40})) P[211]:getPhysicsBody():setContactTestBitmask(-1) end)
at(75, function() cc.Director:getInstance():getRunningScene():addChild(P[211]) end)
at(95, function() S(278, cc.Node:create()) end)
at(95, function() cc.Director:getInstance():getRunningScene():addChild(P[278]) end)
at(108, function() P[278]:registerScriptHandler(function(event) NE(278, event) if event == "cleanup" then K(315, 1, function() if OK(P[211]) then P[211]:setPhysicsBody(nil) end; cc.utils:captureScreen(function(ok, path) E(0, "capture") K(316, 1, function() if OK(P[62]) then P[62]:setPhysicsBody(nil) end end) end, "seq-capture-3.png") end) end end) NH(278) end)
