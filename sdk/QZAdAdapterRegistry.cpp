#include "sdk/QZAdAdapterRegistry.h"

namespace qz {

void registerAdAdapters() {}

} // namespace qz
