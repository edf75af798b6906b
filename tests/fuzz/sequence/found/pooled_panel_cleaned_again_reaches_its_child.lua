-- A pooled panel cleaned up by a walk, then removed with cleanup: that
-- separate removal sends "cleanup" again to the panel and its child.
require "sequence_prelude"
at(3, function() S(11, cc.Node:create()) RET(11) S(12, cc.Layer:create()) RET(12) P[11]:addChild(P[12]) S(13, cc.Node:create()) P[12]:addChild(P[13]) P[12]:registerScriptHandler(function(event) NE(12, event) end) NH(12) P[13]:registerScriptHandler(function(event) NE(13, event) end) NH(13) TA(P[13], 1001, "move", 1.62) end)
at(4, function() CLEAN(P[12], 1) end)
at(8, function() if L(11) and L(12) then RMC(P[11], P[12], 1) end end)
at(12, function() FINISH() end)
