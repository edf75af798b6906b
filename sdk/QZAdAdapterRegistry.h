#pragma once
// The ad network adapter registry: the adapter classes of every network
// family, looked up by ad kind and network type.

namespace qz {

// Registers the adapter classes present in this build and installs the
// registry as the configuration's adapter class lookup. Main thread, before
// the first configuration is parsed. Calling it again is harmless.
void registerAdAdapters();

} // namespace qz
