#include "studio/SceneComponentRegistry.h"

namespace ccs {

void registerSceneComponentClasses()
{
}

} // namespace ccs
