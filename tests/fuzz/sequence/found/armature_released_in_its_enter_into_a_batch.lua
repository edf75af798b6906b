-- An armature whose enter handler drops the last hold on it and removes it,
-- added to a studio batch node: the batch adopted the freed armature after
-- the add returned.
require "sequence_prelude"
at(1, function() ccs.ArmatureDataManager:getInstance():addArmatureFileInfo("tests/fixtures/studio/armature/hero.ExportJson") S(1, ccs.Armature:create("hero")) HOLD(2, 1) P[1]:registerScriptHandler(function(event) E(1, event) if event == "enterTransitionFinish" then K(3, 1, function() DROP(2); if MVI(P[1]) then P[1]:removeFromParent(false) end end) end end) end)
at(1, function() S(4, ccs.BatchNode:create()) cc.Director:getInstance():getRunningScene():addChild(P[4]) end)
at(2, function() P[4]:addChild(P[1], 2) end)
