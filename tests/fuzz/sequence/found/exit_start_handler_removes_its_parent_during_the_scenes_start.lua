-- A node's exit-transition-start handler removes its parent while the scene's
-- transition starts: the parent exits during its own start walk, and its
-- exit transition start must not come after its exit.
require "sequence_prelude"
at(0, function() S(2, ccui.Button:create()) end)
at(0, function() cc.Director:getInstance():getRunningScene():addChild(P[2]) end)
at(3, function() S(6, cc.Node:create()) end)
at(3, function() P[2]:addChild(P[6], 2) end)
at(4, function() S(7, cc.Node:create()) end)
at(4, function() P[7]:retain() end)
at(6, function() S(12, cc.Sprite:create("tests/fixtures/particles/dot.png")) P[12]:setPosition(237, 163) P[12]:setPhysicsBody(cc.PhysicsBody:createBox({width = 40, height = 40})) P[12]:getPhysicsBody():setContactTestBitmask(-1) end)
at(6, function() P[6]:addChild(P[12], 0) end)
at(8, function() P[7]:registerScriptHandler(function(event) NE(7, event) if event == "exitTransitionStart" then K(16, 2, function() if UPI(P[7]) then UPI(P[7]):removeFromParent() end end) end end) NH(7) end)
at(8, function() P[6]:addChild(P[7], 2) end)
at(10, function() S(21, cc.Scene:create()) end)
at(10, function() cc.Director:getInstance():pushScene(cc.TransitionProgressInOut:create(0.31, P[21])) STACK = STACK + 1 TRANS_UNTIL = math.max(TRANS_UNTIL, FRAME() + 22) end)
at(14, function() P[2]:registerScriptHandler(function(event) NE(2, event) if event == "enter" then K(27, 2, function()  end) end end) NH(2) end)
at(16, function() P[12]:registerScriptHandler(function(event) NE(12, event) if event == "exit" then K(34, 1, function() if MVI(P[7]) then P[7]:removeFromParent() end end) end end) NH(12) end)
at(16, function() cc.Director:getInstance():popToRootScene() STACK = 1 end)
at(18, function() P[2]:addChild(P[7], -1) end)
at(47, function() cc.Director:getInstance():pushScene(cc.TransitionZoomFlipX:create(0.20, S(126, cc.Scene:create()))) STACK = STACK + 1 TRANS_UNTIL = math.max(TRANS_UNTIL, FRAME() + 15) end)
at(60, function() if L(7) then P[7]:release() end end)
