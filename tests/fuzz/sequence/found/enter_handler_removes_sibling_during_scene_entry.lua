-- seed 1, 120 frames, at most 6 calls a frame
require "sequence_prelude"
at(9, function() S(14, cc.DrawNode:create()) P[14]:drawDot({x = 27, y = 77}, 11, {r = 1, g = 0.5, b = 0, a = 1}) end)
at(9, function() cc.Director:getInstance():getRunningScene():addChild(P[14]) end)
at(10, function() S(15, cc.TMXTiledMap:create("tests/fixtures/tmx/several_tilesets.tmx")) end)
at(10, function() cc.Director:getInstance():getRunningScene():addChild(P[15]) end)
at(15, function() cc.Director:getInstance():pushScene(cc.TransitionFade:create(0.16, S(19, cc.Scene:create()))) STACK = STACK + 1 TRANS_UNTIL = math.max(TRANS_UNTIL, FRAME() + 13) end)
at(18, function() P[15]:registerScriptHandler(function(event) NE(15, event) if event == "enter" then K(24, 2, function()  end) end end) NH(15) end)
at(34, function() P[14]:registerScriptHandler(function(event) NE(14, event) if event == "enter" then K(44, 1, function() if MVI(P[14]) then P[14]:removeFromParent() end end) end end) NH(14) end)
at(62, function() cc.Director:getInstance():popScene() STACK = STACK - 1 end)
