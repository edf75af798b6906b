#include "studio/reader/WidgetReaderRegistry.h"

namespace ccs {

void registerTextWidgetReaderClasses()
{
}

} // namespace ccs
