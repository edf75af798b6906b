#pragma once
// Installs the ad managers (banner view, interstitial and video managers)
// as the facade's manager factory.

namespace qz {

// Main thread, before the SDK starts. Calling it again replaces the factory.
void installAdManagers();

} // namespace qz
