-- Node 21's cleanup handler removes pooled node 19 with cleanup, puts it
-- back with a new move and removes it again: each removal is a walk of its
-- own, and the second stops the move.
require "sequence_prelude"
at(10, function() S(24, cc.Node:create()) RET(24) S(20, cc.Node:create()) S(19, cc.Node:create()) RET(19) P[19]:registerScriptHandler(function(event) NE(19, event) end) NH(19) P[24]:addChild(P[20]) P[20]:addChild(P[19]) end)
at(10, function() S(21, cc.Node:create()) S(22, cc.Node:create()) S(23, cc.Node:create()) P[21]:addChild(P[22]) P[21]:addChild(P[23]) P[24]:addChild(P[21]) P[21]:registerScriptHandler(function(event) NE(21, event) if event == "cleanup" then K(25, 1, function() RMN(P[19]); if L(20) and L(19) and P[19]:getParent() == nil then P[20]:addChild(P[19]) end; if L(19) then TA(P[19], 1006, "move", 1.08) end; RMN(P[19]) end) end end) NH(21) end)
at(12, function() CLEAN(P[21], 1) end)
at(18, function() FINISH() end)
