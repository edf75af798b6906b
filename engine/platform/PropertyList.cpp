/*
 * Reads Apple property lists, binary or XML, into a Value tree and writes such a tree back as XML
 * text. PropertyList::parse picks the reader from the first bytes, and both readers walk the input
 * recursively, reporting each object as read, skipped or failed. Objects without a Value form,
 * such as dates and raw data, are left out of their container, while damage anywhere ends the
 * parse with an error and an empty result. Writing works the other way round: the whole text is
 * built in memory first and handed over only when every part of the tree could be written. The
 * readers and the writer share one depth limit, PropertyList::kMaxDepth.
 */
#include "platform/PropertyList.h"

#include "base/Log.h"
#include "platform/FileUtils.h"

#include <tinyxml2.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace cc {

namespace {

// Outcome of reading one object. Skipped means well formed but without a Value form: the
// containers drop it, the two read() methods turn it into an empty Value at the root, and a binary
// dictionary key that is skipped counts as an error. After Skipped or Error the output Value has
// not been set, so callers must test the result first.
enum class Read { Error, Ok, Skipped };

// Integers keep INTEGER while they fit; beyond 32 bits they become DOUBLE
// rather than being cut to 32 bits, so that their value survives.
Value integerValue(bool negative, uint64_t magnitude)
{
    if (negative) {
        // The negative range reaches one further than the positive one: magnitude 2147483648
        // becomes the int -2147483648 here, but the same magnitude without a sign becomes a double
        // below. Negating in 64 bits matters, since 2147483648 itself does not fit an int.
        if (magnitude <= 0x80000000ull)
            return Value(static_cast<int>(-static_cast<int64_t>(magnitude)));
        return Value(-static_cast<double>(magnitude));
    }
    if (magnitude <= 0x7fffffffull)
        return Value(static_cast<int>(magnitude));
    return Value(static_cast<double>(magnitude));
}

// Encodes one code point as one to four bytes, for example 0xE9 as C3 A9. It does not check cp:
// callers must pass neither a surrogate nor a value above 0x10FFFF. The UTF-16 branch of object()
// sees to that by joining pairs and replacing lone halves before it calls.
void appendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Non-empty text made only of spaces, tabs, line feeds and carriage returns.
bool isWhitespaceOnly(const char* p, size_t n)
{
    if (n == 0)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (p[i] != ' ' && p[i] != '\t' && p[i] != '\n' && p[i] != '\r')
            return false;
    return true;
}

// Writes each byte as a decimal reference, so a tab becomes "&#9;". Working byte by byte is right
// only for ASCII; both callers pass nothing but whitespace.
void appendWhitespaceReferences(std::string& out, const char* p, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        out += "&#";
        out += std::to_string(static_cast<int>(static_cast<unsigned char>(p[i])));
        out += ';';
    }
}

// ---------------------------------------------------------------- binary

class BinaryReader {
public:
    BinaryReader(const uint8_t* data, size_t size) : _d(data), _size(size) {}

    bool read(Value* out)
    {
        // The smallest input is an 8-byte header, one object byte and the 32-byte trailer. This
        // test must come first, because everything below is found by counting back from the end.
        if (_size < 8 + 32 + 1)
            return fail("too short");
        const uint8_t* t = _d + _size - 32;
        _offsetSize = t[6];
        _refSize = t[7];
        _numObjects = be(t + 8, 8);
        uint64_t top = be(t + 16, 8);
        _tableOffset = be(t + 24, 8);
        if (_offsetSize < 1 || _offsetSize > 8 || _refSize < 1 || _refSize > 8)
            return fail("bad trailer sizes");
        if (_numObjects == 0 || top >= _numObjects)
            return fail("bad object count or top object");
        const uint64_t trailerStart = _size - 32;
        // Objects start right after the 8-byte header and the table follows them, so with at least
        // one object byte the table cannot start before 9. The upper test also keeps the
        // subtraction in the next check from wrapping.
        if (_tableOffset < 9 || _tableOffset >= trailerStart)
            return fail("offset table out of range");
        // Dividing instead of multiplying means a huge object count cannot overflow and slip
        // through. Once this holds, every table entry lies before the trailer, which objectOffset
        // relies on, and the allocation of _active is bounded by the input size.
        if (_numObjects > (trailerStart - _tableOffset) / _offsetSize)
            return fail("offset table longer than the file");
        // One-byte references can name 256 objects, two-byte ones 65536. Eight-byte references are
        // exempt, as shifting a 64-bit value by 64 is undefined.
        if (_refSize < 8 && _numObjects > (1ull << (8 * _refSize)))
            return fail("more objects than references can name");
        _active.assign(static_cast<size_t>(_numObjects), 0);
        // Every container reference costs at least one byte, so a tree has
        // at most about as many nodes as the input has bytes; shared
        // subtrees may repeat, but not without bound.
        _budget = 64 * static_cast<uint64_t>(_size) + 4096;
        // The same for text: a string may be shared by many references.
        _byteBudget = 256 * static_cast<uint64_t>(_size) + (16u << 20);
        // The walk starts at depth 0. For a 100-byte input it may visit at most 64 * 100 + 4096 =
        // 10496 objects, counting a shared object again for each reference to it.
        Read r = object(top, 0, out);
        if (r == Read::Error)
            return false;
        if (r == Read::Skipped)
            *out = Value();
        return true;
    }

