-- Node 37's cleanup handler removes pooled node 35, gives it a new move and
-- puts it under node 39, which node 37's walk reaches next: the walk reaches
-- node 35 too and stops the move.
require "sequence_prelude"
at(20, function() S(40, cc.Node:create()) RET(40) S(36, cc.Node:create()) S(35, cc.Node:create()) RET(35) P[35]:registerScriptHandler(function(event) NE(35, event) end) NH(35) P[40]:addChild(P[36]) P[36]:addChild(P[35]) end)
at(20, function() S(37, cc.Node:create()) S(38, cc.Node:create()) S(39, cc.Node:create()) P[37]:addChild(P[38]) P[37]:addChild(P[39]) P[40]:addChild(P[37]) P[37]:registerScriptHandler(function(event) NE(37, event) if event == "cleanup" then K(41, 1, function() RMN(P[35]); if L(35) then TA(P[35], 1005, "move", 1.33) end; if L(39) and L(35) and P[35]:getParent() == nil then P[39]:addChild(P[35]) AHEAD(P[35]) end end) end end) NH(37) end)
at(23, function() RMC(P[40], P[37], 1) end)
at(28, function() FINISH() end)
