-- The tester's own check of the end the sequence asked for: a line notes
-- an end as asked and makes no request, as an engine that lost the pop of
-- the last scene would. The run must fail because the director went on,
-- and shrinking must keep that one call.
require "sequence_prelude"
at(0, function() S(1, cc.Node:create()) cc.Director:getInstance():getRunningScene():addChild(P[1]) end)
at(1, function() P[1]:setPosition(10, 20) end)
at(2, function() ASK_END() end)