    const std::string& error() const { return _error; }

private:
    // Reads n bytes, most significant first, as an unsigned number: 01 02 gives 258. The caller
    // must have checked the range, and n must not exceed 8 or the leading bytes are shifted out.
    static uint64_t be(const uint8_t* p, unsigned n)
    {
        uint64_t v = 0;
        for (unsigned i = 0; i < n; ++i)
            v = (v << 8) | p[i];
        return v;
    }

    // Keeps only the first reason, which is the one closest to the damage; callers further up may
    // fail as well without hiding it. Returning false lets checks be written as one return
    // statement, and error() does the same for methods that return Read.
    bool fail(const char* why)
    {
        if (_error.empty())
            _error = why;
        return false;
    }

    Read error(const char* why)
    {
        fail(why);
        return Read::Error;
    }

    bool spend(uint64_t bytes)
    {
        // Tested before subtracting, so the unsigned budget never wraps. Strings are decoded anew
        // for each reference, so the cost is charged per reference and not per stored string.
        if (bytes > _byteBudget)
            return fail("expands too much");
        _byteBudget -= bytes;
        return true;
    }

    // n bytes at pos lie inside the object area.
    bool has(uint64_t pos, uint64_t n) const
    {
        // The first test guards the subtraction in the second. Writing it as pos + n <=
        // _tableOffset could overflow with a length taken from a damaged file. The bound is the
        // table and not the end of input, so no object may run into the table.
        return pos <= _tableOffset && n <= _tableOffset - pos;
    }

    bool objectOffset(uint64_t ref, uint64_t* offset)
    {
        if (ref >= _numObjects)
            return fail("object reference out of range");
        // The multiplication stays inside the input because ref is below _numObjects and read()
        // has checked the whole table. The range test on the result lets object() fetch the marker
        // byte without a check of its own.
        uint64_t off = be(_d + _tableOffset + ref * _offsetSize, _offsetSize);
        if (off < 8 || off >= _tableOffset)
            return fail("object offset out of range");
        *offset = off;
        return true;
    }

    // The count of a string, data, array or dict object starting at off;
    // *pos is set to the first content byte.
    bool count(uint64_t off, uint8_t marker, uint64_t* n, uint64_t* pos)
    {
        // A low nibble of 0 to 14 is the count itself; 15 says an integer object with the count
        // follows. For the bytes 5F 10 14 at off, the marker 10 announces one byte, the count is
        // 0x14 = 20 and the content starts at off + 3.
        uint64_t c = marker & 0x0F;
        uint64_t p = off + 1;
        if (c == 0x0F) {
            if (!has(p, 1))
                return fail("truncated length");
            uint8_t m = _d[p];
            // The length must be an integer object of 1, 2, 4 or 8 bytes. The 16-byte size that
            // object() takes for plain integers is refused, as be() could not hold it.
            if ((m & 0xF0) != 0x10 || (m & 0x0F) > 3)
                return fail("bad length marker");
            unsigned bytes = 1u << (m & 0x0F);
            if (!has(p + 1, bytes))
                return fail("truncated length");
            c = be(_d + p + 1, bytes);
            p += 1 + bytes;
        }
        *n = c;
        *pos = p;
        return true;
    }

