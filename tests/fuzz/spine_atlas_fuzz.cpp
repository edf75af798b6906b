// Texture atlases: whatever reads must describe regions inside their pages.

#include "FuzzSupport.h"

#include "spine/runtime/Atlas.h"

#include <cstdlib>

// Parses the input as an atlas, ends quietly if it is refused, and aborts if an accepted region
// has an empty size, leaves the 0 to 1 texture range or cannot be found by name.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::quietLog();
    std::unique_ptr<spine::Atlas> atlas =
        spine::Atlas::create(reinterpret_cast<const char*>(data), size, "", nullptr, false);
    if (!atlas)
        return 0;
    for (const auto& region : atlas->getRegions()) {
        const spine::AtlasPage& page = *region->page;
        if (page.width <= 0 || page.height <= 0 || region->u < 0 || region->v < 0 || region->u2 > 1 ||
            region->v2 > 1 || region->originalWidth <= 0 || region->originalHeight <= 0)
            std::abort();
        // A hit is enough; it need not be this same region.
        if (atlas->findRegion(region->name) == nullptr)
            std::abort();
    }
    return 0;
}
