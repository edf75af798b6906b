-- The tester's own check of the departure oracle: scene 1, made ahead and
-- kept, with a watched child that runs a move, is given up while pending
-- (asked for, then another scene in the same call): its walk reaches the
-- child and stops the move: quiet. Then scene 3's child 4 gets a handler
-- that does not report its events while the oracle watches it, as an
-- engine whose departure walk passed it by would look: the departure of
-- scene 3 (pushed and popped in one call) must fail the run, and shrinking
-- keeps the two calls it needs.
require "sequence_prelude"
at(1, function() S(1, cc.Scene:create()) RET(1) S(2, cc.Node:create()) P[1]:addChild(P[2]) P[2]:registerScriptHandler(function(event) NE(2, event) end) NH(2) TA(P[2], 1001, "move", 2) end)
at(2, function() DEPART(P[1], function() REPLACE(P[1]) REPLACE(S(5, cc.Scene:create())) end) end)
at(4, function() S(3, cc.Scene:create()) RET(3) S(4, cc.Node:create()) P[3]:addChild(P[4]) P[4]:registerScriptHandler(function(event) end) NH(4) end)
at(5, function() DEPART(P[3], function() PUSH(P[3]) POP() end) end)