    bool refs(uint64_t pos, uint64_t n, std::vector<uint64_t>* out)
    {
        // The division bounds n first, so that n * _refSize in the second test cannot overflow,
        // and std::min keeps the subtraction from wrapping when pos is past the table. Both must
        // pass before the resize, or a damaged count could ask for any amount of memory.
        if (n > (_tableOffset - std::min(pos, _tableOffset)) / _refSize || !has(pos, n * _refSize))
            return fail("container longer than the file");
        out->resize(static_cast<size_t>(n));
        for (uint64_t i = 0; i < n; ++i)
            (*out)[i] = be(_d + pos + i * _refSize, _refSize);
        return true;
    }

    // Decodes the object that ref names, going through container() for nested ones, which calls
    // back here with depth + 1. The depth limit protects the call stack; the budget limits the
    // total work when shared subtrees are expanded repeatedly.
    Read object(uint64_t ref, int depth, Value* out)
    {
        if (depth > PropertyList::kMaxDepth)
            return error("nested too deeply");
        if (_budget == 0)
            return error("too many objects");
        --_budget;
        uint64_t off;
        if (!objectOffset(ref, &off))
            return Read::Error;
        const uint8_t marker = _d[off];
        const uint8_t low = marker & 0x0F;
        switch (marker >> 4) {
        case 0x0:
            if (marker == 0x08 || marker == 0x09) {
                *out = Value(marker == 0x09);
                return Read::Ok;
            }
            // Null and the fill byte have no Value form, so a null inside an array or dictionary
            // disappears from it.
            if (marker == 0x00 || marker == 0x0F)
                return Read::Skipped;
            return error("unknown object type");
        case 0x1: {
            if (low > 4)
                return error("bad integer size");
            unsigned bytes = 1u << low;
            if (!has(off + 1, bytes))
                return error("truncated integer");
            const uint8_t* p = _d + off + 1;
            // Integers of 1, 2 and 4 bytes are unsigned, and only those of 8 bytes or more carry a
            // sign: a single FF is 255, eight of them are -1. Negating through uint64_t yields the
            // magnitude even for the lowest 64-bit value, where negating v itself would overflow.
            if (bytes < 8) {
                *out = integerValue(false, be(p, bytes));
            } else if (bytes == 8) {
                int64_t v = static_cast<int64_t>(be(p, 8));
                *out = v < 0 ? integerValue(true, 0 - static_cast<uint64_t>(v))
                             : integerValue(false, static_cast<uint64_t>(v));
            } else {
                // 128-bit: only values that fit 64 bits are accepted.
                uint64_t high = be(p, 8);
                uint64_t lowPart = be(p + 8, 8);
                // A high half of zero leaves an unsigned 64-bit value. A high half of all ones
                // together with a set top bit in the low half is a sign-extended negative: a low
                // half of FFFFFFFFFFFFFFFE gives magnitude 2, so -2.
                if (high == 0)
                    *out = integerValue(false, lowPart);
                else if (high == ~0ull && (lowPart >> 63))
                    *out = integerValue(true, 0 - lowPart);
                else
                    return error("integer too large");
            }
            return Read::Ok;
        }
        case 0x2: {
            if (low != 2 && low != 3)
                return error("bad real size");
            unsigned bytes = 1u << low;
            if (!has(off + 1, bytes))
                return error("truncated real");
            uint64_t bits = be(_d + off + 1, bytes);
            if (bytes == 4) {
                uint32_t b32 = static_cast<uint32_t>(bits);
                float f;
                // be() has already produced the number in host order, so its bits are copied
                // unchanged. memcpy is used because reading them through a float pointer would
                // break the aliasing rules.
                memcpy(&f, &b32, 4);
                *out = Value(f);
            } else {
                double v;
                memcpy(&v, &bits, 8);
                *out = Value(v);
            }
            return Read::Ok;
        }
        case 0x3:
            if (marker != 0x33 || !has(off + 1, 8))
                return error("bad date");
            return Read::Skipped;
        case 0x4: {
            uint64_t n, pos;
            if (!count(off, marker, &n, &pos))
                return Read::Error;
            // Skipped data is still measured, so a truncated block fails the whole parse instead
            // of vanishing quietly. Dates above and UIDs below are treated alike.
            if (!has(pos, n))
                return error("data longer than the file");
            return Read::Skipped;
        }
        case 0x5: {
            uint64_t n, pos;
            if (!count(off, marker, &n, &pos))
                return Read::Error;
            if (!has(pos, n))
                return error("string longer than the file");
            if (!spend(n))
                return Read::Error;
            std::string s;
            s.reserve(static_cast<size_t>(n));
            for (uint64_t i = 0; i < n; ++i)
                appendUtf8(s, _d[pos + i]); // ASCII; stray high bytes as Latin-1
            *out = Value(std::move(s));
            return Read::Ok;
        }
        case 0x6: {
            uint64_t n, pos;
            if (!count(off, marker, &n, &pos))
                return Read::Error;
            // Here n counts 16-bit units, not bytes. The first test keeps 2 * n from overflowing
            // before has() sees it.
            if (n > _tableOffset / 2 || !has(pos, 2 * n))
                return error("string longer than the file");
            if (!spend(n))
                return Read::Error;
            std::string s;
            s.reserve(static_cast<size_t>(n));
            for (uint64_t i = 0; i < n; ++i) {
                uint32_t u = static_cast<uint32_t>(be(_d + pos + 2 * i, 2));
                // A high surrogate followed by a low one forms one character: D83D DE00 gives
                // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra ++i consumes the second
                // unit. A high surrogate at the end, or before anything else, falls through to the
                // replacement below.
                if (u >= 0xD800 && u < 0xDC00 && i + 1 < n) {
                    uint32_t u2 = static_cast<uint32_t>(be(_d + pos + 2 * (i + 1), 2));
                    if (u2 >= 0xDC00 && u2 < 0xE000) {
                        appendUtf8(s, 0x10000 + ((u - 0xD800) << 10) + (u2 - 0xDC00));
                        ++i;
                        continue;
                    }
                }
                if (u >= 0xD800 && u < 0xE000)
                    u = 0xFFFD; // unpaired surrogate
                appendUtf8(s, u);
            }
            *out = Value(std::move(s));
            return Read::Ok;
        }
        case 0x8:
            if (!has(off + 1, low + 1u))
                return error("truncated UID");
            return Read::Skipped;
        case 0xA:
        case 0xC:
        case 0xD:
            return container(ref, off, marker, depth, out);
        default:
            return error("unknown object type");
        }
    }

