-- The tester's own check of the transition-child oracle: a fade is given
-- as a child to a holder off the stage, which it does not show (the engine
-- takes it), and the oracle is told that it shows it, as an engine that
-- added a transition under a scene it shows would look: the run must fail,
-- and shrinking keeps the one call it needs.
require "sequence_prelude"
at(1, function() S(1, cc.Node:create()) RET(1) TCHILD(P[1], TR("TransitionFade", 0.2, S(2, cc.Scene:create()))) end)
