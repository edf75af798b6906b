-- A sprite added under a kept letter of a TrueType label, the label's text
-- shortened past the letter, the sprite moved to the scene and freed there:
-- the label's batch list still held it, and the label's end touched it.
require "sequence_prelude"
at(1, function() S(1, cc.Label:createWithTTF("ttf 1", "tests/fixtures/fonts/DejaVuSans.ttf", 21)) end)
at(1, function() cc.Director:getInstance():getRunningScene():addChild(P[1]) end)
at(2, function() SL(2, P[1]:getLetter(3)) if P[2] then P[2]:retain() end end)
at(2, function() S(3, cc.Sprite:create("tests/fixtures/particles/dot.png")) end)
at(2, function() P[2]:addChild(P[3]) end)
at(3, function() P[1]:setString("t") end)
at(5, function() P[3]:retain() P[3]:removeFromParent() end)
at(5, function() cc.Director:getInstance():getRunningScene():addChild(P[3]) P[3]:release() end)
at(6, function() P[3]:removeFromParent() end)
at(8, function() P[1]:removeFromParent() end)
at(8, function() P[2]:release() end)
