-- seed 29, 120 frames, at most 6 calls a frame
require "sequence_prelude"
at(13, function() S(15, ccui.Layout:create()) S(16, ccui.Button:create()) P[15]:addChild(P[16]) S(17, cc.Follow:create(P[15])) P[16]:runAction(P[17]) R(16, 17) HOLD(2, 16) end)
at(14, function() P[16]:removeFromParent() end)
at(20, function() if L(16) then P[16]:stopAllActions() end DROP_ALL() end)
