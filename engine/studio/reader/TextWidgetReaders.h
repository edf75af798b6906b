#pragma once
// Small pieces shared by the slider, text, text atlas, bitmap-font text and
// text field readers.

#include "platform/FontDefinition.h"

#include <flatbuffers/flatbuffers.h>

#include <string>

namespace tinyxml2 {
class XMLElement;
}

namespace ccs {

namespace textwidget {

// A string of an options table; absent reads as empty.
inline std::string tableString(const flatbuffers::String* text)
{
    return text ? text->str() : std::string();
}

// An alignment number of a file as an alignment; false (leaving `out`
// alone) for a number outside 0 (left, top), 1 (centre), 2 (right, bottom).
bool horizontalAlignment(int value, cc::TextHAlignment& out);
bool verticalAlignment(int value, cc::TextVAlignment& out);

// The path of a font as a UI file names it: the file beside the UI file when
// there is one, else the name as it stands (a file on the search paths or a
// system font).
std::string fontBesideUiFile(const std::string& name);

// An XML resource element's "Path" and "Plist" attributes and, when
// `withType`, its "Type" through the common mapping of resource types (else
// the type stays 0: fonts and glyph files are always plain files).
struct XmlResource {
    std::string path;
    std::string plist;
    int type = 0;
};
void readXmlResource(const tinyxml2::XMLElement* element, XmlResource& resource, bool withType);

} // namespace textwidget

} // namespace ccs
