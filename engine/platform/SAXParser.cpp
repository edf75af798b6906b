/*
 * Turns a finished tinyxml2 tree into delegator callbacks in document order. A delegator must be
 * set before parsing; parseFile only loads the bytes and hands them to parse, which builds the
 * tree and sends a visitor through it. Each callback gets the SAXParser itself as ctx, and its
 * strings belong to the tree, which is gone once parse returns.
 */
#include "platform/SAXParser.h"

#include "base/Log.h"
#include "platform/FileUtils.h"

#include <cstring>
#include <tinyxml2.h>
#include <vector>

namespace cc {

// Walks a parsed document and reports to the parser's delegator.
class XmlSaxHander : public tinyxml2::XMLVisitor {
public:
    explicit XmlSaxHander(SAXParser* parser) : _parser(parser) {}

    bool VisitEnter(const tinyxml2::XMLDocument&) override { return true; }
    bool VisitExit(const tinyxml2::XMLDocument&) override { return true; }

    // Returning true makes tinyxml2 go on into the children; false would skip them.
    bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* first) override
    {
        // Flat name and value list: x="1" y="2" becomes x, 1, y, 2, null. An element without
        // attributes still gets a valid array holding just the null.
        std::vector<const char*> atts;
        for (const tinyxml2::XMLAttribute* a = first; a; a = a->Next()) {
            atts.push_back(a->Name());
            atts.push_back(a->Value());
        }
        atts.push_back(nullptr);
        _parser->getDelegator()->startElement(_parser, element.Value(), atts.data());
        return true;
    }

    bool VisitExit(const tinyxml2::XMLElement& element) override
    {
        _parser->getDelegator()->endElement(_parser, element.Value());
        return true;
    }

    bool Visit(const tinyxml2::XMLDeclaration&) override { return true; }

    bool Visit(const tinyxml2::XMLText& text) override
    {
        const char* s = text.Value();
        size_t len = strlen(s);
        // The callback takes an int, so a longer run is cut at 0x7fffffff rather than turning
        // negative.
        _parser->getDelegator()->textHandler(_parser, s, len > 0x7fffffff ? 0x7fffffff : static_cast<int>(len));
        return true;
    }

    bool Visit(const tinyxml2::XMLComment&) override { return true; }
    bool Visit(const tinyxml2::XMLUnknown&) override { return true; }

private:
    SAXParser* _parser;
};

SAXParser::SAXParser() = default;

SAXParser::~SAXParser() = default;

bool SAXParser::init(const char*) { return true; }

// Only the pointer is kept and it is not freed here, so the delegator must outlive any parse.
void SAXParser::setDelegator(SAXDelegator* delegator) { _delegator = delegator; }

bool SAXParser::parse(const char* xmlData, size_t dataLength)
{
    if (!_delegator) {
        cc::log("SAXParser: no delegator");
        return false;
    }
    if (!xmlData || dataLength == 0) {
        cc::log("SAXParser: no XML to parse");
        return false;
    }
    // True decodes entities, so &amp; arrives as &; whitespace inside text is kept, not collapsed.
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    // A parse error fails the parse and the delegator hears nothing, instead
    // of a walk over whatever was kept answered as a success.
    if (doc.Parse(xmlData, dataLength) != tinyxml2::XML_SUCCESS) {
        cc::log("SAXParser: malformed XML: %s", doc.ErrorStr());
        return false;
    }
    XmlSaxHander handler(this);
    return doc.Accept(&handler);
}

bool SAXParser::parseFile(const std::string& filename)
{
    Data data = FileUtils::getInstance()->getDataFromFile(filename);
    if (data.isNull())
        return false;
    return parse(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
}

} // namespace cc
