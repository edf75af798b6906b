-- A tile map's enter handler removes the pages of the page view it is in, while
-- the page entering it has not sent its own enter: the page leaves with no
-- exit transition start (nor exit) before an enter.
require "sequence_prelude"
at(95, function() S(251, ccui.PageView:create()) S(252, ccui.Layout:create()) P[251]:addPage(P[252]) S(253, cc.Follow:create(P[251])) P[252]:runAction(P[253]) R(252, 253) S(254, ccui.Layout:create()) P[251]:addPage(P[254]) HOLD(28, 252) HOLD(29, 254) end)
at(116, function() S(319, ccui.ScrollView:create()) S(320, ccui.Button:create()) P[319]:addChild(P[320]) S(321, cc.Follow:create(P[319])) P[320]:runAction(P[321]) R(320, 321) HOLD(44, 320) end)
at(121, function() P[252]:registerScriptHandler(function(event) NE(252, event) if event == "exit" then K(344, 2, function()  end) end end) NH(252) end)
at(176, function() S(477, cc.TMXTiledMap:create("tests/fixtures/tmx/several_tilesets.tmx")) end)
at(176, function() P[252]:addChild(P[477], 2) end)
at(182, function() cc.Director:getInstance():replaceScene(cc.TransitionSplitCols:create(0.27, S(499, cc.Scene:createWithPhysics()))) TRANS_UNTIL = math.max(TRANS_UNTIL, FRAME() + 20) end)
at(182, function() cc.Director:getInstance():pushScene(cc.TransitionJumpZoom:create(0.29, S(500, cc.Scene:createWithPhysics()))) STACK = STACK + 1 TRANS_UNTIL = math.max(TRANS_UNTIL, FRAME() + 21) end)
at(195, function() cc.Director:getInstance():popScene() STACK = STACK - 1 end)
at(202, function() P[477]:registerScriptHandler(function(event) NE(477, event) if event == "enter" then K(572, 1, function() if L(251) then P[251]:removeAllChildren() end end) end end) NH(477) end)
at(212, function() P[499]:addChild(P[319], 2) end)
at(229, function() P[319]:addChild(P[251], 1) end)
at(235, function() if L(252) then P[252]:stopAllActions() end end)
at(235, function() if L(320) then P[320]:stopAllActions() end end)
at(235, function() DROP_ALL() end)
