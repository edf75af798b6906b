-- A finalizer held in a global makes a node when the Lua state closes at
-- exit.
require "sequence_prelude"
at(1, function() FIN(true, function() cc.Node:create() end) end)
