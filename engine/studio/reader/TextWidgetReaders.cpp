/*
 * Registers the slider and text readers with the object factory by name, and holds the helpers the
 * text readers share. The helpers turn stored alignment numbers into enum values, look for a font
 * beside the UI file and read the attributes of an XML resource element.
 */
#include "studio/reader/TextWidgetReaders.h"

#include "base/ObjectFactory.h"
#include "platform/FileUtils.h"
#include "studio/GUIReader.h"
#include "studio/reader/SliderReader.h"
#include "studio/reader/TextAtlasReader.h"
#include "studio/reader/TextBMFontReader.h"
#include "studio/reader/TextFieldReader.h"
#include "studio/reader/TextReader.h"
#include "studio/reader/WidgetReader.h"
#include "studio/reader/WidgetReaderRegistry.h"

#include <tinyxml2.h>

#include <cstring>

namespace ccs {

void registerTextWidgetReaderClasses()
{
    using cc::ObjectFactory;
    // The factory finds a maker by these strings, so a changed name here no longer matches a
    // lookup by the old one.
    ObjectFactory* factory = ObjectFactory::getInstance();
    factory->registerType(ObjectFactory::TInfo("SliderReader", &SliderReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("TextReader", &TextReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("TextAtlasReader", &TextAtlasReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("TextBMFontReader", &TextBMFontReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("TextFieldReader", &TextFieldReader::createInstance));
}

namespace textwidget {

// A stored number is taken as the alignment as it stands; one outside the
// three names no alignment, so the caller keeps the current one.
bool horizontalAlignment(int value, cc::TextHAlignment& out)
{
    if (value < 0 || value > 2)
        return false;
    // The cast relies on the enum's values running from 0 to 2.
    out = static_cast<cc::TextHAlignment>(value);
    return true;
}

// On false the output is left untouched, so callers must test the result before using it.
bool verticalAlignment(int value, cc::TextVAlignment& out)
{
    if (value < 0 || value > 2)
        return false;
    out = static_cast<cc::TextVAlignment>(value);
    return true;
}

// With the folder "ui/" and the name "a.ttf", "ui/a.ttf" is returned if it exists, otherwise
// "a.ttf" as given.
std::string fontBesideUiFile(const std::string& name)
{
    if (name.empty())
        return name;
    const std::string candidate = GUIReader::getInstance()->getFilePath() + name;
    return cc::FileUtils::getInstance()->isFileExist(candidate) ? candidate : name;
}

void readXmlResource(const tinyxml2::XMLElement* element, XmlResource& resource, bool withType)
{
    // Attributes that are absent keep the values the resource already had.
    for (const tinyxml2::XMLAttribute* attribute = element->FirstAttribute(); attribute;
         attribute = attribute->Next()) {
        const char* key = attribute->Name();
        if (std::strcmp(key, "Path") == 0)
            resource.path = attribute->Value();
        else if (std::strcmp(key, "Plist") == 0)
            resource.plist = attribute->Value();
        else if (withType && std::strcmp(key, "Type") == 0)
            resource.type = resourceTypeFromXml(attribute->Value());
    }
}

} // namespace textwidget

} // namespace ccs