    Read container(uint64_t ref, uint64_t off, uint8_t marker, int depth, Value* out)
    {
        uint64_t n, pos;
        if (!count(off, marker, &n, &pos))
            return Read::Error;
        const bool isDict = (marker >> 4) == 0xD;
        std::vector<uint64_t> keys;
        std::vector<uint64_t> values;
        if (!refs(pos, n, isDict ? &keys : &values))
            return Read::Error;
        // A dictionary stores all n key references first and then all n value references, so the
        // second block starts n * _refSize bytes further on. The first refs() call has already
        // proved that this sum stays inside the object area.
        if (isDict && !refs(pos + n * _refSize, n, &values))
            return Read::Error;
        if ((marker >> 4) == 0xC)
            return Read::Skipped; // sets have no value form
        // _active marks the containers on the path from the root to here. Meeting one again means
        // it contains itself. A container used twice side by side is no cycle, as its mark is
        // cleared when it is finished; that is why the loops below leave by break and not by
        // return.
        if (_active[ref])
            return error("reference cycle");
        _active[ref] = 1;
        Read result = Read::Ok;
        if (isDict) {
            ValueMap map;
            for (uint64_t i = 0; i < n && result == Read::Ok; ++i) {
                Value key;
                Read k = object(keys[i], depth + 1, &key);
                if (k == Read::Error) {
                    result = Read::Error;
                    break;
                }
                if (k != Read::Ok || key.getType() != Value::Type::STRING) {
                    result = error("dictionary key is not a string");
                    break;
                }
                // A skipped value drops its key too. When a key occurs twice, the later value that
                // has a Value form replaces the earlier one.
                Value v;
                Read r = object(values[i], depth + 1, &v);
                if (r == Read::Error)
                    result = Read::Error;
                else if (r == Read::Ok)
                    map[key.asString()] = std::move(v);
            }
            if (result == Read::Ok)
                *out = Value(std::move(map));
        } else {
            ValueVector vec;
            // The reservation is capped at 65536 elements because a Value may take far more memory
            // than the few bytes of a reference; longer arrays simply grow. Skipped elements leave
            // no gap, so array, date, string becomes array, string and later indexes move down.
            vec.reserve(static_cast<size_t>(std::min<uint64_t>(n, 1u << 16)));
            for (uint64_t i = 0; i < n; ++i) {
                Value v;
                Read r = object(values[i], depth + 1, &v);
                if (r == Read::Error) {
                    result = Read::Error;
                    break;
                }
                if (r == Read::Ok)
                    vec.push_back(std::move(v));
            }
            if (result == Read::Ok)
                *out = Value(std::move(vec));
        }
        _active[ref] = 0;
        return result;
    }

