/*
 * Binds four component type names to their creation functions in the shared object factory, so a
 * scene reader, whose constructor runs this, can later create a component from the name its
 * class-name lookup returns.
 */
#include "studio/SceneComponentRegistry.h"

#include "studio/ComAttribute.h"
#include "studio/ComAudio.h"
#include "studio/ComController.h"
#include "studio/ComRender.h"

#include "base/ObjectFactory.h"

namespace ccs {

void registerSceneComponentClasses()
{
    cc::ObjectFactory* factory = cc::ObjectFactory::getInstance();
    factory->registerType(cc::ObjectFactory::TInfo("ComRender", &ComRender::createInstance));
    factory->registerType(cc::ObjectFactory::TInfo("ComAttribute", &ComAttribute::createInstance));
    factory->registerType(cc::ObjectFactory::TInfo("ComController", &ComController::createInstance));
    factory->registerType(cc::ObjectFactory::TInfo("ComAudio", &ComAudio::createInstance));
}

} // namespace ccs
