-- Found: a ccexp tile map that moves (here scaled by an action), then a
-- bitmap-font label added: the GL driver crashed in the label's batch draw
-- (TextureAtlas::drawNumberOfQuads from Label::drawLetters), as it did with
-- a cc.TMXTiledMap in its place: the faster tile layer's index upload
-- changed the vertex array the atlas had left bound.
require "sequence_prelude"
at(2, function() S(1, ccexp.TMXTiledMap:create("tests/fixtures/tmx/several_tilesets.tmx")) end)
at(2, function() P[1]:retain() end)
at(7, function() S(7, cc.ScaleTo:create(0.02, -12)) end)
at(7, function() P[7]:retain() end)
at(8, function() cc.Director:getInstance():getRunningScene():addChild(P[1]) end)
at(8, function() P[1]:runAction(P[7]) R(1, 7) end)
at(9, function() S(14, cc.Label:createWithBMFont("tests/fixtures/bmfont/dejavu16.fnt", "BM 14")) end)
at(9, function() cc.Director:getInstance():getRunningScene():addChild(P[14]) end)
-- What the sequence retained, it releases (otherwise the leak checker
-- reports the map and the action at exit, under the sanitizers).
at(12, function() P[1]:release() P[7]:release() end)
