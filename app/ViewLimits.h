#pragma once
// The sides a view may have, in points: the same bounds for the size given
// on the command line and the one read from config.json.

namespace cc {

// The fewest and the most points on either side of the view.
constexpr int MIN_VIEW_SIDE = 1;
constexpr int MAX_VIEW_SIDE = 16384;

} // namespace cc
