-- The tester's own check that a removal with cleanup is heard by every node
-- it reaches: node 1, watched, in the running scene, is removed with
-- cleanup (exit, then cleanup): quiet. Then node 2, in a layer never shown,
-- gets a handler that does not report its events while the oracle watches
-- it, as an engine that sent it no cleanup would look; the layer's removal
-- with cleanup must fail the run, and shrinking must keep the three calls it
-- needs.
require "sequence_prelude"
at(0, function() S(1, cc.Node:create()) cc.Director:getInstance():getRunningScene():addChild(P[1]) P[1]:registerScriptHandler(function(event) NE(1, event) end) NH(1) end)
at(0, function() S(3, cc.Layer:create()) RET(3) S(4, cc.Node:create()) RET(4) P[4]:addChild(P[3]) end)
at(1, function() RM(P[1], 1) end)
at(2, function() S(2, cc.Node:create()) P[3]:addChild(P[2]) P[2]:registerScriptHandler(function(event) end) NH(2) end)
at(3, function() RM(P[3], 1) end)