    // Borrowed, not copied: the input must stay in place until read() returns.
    const uint8_t* _d;
    size_t _size;
    unsigned _offsetSize = 0;
    unsigned _refSize = 0;
    uint64_t _numObjects = 0;
    // Start of the offset table and at the same time the end of the object area, the limit for
    // every bounds check on objects.
    uint64_t _tableOffset = 0;
    uint64_t _budget = 0;
    uint64_t _byteBudget = 0;
    // One flag per object, indexed by reference number.
    std::vector<uint8_t> _active;
    std::string _error;
};

// ------------------------------------------------------------------- XML

// The XML parser drops a text node that is only whitespace, even when
// asked to preserve whitespace, and other writers put such strings and keys
// in raw ("<string> </string>"). Returns a copy of the text in which the
// whitespace of each <string> and <key> element holding only whitespace is
// turned into character references, or false when there is none (the text
// is then parsed as it is). Comments, CDATA sections, processing
// instructions and the document type are passed over unchanged.
bool protectWhitespaceText(const char* text, size_t size, std::string* out)
{
    auto startsWith = [&](size_t i, const char* s) {
        size_t n = strlen(s);
        return n <= size - i && memcmp(text + i, s, n) == 0;
    };
    // Returns the position after the end mark, or size when it is missing, so an unclosed comment
    // or section ends the scan and is left for the XML parser to judge.
    auto skipPast = [&](size_t i, const char* end) {
        size_t n = strlen(end);
        for (; i + n <= size; ++i)
            if (memcmp(text + i, end, n) == 0)
                return i + n;
        return size;
    };
    // Input before this position is already in *out. Nothing is copied until the first
    // replacement, so the usual text without such elements costs one scan only. With "<string>
    // </string>" the result is "<string>&#32;</string>".
    size_t copied = 0;
    bool changed = false;
    size_t i = 0;
    while (i < size) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        if (startsWith(i, "<!--")) {
            i = skipPast(i + 4, "-->");
        } else if (startsWith(i, "<![CDATA[")) {
            i = skipPast(i + 9, "]]>");
        } else if (startsWith(i, "<?")) {
            i = skipPast(i + 2, "?>");
        } else if (startsWith(i, "<!")) {
            // A document type; an internal subset in brackets may hold '>'.
            size_t j = i + 2;
            while (j < size && text[j] != '>' && text[j] != '[')
                ++j;
            i = j < size && text[j] == '[' ? skipPast(j, "]>") : std::min(size, j + 1);
        } else {
            const char* close = startsWith(i, "<string>") ? "</string>"
                              : startsWith(i, "<key>")    ? "</key>"
                                                          : nullptr;
            if (!close) {
                ++i;
                continue;
            }
            // Length of the opening tag, 8 for "<string>" and 5 for "<key>"; the third character
            // of the closing tag tells them apart.
            size_t begin = i + (close[2] == 's' ? 8 : 5);
            size_t end = begin;
            while (end < size && (text[end] == ' ' || text[end] == '\t' || text[end] == '\n' || text[end] == '\r'))
                ++end;
            // Only whitespace that runs right up to the matching closing tag is replaced. Empty
            // elements and text such as " a" stay as they are.
            if (end > begin && startsWith(end, close)) {
                if (!changed)
                    out->reserve(size + 64);
                changed = true;
                out->append(text + copied, begin - copied);
                // A CR LF pair is one line end to an XML reader.
                std::string run;
                for (size_t k = begin; k < end; ++k) {
                    // Readers normalize raw line ends but not character references, so it has to
                    // be done here: CR LF and a lone CR both become a single line feed, written
                    // "&#10;".
                    if (text[k] == '\r') {
                        run += '\n';
                        if (k + 1 < end && text[k + 1] == '\n')
                            ++k;
                    } else {
                        run += text[k];
                    }
                }
                appendWhitespaceReferences(*out, run.data(), run.size());
                copied = end;
            }
            i = end;
        }
    }
    if (changed)
        out->append(text + copied, size - copied);
    return changed;
}

