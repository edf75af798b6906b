#include "sdk/QZAdManagerFactory.h"

namespace qz {

void installAdManagers() {}

} // namespace qz
