-- A node in a physics scene removed with a text widget under it, and under
-- that a sprite with a body touching another: taking the body out of the
-- world ends the contact, whose handler removes the text widget and so frees
-- it, while the removal still walked the widget's children.
require "sequence_prelude"
at(1, function() S(1, cc.Scene:createWithPhysics()) cc.Director:getInstance():replaceScene(P[1]) end)
at(3, function() S(2, cc.Node:create()) P[1]:addChild(P[2]) end)
at(3, function() S(3, ccui.Text:create("w3", "Arial", 14)) P[2]:addChild(P[3]) end)
at(3, function() S(4, cc.Sprite:create("tests/fixtures/particles/dot.png")) P[4]:setPosition(240, 160) P[4]:setPhysicsBody(cc.PhysicsBody:createBox({width = 40, height = 40})) P[4]:getPhysicsBody():setContactTestBitmask(-1) P[3]:addChild(P[4]) end)
at(3, function() S(5, cc.Sprite:create("tests/fixtures/particles/dot.png")) P[5]:setPosition(245, 160) P[5]:setPhysicsBody(cc.PhysicsBody:createBox({width = 40, height = 40})) P[5]:getPhysicsBody():setContactTestBitmask(-1) P[1]:addChild(P[5]) end)
at(3, function() S(6, cc.EventListenerPhysicsContact:create()) P[6]:registerScriptHandler(function(contact) E(6, "contact56") if OK(P[3]) and P[3]:getParent() then P[3]:removeFromParent() end return true end, 56) cc.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(P[6], 1) end)
at(8, function() P[2]:removeFromParent() end)
