-- A screen capture asked for inside a capture's callback.
require "sequence_prelude"
at(1, function() cc.utils:captureScreen(function(ok, path) E(0, "capture") K(1, 1, function() cc.utils:captureScreen(function(ok, path) E(0, "capture") end, "seq-capture-2.png") end) end, "seq-capture-1.png") end)
