#pragma once
// Event-style XML parsing: the document is parsed whole by tinyxml2 and then
// walked, reporting element starts (with their attributes), element ends and
// text runs to a SAXDelegator. Declarations, comments and unknown nodes are
// not reported.

#include <cstddef>
#include <string>

namespace cc {

class SAXDelegator {
public:
    virtual ~SAXDelegator() {}
    // atts: name1, value1, name2, value2, ..., null; valid during the call.
    virtual void startElement(void* ctx, const char* name, const char** atts) = 0;
    virtual void endElement(void* ctx, const char* name) = 0;
    virtual void textHandler(void* ctx, const char* s, int len) = 0;
};

class SAXParser {
public:
    SAXParser();
    ~SAXParser();

    // The encoding is ignored; always true.
    bool init(const char* encoding);
    void setDelegator(SAXDelegator* delegator);
    SAXDelegator* getDelegator() const { return _delegator; }

    // Parses and reports every node. False (with a log line and no callback)
    // when the text is not well-formed XML or there is no delegator.
    bool parse(const char* xmlData, size_t dataLength);
    // Reads the file through FileUtils; false when it is missing or empty.
    bool parseFile(const std::string& filename);

private:
    SAXDelegator* _delegator = nullptr;
};

} // namespace cc
