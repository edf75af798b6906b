-- A sprite whose enter handler drops the last hold on it and removes it,
-- added to a TrueType label (a sprite batch): the batch put the freed sprite
-- into its list after the add returned (seed 767, shrunk and shortened)
require "sequence_prelude"
at(1, function() S(1, cc.Sprite:create("tests/fixtures/particles/dot.png")) HOLD(2, 1) P[1]:registerScriptHandler(function(event) E(1, event) if event == "enterTransitionFinish" then K(3, 1, function() DROP(2); if MVI(P[1]) then P[1]:removeFromParent(false) end end) end end) end)
at(1, function() S(4, cc.Label:createWithTTF("ttf 4", "tests/fixtures/fonts/DejaVuSans.ttf", 21)) end)
at(1, function() cc.Director:getInstance():getRunningScene():addChild(P[4]) end)
at(2, function() P[4]:addChild(P[1], 2) end)