class XMLReader {
public:
    bool read(const char* text, size_t size, Value* out)
    {
        // Declared outside the if because text points into it until the parse is done.
        std::string protectedText;
        if (protectWhitespaceText(text, size, &protectedText)) {
            text = protectedText.data();
            size = protectedText.size();
        }
        // Entity processing must be on: it turns the references made above back into whitespace.
        // Preserving whitespace keeps leading and trailing spaces of strings.
        tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
        if (doc.Parse(text, size) != tinyxml2::XML_SUCCESS) {
            _error = std::string("bad XML: ") + doc.ErrorStr();
            return false;
        }
        const tinyxml2::XMLElement* root = doc.RootElement();
        if (!root) {
            _error = "no root element";
            return false;
        }
        const tinyxml2::XMLElement* object = root;
        // The plist wrapper is optional; a document whose root is directly a dict or array is read
        // too. Inside a wrapper exactly one object is allowed.
        if (strcmp(root->Name(), "plist") == 0) {
            object = root->FirstChildElement();
            if (!object) {
                _error = "empty plist element";
                return false;
            }
            if (object->NextSiblingElement()) {
                _error = "more than one object in plist";
                return false;
            }
        }
        Read r = element(object, 0, out);
        if (r == Read::Error)
            return false;
        if (r == Read::Skipped)
            *out = Value();
        return true;
    }

    const std::string& error() const { return _error; }

private:
    Read error(const std::string& why)
    {
        if (_error.empty())
            _error = why;
        return Read::Error;
    }

    // The element's text (all text and CDATA children); false when it holds
    // elements.
    bool text(const tinyxml2::XMLElement* e, std::string* out)
    {
        out->clear();
        for (const tinyxml2::XMLNode* n = e->FirstChild(); n; n = n->NextSibling()) {
            // Comments are neither text nor elements and are passed over, so "a<!-- x -->b" reads
            // as "ab".
            if (n->ToText())
                *out += n->Value();
            else if (n->ToElement()) {
                error(std::string("element inside <") + e->Name() + ">");
                return false;
            }
        }
        return true;
    }

    static std::string trimmed(const std::string& s)
    {
        size_t b = s.find_first_not_of(" \t\r\n");
        if (b == std::string::npos)
            return "";
        size_t e = s.find_last_not_of(" \t\r\n");
        return s.substr(b, e - b + 1);
    }

    Read integer(const std::string& raw, Value* out)
    {
        std::string s = trimmed(raw);
        size_t i = 0;
        bool negative = false;
        // Sign and hex prefix are taken off by hand, since from_chars handles neither for an
        // unsigned value. "-0x10" leaves the digits "10" in base 16 and gives -16. A second sign
        // or a bare "0x" is then refused.
        if (i < s.size() && (s[i] == '-' || s[i] == '+'))
            negative = s[i++] == '-';
        int base = 10;
        if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
            base = 16;
            i += 2;
        }
        uint64_t v = 0;
        auto [end, ec] = std::from_chars(s.data() + i, s.data() + s.size(), v, base);
        if (i >= s.size() || ec != std::errc() || end != s.data() + s.size())
            return error("bad integer \"" + s + "\"");
        // Negative values may go down to -2^63, while positive ones may use all 64 bits; anything
        // larger already failed in from_chars.
        if (negative && v > (1ull << 63))
            return error("integer too small \"" + s + "\"");
        *out = integerValue(negative, v);
        return Read::Ok;
    }

    Read real(const std::string& raw, Value* out)
    {
        std::string s = trimmed(raw);
        const char* b = s.data();
        const char* e = s.data() + s.size();
        if (b != e && *b == '+')
            ++b; // "+infinity"
        double v = 0;
        // from_chars ignores the locale, so the decimal sign is a point on every device. Requiring
        // end to reach e refuses trailing characters, as in "1.5x".
        auto [end, ec] = std::from_chars(b, e, v);
        if (b == e || end != e || (ec != std::errc() && ec != std::errc::result_out_of_range))
            return error("bad real \"" + s + "\"");
        *out = Value(v);
        return Read::Ok;
    }

    Read element(const tinyxml2::XMLElement* e, int depth, Value* out)
    {
        if (depth > PropertyList::kMaxDepth)
            return error("nested too deeply");
        const char* name = e->Name();
        std::string t;
        if (strcmp(name, "dict") == 0) {
            ValueMap map;
            for (const tinyxml2::XMLElement* k = e->FirstChildElement(); k; k = k->NextSiblingElement()) {
                if (strcmp(k->Name(), "key") != 0)
                    return error(std::string("<") + k->Name() + "> where a key was expected");
                std::string key;
                if (!text(k, &key))
                    return Read::Error;
                // Children come in pairs. The value is the element right after the key, and
                // setting k to it at the end lets the loop's own step move on to the next key.
                const tinyxml2::XMLElement* v = k->NextSiblingElement();
                if (!v)
                    return error("key \"" + key + "\" without a value");
                Value value;
                Read r = element(v, depth + 1, &value);
                if (r == Read::Error)
                    return r;
                if (r == Read::Ok)
                    map[key] = std::move(value);
                k = v;
            }
            *out = Value(std::move(map));
            return Read::Ok;
        }
        if (strcmp(name, "array") == 0) {
            ValueVector vec;
            for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
                Value value;
                Read r = element(c, depth + 1, &value);
                if (r == Read::Error)
                    return r;
                if (r == Read::Ok)
                    vec.push_back(std::move(value));
            }
            *out = Value(std::move(vec));
            return Read::Ok;
        }
        if (strcmp(name, "string") == 0) {
            if (!text(e, &t))
                return Read::Error;
            *out = Value(t);
            return Read::Ok;
        }
        if (strcmp(name, "integer") == 0)
            return text(e, &t) ? integer(t, out) : Read::Error;
        if (strcmp(name, "real") == 0)
            return text(e, &t) ? real(t, out) : Read::Error;
        if (strcmp(name, "true") == 0 || strcmp(name, "false") == 0) {
            *out = Value(name[0] == 't');
            return Read::Ok;
        }
        if (strcmp(name, "data") == 0 || strcmp(name, "date") == 0)
            return Read::Skipped;
        return error(std::string("unknown element <") + name + ">");
    }

    std::string _error;
};

