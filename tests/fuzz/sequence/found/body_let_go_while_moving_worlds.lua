-- A running physics scene added as a child of another physics scene: its
-- body leaves the first world on its way into the second, the contact's
-- separate handler takes the body off its node, and the second world took
-- the freed body.
require "sequence_prelude"
at(1, function() S(1, cc.Scene:createWithPhysics()) cc.Director:getInstance():replaceScene(P[1]) end)
at(3, function() S(2, cc.Sprite:create("tests/fixtures/particles/dot.png")) P[2]:setPosition(240, 160) P[2]:setPhysicsBody(cc.PhysicsBody:createBox({width = 40, height = 40})) P[2]:getPhysicsBody():setContactTestBitmask(-1) P[1]:addChild(P[2]) end)
at(3, function() S(3, cc.Sprite:create("tests/fixtures/particles/dot.png")) P[3]:setPosition(245, 160) P[3]:setPhysicsBody(cc.PhysicsBody:createBox({width = 40, height = 40})) P[3]:getPhysicsBody():setContactTestBitmask(-1) P[1]:addChild(P[3]) end)
at(3, function() S(4, cc.EventListenerPhysicsContact:create()) P[4]:registerScriptHandler(function(contact) E(4, "contact56") if OK(P[2]) then P[2]:setPhysicsBody(nil) end return true end, 56) cc.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(P[4], 1) end)
at(8, function() S(5, cc.Scene:createWithPhysics()) P[5]:retain() P[5]:addChild(P[1]) end)
at(10, function() P[1]:removeFromParent() P[5]:release() end)
