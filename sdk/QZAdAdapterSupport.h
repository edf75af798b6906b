#pragma once
// Helpers shared by the network adapters: the adapter as its library
// objects' listener (held weakly, so a destroyed adapter hears nothing),
// the network record's texts, 64-bit placement ids, and delays on the
// director's clock.

#include "sdk/QZAdNetworkConfig.h"
#include "sdk/networks/QZFakeAdNetwork.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qz {

// The adapter (a subclass of a base with enable_shared_from_this and of
// fakenet::Listener) as a weak listener reference.
template <class Adapter>
std::weak_ptr<fakenet::Listener> weakListener(Adapter* adapter)
{
    return std::shared_ptr<fakenet::Listener>(adapter->shared_from_this(), static_cast<fakenet::Listener*>(adapter));
}

// A text field of the network record ("" when the record or field is gone).
std::string recordText(const std::weak_ptr<QZAdNetworkConfig>& record, std::optional<std::string> QZAdNetworkConfig::*field);

// A placement id: the whole text read as a signed 64-bit decimal integer.
// False (and *out untouched) for an empty text, trailing characters or a
// value outside the range.
bool parsePlacementId(const std::string& text, int64_t* out);

// Runs the function once after the delay in seconds, on the director's
// clock (the scheduler's frame deltas).
void runAfterDelay(double seconds, std::function<void()> function);

} // namespace qz
