/*
 * Registers the layout, scroll view, list view and page view readers with the object factory by
 * name, so that code holding just a class name, such as the XML converter, can append "Reader" and
 * ask for the matching object.
 */
#include "studio/reader/LayoutReader.h"
#include "studio/reader/ListViewReader.h"
#include "studio/reader/PageViewReader.h"
#include "studio/reader/ScrollViewReader.h"
#include "studio/reader/WidgetReaderRegistry.h"

#include "base/ObjectFactory.h"

namespace ccs {

void registerContainerWidgetReaderClasses()
{
    using cc::ObjectFactory;
    ObjectFactory* factory = ObjectFactory::getInstance();
    factory->registerType(ObjectFactory::TInfo("LayoutReader", &LayoutReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("ScrollViewReader", &ScrollViewReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("ListViewReader", &ListViewReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("PageViewReader", &PageViewReader::createInstance));
}

} // namespace ccs
