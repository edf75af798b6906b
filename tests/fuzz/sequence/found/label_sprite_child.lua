-- A sprite added to a TrueType label without a tag, then removed: the
-- label's batch list kept the sprite after it was freed, and the label's
-- end (here the director's, at exit) touched it.
require "sequence_prelude"
at(0, function() S(1, cc.Label:createWithTTF("seq", "tests/fixtures/fonts/DejaVuSans.ttf", 12)) end)
at(0, function() cc.Director:getInstance():getRunningScene():addChild(P[1]) end)
at(0, function() S(2, cc.Sprite:create("tests/fixtures/particles/dot.png")) end)
at(0, function() P[1]:addChild(P[2], 1) end)
at(1, function() P[2]:removeFromParent() end)
