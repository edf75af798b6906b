/*
 * Parses JSON text into a document while counting how deep its containers nest. parseJsonDocument
 * has the document fill itself from an IterativeParse, which runs the reader and sends its events
 * through a NestingLimitHandler to the same document. The first container beyond the limit stops
 * the parse, and the outcome travels back in the IterativeParse object for the error text.
 */
#include "base/RapidJson.h"

namespace cc {

namespace {

// Forwards the parser's events to the document and refuses to open an
// array or object beyond the nesting limit.
class NestingLimitHandler {
public:
    NestingLimitHandler(rapidjson::Document& doc, unsigned limit) : _doc(doc), _limit(limit) {}

    bool Null() { return _doc.Null(); }
    bool Bool(bool b) { return _doc.Bool(b); }
    bool Int(int i) { return _doc.Int(i); }
    bool Uint(unsigned i) { return _doc.Uint(i); }
    bool Int64(int64_t i) { return _doc.Int64(i); }
    bool Uint64(uint64_t i) { return _doc.Uint64(i); }
    bool Double(double d) { return _doc.Double(d); }
    bool RawNumber(const char* str, rapidjson::SizeType length, bool copy)
    {
        return _doc.RawNumber(str, length, copy);
    }
    bool String(const char* str, rapidjson::SizeType length, bool copy) { return _doc.String(str, length, copy); }
    bool Key(const char* str, rapidjson::SizeType length, bool copy) { return _doc.Key(str, length, copy); }
    // The check runs first, so a refused object never reaches the document.
    bool StartObject() { return open() && _doc.StartObject(); }
    bool EndObject(rapidjson::SizeType members)
    {
        --_depth;
        return _doc.EndObject(members);
    }
    bool StartArray() { return open() && _doc.StartArray(); }
    bool EndArray(rapidjson::SizeType elements)
    {
        --_depth;
        return _doc.EndArray(elements);
    }

    bool tooDeep() const { return _tooDeep; }

private:
    bool open()
    {
        // With a limit of 2, "[[1]]" passes at depths 0 and 1, while the third bracket of
        // "[[[1]]]" meets depth 2 and is refused. Siblings do not add up, as each end event lowers
        // the depth again.
        if (_depth >= _limit) {
            _tooDeep = true;
            return false;
        }
        ++_depth;
        return true;
    }

    rapidjson::Document& _doc;
    unsigned _limit;
    unsigned _depth = 0;
    bool _tooDeep = false;
};

// Runs the iterative parser over the text with the document as the
// receiver of its events (through GenericDocument::Populate, which takes
// the finished root off the document's stack).
struct IterativeParse {
    const char* text;
    size_t length;
    unsigned limit;
    rapidjson::ParseResult result;
    bool tooDeep = false;

    bool operator()(rapidjson::Document& doc)
    {
        NestingLimitHandler handler(doc, limit);
        rapidjson::MemoryStream stream(text, length);
        rapidjson::Reader reader;
        result = reader.Parse<rapidjson::kParseIterativeFlag>(stream, handler);
        tooDeep = handler.tooDeep();
        // Populate takes a root off the stack only on true, so a failed parse hands over no
        // partial tree.
        return !result.IsError();
    }
};

} // namespace

bool parseJsonDocument(rapidjson::Document& doc, const char* text, size_t length, std::string* error,
                       unsigned nestingLimit)
{
    doc.SetNull();
    // Null text becomes an input of length 0, which fails as an empty document.
    IterativeParse parse{text ? text : "", text ? length : 0, nestingLimit, {}};
    doc.Populate(parse);
    if (!parse.result.IsError())
        return true;
    doc.SetNull();
    // The reader reports a refused container only as a termination by its handler, so tooDeep
    // supplies the actual reason.
    if (error) {
        *error = parse.tooDeep ? "arrays and objects nested deeper than " + std::to_string(nestingLimit)
                               : std::string(rapidjson::GetParseError_En(parse.result.Code()));
        *error += " at byte " + std::to_string(parse.result.Offset());
    }
    return false;
}

} // namespace cc