// ---------------------------------------------------------------- writer

// Appends text escaped for XML; false when it is not valid UTF-8 or holds
// a character XML 1.0 cannot carry.
bool appendEscaped(std::string& out, const std::string& s)
{
    // Works through s one character at a time and stops at the first bad one. What was appended
    // before that stays in out, which is harmless here because write() never hands over the text
    // of a failed run.
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        if (c < 0x80) {
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '\r': out += "&#13;"; break; // parsers turn a raw CR into LF
            case '\t':
            case '\n': out += static_cast<char>(c); break;
            default:
                if (c < 0x20)
                    return false;
                out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        unsigned len;
        uint32_t cp;
        // The lead byte gives the length of the sequence and the top bits of the code point; each
        // following byte adds six bits.
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n)
            return false;
        for (unsigned k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Smallest code point that needs each length, indexed by len. It refuses overlong forms
        // such as C0 80, which would decode to 0 although one byte is enough. Surrogates, values
        // past 0x10FFFF and the two noncharacters XML excludes are refused as well.
        static const uint32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000) || cp == 0xFFFE || cp == 0xFFFF)
            return false;
        out.append(s, i, len);
        i += len;
    }
    return true;
}

// to_chars writes the shortest text that reads back as the same value of type T, without regard to
// the locale. Passing a float as float therefore gives "0.1" and not the longer digits of its
// double value. The buffer is ample for the int, float and double used here.
template <typename T>
void appendNumber(std::string& out, T v)
{
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    out.append(buf, end);
}

class XMLWriter {
public:
    bool write(const Value& root, std::string* out)
    {
        // The text grows in _out and is moved to *out only at the end, so the caller's string is
        // untouched when the tree cannot be written.
        _out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
               "<plist version=\"1.0\">\n";
        if (!value(root, 0))
            return false;
        _out += "</plist>\n";
        *out = std::move(_out);
        return true;
    }

    const std::string& error() const { return _error; }

private:
    // Types without a plist form. Containers ask this before writing an entry and leave it out,
    // key included; in an array the later elements move up.
    static bool writable(const Value& v)
    {
        switch (v.getType()) {
        case Value::Type::NONE:
        case Value::Type::BYTE:
        case Value::Type::INT_KEY_MAP:
            return false;
        default:
            return true;
        }
    }

    void indent(int depth) { _out.append(static_cast<size_t>(depth), '\t'); }

    bool text(const std::string& s, const char* what)
    {
        // XML readers commonly drop text that is only whitespace (ours
        // would too): such text is written as character references.
        if (isWhitespaceOnly(s.data(), s.size())) {
            appendWhitespaceReferences(_out, s.data(), s.size());
            return true;
        }
        if (!appendEscaped(_out, s)) {
            _error = std::string(what) + " is not valid UTF-8 text for XML";
            return false;
        }
        return true;
    }

