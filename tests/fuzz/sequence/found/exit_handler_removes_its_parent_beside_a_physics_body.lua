-- A layer's exit handler removes its parent while the parent exits with the
-- scene, and a node below carries a physics body: the bodies' removal walk
-- over the parent's children cut its exit walk short, and the widget after
-- the layer never exited (it ran on outside any scene).
require "sequence_prelude"
at(19, function() S(32, cc.Node:create()) RET(32) S(33, cc.Layer:create()) P[32]:addChild(P[33]) S(34, cc.Node:create()) P[33]:addChild(P[34]) TA(P[34], 1003, "move", 3.00) S(35, cc.Node:create()) P[33]:addChild(P[35]) end)
at(24, function() S(42, ccui.CheckBox:create()) P[42]:ignoreContentAdaptWithSize(false) P[42]:setContentSize({width = 40, height = 40}) P[42]:setTouchEnabled(true) P[42]:addEventListener(function(sender, event) E(42, "event" .. event) K(43, 2, function()  end) end) P[42]:setPosition(177, 170) end)
at(24, function() P[32]:addChild(P[42], 0) end)
at(30, function() S(53, cc.Sprite:create("tests/fixtures/particles/dot.png")) P[53]:setPosition(231, 154) P[53]:setPhysicsBody(cc.PhysicsBody:createBox({width = 40, height = 40})) P[53]:getPhysicsBody():setContactTestBitmask(-1) end)
at(30, function() P[34]:addChild(P[53], -1) end)
at(33, function() P[33]:registerScriptHandler(function(event) NE(33, event) if event == "exit" then K(58, 2, function() if ANC(P[33], "top", true) then ANC(P[33], "top", true):removeFromParent() end end) end end) NH(33) end)
at(39, function() cc.Director:getInstance():getRunningScene():addChild(P[32]) end)
at(39, function() STACK = STACK + 1 cc.Director:getInstance():pushScene(cc.TransitionRotoZoom:create(0.23, S(64, cc.Scene:create()))) TRANS_UNTIL = math.max(TRANS_UNTIL, FRAME() + 17) end)
at(45, function() STACK = 1 cc.Director:getInstance():popToRootScene() end)
at(46, function() S(92, cc.Scene:createWithPhysics()) end)
at(46, function() STACK = STACK + 1 cc.Director:getInstance():pushScene(P[92]) end)
at(50, function() FINISH() end)
