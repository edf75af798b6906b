-- seed 249, 240 frames, at most 10 calls a frame: an exit-transition-start handler removes its node while a widget event removes it
require "sequence_prelude"
at(66, function() S(154, ccui.CheckBox:create()) P[154]:ignoreContentAdaptWithSize(false) P[154]:setContentSize({width = 40, height = 40}) P[154]:setTouchEnabled(true) P[154]:addEventListener(function(sender, event) E(154, "event" .. event) K(155, 2, function() if MVI(sender) then sender:removeFromParent(true) end end) end) P[154]:setPosition(302, 89) end)
at(66, function() cc.Director:getInstance():getRunningScene():addChild(P[154]) end)
at(66, function() TAP(P[154]) end)
at(71, function() P[154]:registerScriptHandler(function(event) NE(154, event) if event == "exitTransitionStart" then K(166, 1, function() if MVI(P[154]) then P[154]:removeFromParent(false) end end) end end) NH(154) end)
at(82, function() TAP(P[154]) end)
