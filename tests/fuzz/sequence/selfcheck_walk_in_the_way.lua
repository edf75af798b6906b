-- The tester's own check of the checks of walks inside walks: node 3's
-- cleanup handler removes node 1, kept in a holder, with cleanup (a walk of
-- its own, checked at once): quiet. Then node 7's cleanup handler puts node
-- 5 under node 8, its child, in the way of its walk; node 5 has a handler
-- that does not report its events while the oracle watches it, as an
-- engine whose walk passed it by would look: node 7's removal must fail
-- the run, and shrinking keeps the holder, nodes 5 and 7 (with its
-- handler's one call) and the removal.
require "sequence_prelude"
at(1, function() S(10, cc.Node:create()) RET(10) S(1, cc.Node:create()) P[10]:addChild(P[1]) P[1]:registerScriptHandler(function(event) NE(1, event) end) NH(1) TA(P[1], 1001, "move", 2) end)
at(1, function() S(3, cc.Node:create()) P[10]:addChild(P[3]) P[3]:registerScriptHandler(function(event) NE(3, event) if event == "cleanup" then K(4, 1, function() RMN(P[1]) end) end end) NH(3) end)
at(2, function() RM(P[3], 1) end)
at(3, function() S(5, cc.Node:create()) RET(5) P[5]:registerScriptHandler(function(event) end) NH(5) end)
at(3, function() S(7, cc.Node:create()) S(8, cc.Node:create()) P[7]:addChild(P[8]) P[10]:addChild(P[7]) P[7]:registerScriptHandler(function(event) NE(7, event) if event == "cleanup" then K(9, 1, function() P[8]:addChild(P[5]) AHEAD(P[5]) end) end end) NH(7) end)
at(4, function() RM(P[7], 1) end)