    bool value(const Value& v, int depth)
    {
        // Same limit as in the readers, so nesting that is written here can also be read back.
        if (depth > PropertyList::kMaxDepth) {
            _error = "nested too deeply";
            return false;
        }
        indent(depth);
        switch (v.getType()) {
        case Value::Type::INTEGER:
            _out += "<integer>";
            appendNumber(_out, v.asInt());
            _out += "</integer>\n";
            return true;
        case Value::Type::FLOAT:
            _out += "<real>";
            appendNumber(_out, v.asFloat());
            _out += "</real>\n";
            return true;
        case Value::Type::DOUBLE:
            _out += "<real>";
            appendNumber(_out, v.asDouble());
            _out += "</real>\n";
            return true;
        case Value::Type::BOOLEAN:
            _out += v.asBool() ? "<true/>\n" : "<false/>\n";
            return true;
        case Value::Type::STRING:
            _out += "<string>";
            if (!text(v.asString(), "a string"))
                return false;
            _out += "</string>\n";
            return true;
        case Value::Type::VECTOR: {
            const ValueVector& vec = v.asValueVector();
            _out += "<array>\n";
            for (const Value& e : vec) {
                if (writable(e) && !value(e, depth + 1))
                    return false;
            }
            indent(depth);
            _out += "</array>\n";
            return true;
        }
        case Value::Type::MAP: {
            const ValueMap& map = v.asValueMap();
            // Pointers are sorted rather than copies of the entries; they stay valid because the
            // map is not changed meanwhile. Ordering by key makes the output independent of the
            // map's own iteration order, so equal trees give equal text.
            std::vector<const ValueMap::value_type*> entries;
            for (const auto& e : map)
                if (writable(e.second))
                    entries.push_back(&e);
            std::sort(entries.begin(), entries.end(),
                      [](const auto* a, const auto* b) { return a->first < b->first; });
            _out += "<dict>\n";
            for (const auto* e : entries) {
                indent(depth + 1);
                _out += "<key>";
                if (!text(e->first, "a key"))
                    return false;
                _out += "</key>\n";
                if (!value(e->second, depth + 1))
                    return false;
            }
            indent(depth);
            _out += "</dict>\n";
            return true;
        }
        default:
            // Reached only for the root, since arrays and dictionaries filter their entries with
            // writable() first.
            _error = "a root value without plist form";
            return false;
        }
    }

    std::string _out;
    std::string _error;
};

} // namespace

bool PropertyList::parse(const void* bytes, size_t size, Value* out, Format* format)
{
    *out = Value();
    // Empty input returns before *format is set. In every other case the format is stored even
    // when the parse then fails.
    if (!bytes || size == 0) {
        cc::log("PropertyList: empty input");
        return false;
    }
    const auto* d = static_cast<const uint8_t*>(bytes);
    Value result;
    if (size >= 6 && memcmp(d, "bplist", 6) == 0) {
        if (format)
            *format = Format::BINARY;
        // The size test must come first, as the input may end right after "bplist". Only version
        // "00" is read.
        if (size < 8 || memcmp(d + 6, "00", 2) != 0) {
            cc::log("PropertyList: unsupported binary property list version");
            return false;
        }
        BinaryReader reader(d, size);
        if (!reader.read(&result)) {
            cc::log("PropertyList: damaged binary property list: %s", reader.error().c_str());
            return false;
        }
    } else {
        if (format)
            *format = Format::XML;
        XMLReader reader;
        if (!reader.read(static_cast<const char*>(bytes), size, &result)) {
            cc::log("PropertyList: damaged XML property list: %s", reader.error().c_str());
            return false;
        }
    }
    *out = std::move(result);
    return true;
}

bool PropertyList::toXML(const Value& root, std::string* out)
{
    XMLWriter writer;
    if (!writer.write(root, out)) {
        cc::log("PropertyList: cannot write property list: %s", writer.error().c_str());
        return false;
    }
    return true;
}

// Conversion finishes in memory before the file is touched, so a tree that cannot be written
// leaves an existing file at path alone.
bool PropertyList::writeXMLFile(const Value& root, const std::string& path)
{
    std::string text;
    if (!toXML(root, &text))
        return false;
    return FileUtils::writeFileAtomically(path, text.data(), text.size());
}

} // namespace cc
