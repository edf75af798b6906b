-- seed 326, 240 frames, at most 10 calls a frame: an exit handler moves an ancestor that is exiting into the running scene
require "sequence_prelude"
at(6, function() S(7, cc.RenderTexture:create(77, 57)) end)
at(6, function() cc.Director:getInstance():getRunningScene():addChild(P[7]) end)
at(12, function() S(26, ccui.PageView:create()) S(27, ccui.Layout:create()) P[26]:addPage(P[27]) S(28, cc.Follow:create(P[26])) P[27]:runAction(P[28]) R(27, 28) S(29, ccui.Layout:create()) P[26]:addPage(P[29]) HOLD(6, 27) HOLD(7, 29) end)
at(12, function() S(31, ccui.Button:create()) end)
at(12, function() P[7]:addChild(P[31], 0) end)
at(16, function() cc.Director:getInstance():replaceScene(cc.TransitionProgressInOut:create(0.12, S(44, cc.Scene:create()))) TRANS_UNTIL = math.max(TRANS_UNTIL, FRAME() + 11) end)
at(17, function() P[31]:registerScriptHandler(function(event) NE(31, event) if event == "enter" then K(46, 2, function()  end) end end) NH(31) end)
at(23, function() if L(31) then MOVE(P[26], P[31]) end end)
at(24, function() P[29]:registerScriptHandler(function(event) NE(29, event) if event == "exit" then K(60, 1, function() if L(44) then MOVE(P[31], P[44]) end end) end end) NH(29) end)
at(40, function() if L(27) then P[27]:stopAllActions() end DROP_ALL() end)
