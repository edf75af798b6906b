/*
 * Fills the object factory with one creator function per reader class name, so that code holding
 * only the name can create the reader. registerWidgetReaderClasses adds the names listed here and
 * then calls the two functions that add the text and container readers, so one call covers them
 * all. A small text helper for XML booleans sits beside it.
 */
#include "studio/reader/WidgetReaderRegistry.h"

#include "studio/ComAudio.h"
#include "studio/reader/ButtonReader.h"
#include "studio/reader/CheckBoxReader.h"
#include "studio/reader/GameMapReader.h"
#include "studio/reader/ImageViewReader.h"
#include "studio/reader/LoadingBarReader.h"
#include "studio/reader/ParticleReader.h"
#include "studio/reader/SingleNodeReader.h"
#include "studio/reader/SpriteReader.h"

#include "base/ObjectFactory.h"

#include <cstring>

namespace ccs {

void registerWidgetReaderClasses()
{
    using cc::ObjectFactory;
    ObjectFactory* factory = ObjectFactory::getInstance();
    factory->registerType(ObjectFactory::TInfo("SingleNodeReader", &SingleNodeReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("SpriteReader", &SpriteReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("ParticleReader", &ParticleReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("GameMapReader", &GameMapReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("ButtonReader", &ButtonReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("CheckBoxReader", &CheckBoxReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("ImageViewReader", &ImageViewReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("LoadingBarReader", &LoadingBarReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("ComAudio", &ComAudio::createInstance));
    registerTextWidgetReaderClasses();
    registerContainerWidgetReaderClasses();
}

namespace xmltext {

bool isTrue(const char* text)
{
    // The null test must come first, since strcmp needs a real string. The match is
    // case-sensitive: "true" and "1" both give false.
    return text && std::strcmp(text, "True") == 0;
}

} // namespace xmltext

} // namespace ccs
