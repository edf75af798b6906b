-- seed 7, 120 frames, at most 6 calls a frame
require "sequence_prelude"
at(5, function() S(2, cc.TMXTiledMap:create("tests/fixtures/tmx/several_tilesets.tmx")) end)
at(5, function() cc.Director:getInstance():getRunningScene():addChild(P[2]) end)
at(17, function() P[2]:registerScriptHandler(function(event) NE(2, event) if event == "exit" then K(28, 1, function() if MVI(P[2]) then P[2]:removeFromParent() end end) end end) NH(2) end)
at(17, function() P[2]:removeFromParent(false) end)
