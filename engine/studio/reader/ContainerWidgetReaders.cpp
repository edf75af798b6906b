#include "studio/reader/WidgetReaderRegistry.h"

namespace ccs {

void registerContainerWidgetReaderClasses()
{
}

} // namespace ccs
