/*
 * Implements a tagged union: the tag says which union member is live, and the rest of the code
 * trusts it. Numbers and booleans sit in the union itself, while text and the three containers are
 * heap objects owned through a raw pointer, so a copy duplicates them and a move hands the pointer
 * over. Text and container assignments build a temporary and pass it to the move assignment, which
 * detaches its source before clear() frees the old contents. Number and boolean assignments switch
 * the tag through reset(). Conversions branch on the tag and give zero, false or empty text for
 * kinds they cannot convert.
 */
#include "base/Value.h"

#include "base/Utils.h"

#include <cassert>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cc {

// A const object at namespace scope is normally private to its source file; the extern
// declarations in Value.h are what let other files link to these three.
const ValueVector ValueVectorNull;
const ValueMap ValueMapNull;
const ValueMapIntKey ValueMapIntKeyNull;
const Value Value::Null;

namespace {

// Truncation toward zero that saturates at the int limits; NaN gives 0.
int truncToInt(double v)
{
    // Tested first because NaN compares false with both limits below and would reach the cast, and
    // converting NaN to int is undefined in C++.
    if (std::isnan(v))
        return 0;
    // The limits are checked before the cast because converting an out-of-range double to int is
    // undefined. 3e9 gives INT_MAX, -3e9 gives INT_MIN, and -2.9 passes both checks and becomes
    // -2.
    if (v >= double(INT_MAX))
        return INT_MAX;
    if (v <= double(INT_MIN))
        return INT_MIN;
    return int(v);
}

// Declared ahead because the two dump functions call each other for nested containers.
void appendDump(const Value& v, int depth, std::string& out);

// Serves both map kinds; keyText turns a key into text, so the string and int variants share one
// layout. Entries appear in the iteration order of an unordered_map, which is unspecified, so two
// equal maps may dump differently.
template <class M, class KeyText>
void appendMapDump(const M& map, int depth, std::string& out, KeyText keyText)
{
    // A nested container follows its "key: " on the same line, so it first breaks the line; at
    // depth 0 the caller has already put a newline there.
    if (depth > 0)
        out += '\n';
    out.append(size_t(depth), '\t');
    out += "{\n";
    for (const auto& entry : map) {
        out.append(size_t(depth + 1), '\t');
        out += keyText(entry.first);
        out += ": ";
        appendDump(entry.second, depth + 1, out);
    }
    out.append(size_t(depth), '\t');
    out += "}\n";
}

// Appends v and a final newline to out. Containers recurse with depth + 1, which is also the
// number of tabs before their entries; their brackets get depth tabs. A vector holding 5 and 6 at
// depth 0 gives "[", then "0: 5" and "1: 6" behind one tab each, then "]".
void appendDump(const Value& v, int depth, std::string& out)
{
    switch (v.getType()) {
    case Value::Type::VECTOR: {
        if (depth > 0)
            out += '\n';
        out.append(size_t(depth), '\t');
        out += "[\n";
        int i = 0;
        for (const Value& element : v.asValueVector()) {
            out.append(size_t(depth + 1), '\t');
            out += std::to_string(i++);
            out += ": ";
            appendDump(element, depth + 1, out);
        }
        out.append(size_t(depth), '\t');
        out += "]\n";
        break;
    }
    case Value::Type::MAP:
        appendMapDump(v.asValueMap(), depth, out, [](const std::string& k) { return k; });
        break;
    case Value::Type::INT_KEY_MAP:
        appendMapDump(v.asIntKeyMap(), depth, out, [](int k) { return std::to_string(k); });
        break;
    // NONE ends up here as well: its text is empty, so just the newline is added.
    default:
        out += v.asString();
        out += '\n';
        break;
    }
}

} // namespace

// The other constructors except the move delegate here, so they start from a zeroed union tagged
// NONE.
Value::Value()
    : _type(Type::NONE)
{
    memset(&_field, 0, sizeof(_field));
}

Value::Value(unsigned char v)
    : Value()
{
    _type = Type::BYTE;
    _field.byteVal = v;
}

Value::Value(int v)
    : Value()
{
    _type = Type::INTEGER;
    _field.intVal = v;
}

Value::Value(float v)
    : Value()
{
    _type = Type::FLOAT;
    _field.floatVal = v;
}

Value::Value(double v)
    : Value()
{
    _type = Type::DOUBLE;
    _field.doubleVal = v;
}

Value::Value(bool v)
    : Value()
{
    _type = Type::BOOLEAN;
    _field.boolVal = v;
}

// A null pointer becomes empty text, since std::string must not be built from null. The tag is set
// before the allocation; if new throws, the destructor still runs because the delegated
// constructor has finished, and it then deletes a null pointer, which does nothing.
Value::Value(const char* v)
    : Value()
{
    _type = Type::STRING;
    _field.strVal = new std::string(v ? v : "");
}

Value::Value(const std::string& v)
    : Value()
{
    _type = Type::STRING;
    _field.strVal = new std::string(v);
}

Value::Value(const ValueVector& v)
    : Value()
{
    _type = Type::VECTOR;
    _field.vectorVal = new ValueVector(v);
}

// Takes over the elements of v instead of copying them; only the vector object itself is newly
// allocated.
Value::Value(ValueVector&& v)
    : Value()
{
    _type = Type::VECTOR;
    _field.vectorVal = new ValueVector(std::move(v));
}

Value::Value(const ValueMap& v)
    : Value()
{
    _type = Type::MAP;
    _field.mapVal = new ValueMap(v);
}

Value::Value(ValueMap&& v)
    : Value()
{
    _type = Type::MAP;
    _field.mapVal = new ValueMap(std::move(v));
}

Value::Value(const ValueMapIntKey& v)
    : Value()
{
    _type = Type::INT_KEY_MAP;
    _field.intKeyMapVal = new ValueMapIntKey(v);
}

Value::Value(ValueMapIntKey&& v)
    : Value()
{
    _type = Type::INT_KEY_MAP;
    _field.intKeyMapVal = new ValueMapIntKey(std::move(v));
}

// Value() must run first, because the assignment reads this object's own tag to decide whether
// something is owned.
Value::Value(const Value& other)
    : Value()
{
    *this = other;
}

// Copies the union as it is, pointer included, then turns the source into NONE so that its
// destructor does not free the payload a second time. Being noexcept lets std::vector move its
// elements instead of copying them when it grows.
Value::Value(Value&& other) noexcept
    : _field(other._field)
    , _type(other._type)
{
    memset(&other._field, 0, sizeof(other._field));
    other._type = Type::NONE;
}

Value::~Value()
{
    clear();
}

Value& Value::operator=(const Value& other)
{
    if (this == &other)
        return *this;
    // Rather than assigning into the held text or container, copy `other` out first:
    // it may live inside what this value owns (v = v.asValueVector()[0]).
    if (_type >= Type::STRING) {
        // The test above relies on the order of the enumerators: the four kinds that own heap
        // memory come from STRING onwards. A new owning kind has to be added after STRING as well.
        // The temporary starts as NONE, so the nested assignment takes the switch below and does
        // not come back here.
        Value copy;
        copy = other;
        return *this = std::move(copy);
    }
    // From here on this value holds a plain kind or NONE, so it owns nothing that other could live
    // in.
    reset(other._type);
    switch (other._type) {
    case Type::NONE:
        break;
    case Type::BYTE:
        _field.byteVal = other._field.byteVal;
        break;
    case Type::INTEGER:
        _field.intVal = other._field.intVal;
        break;
    case Type::FLOAT:
        _field.floatVal = other._field.floatVal;
        break;
    case Type::DOUBLE:
        _field.doubleVal = other._field.doubleVal;
        break;
    case Type::BOOLEAN:
        _field.boolVal = other._field.boolVal;
        break;
    // The pointer is valid: the tag was a plain kind or NONE before, so reset() has just allocated
    // an empty string for the text to be copied into. The container cases below work the same way.
    case Type::STRING:
        *_field.strVal = *other._field.strVal;
        break;
    case Type::VECTOR:
        *_field.vectorVal = *other._field.vectorVal;
        break;
    case Type::MAP:
        _field.mapVal->max_load_factor(other._field.mapVal->max_load_factor());
        *_field.mapVal = *other._field.mapVal;
        break;
    case Type::INT_KEY_MAP:
        _field.intKeyMapVal->max_load_factor(other._field.intKeyMapVal->max_load_factor());
        *_field.intKeyMapVal = *other._field.intKeyMapVal;
        break;
    }
    return *this;
}

// Steals the payload of other and leaves it NONE. The text and container assignments end here with
// a temporary.
Value& Value::operator=(Value&& other) noexcept
{
    if (this == &other)
        return *this;
    // Detach the payload before clearing: `other` may live inside this value.
    Field field = other._field;
    Type type = other._type;
    memset(&other._field, 0, sizeof(other._field));
    other._type = Type::NONE;
    // This may destroy other itself when it is nested in the old contents, so only the two local
    // copies are used afterwards.
    clear();
    _field = field;
    _type = type;
    return *this;
}

// The argument is passed by value, so it stays intact even if it was read from a container that
// reset() frees. The other number and boolean assignments rely on the same.
Value& Value::operator=(unsigned char v)
{
    reset(Type::BYTE);
    _field.byteVal = v;
    return *this;
}

Value& Value::operator=(int v)
{
    reset(Type::INTEGER);
    _field.intVal = v;
    return *this;
}

Value& Value::operator=(float v)
{
    reset(Type::FLOAT);
    _field.floatVal = v;
    return *this;
}

Value& Value::operator=(double v)
{
    reset(Type::DOUBLE);
    _field.doubleVal = v;
    return *this;
}

Value& Value::operator=(bool v)
{
    reset(Type::BOOLEAN);
    _field.boolVal = v;
    return *this;
}

Value& Value::operator=(const char* v)
{
    // Build the new text first: v may point into what this value holds.
    return *this = Value(v);
}

Value& Value::operator=(const std::string& v)
{
    // The temporary holds its own copy of the text before the old contents go, so v may refer to a
    // string inside this value.
    return *this = Value(v);
}

// Container assignments build the new container before the old one is freed,
// since the source may be nested inside this value.
Value& Value::operator=(const ValueVector& v)
{
    return *this = Value(v);
}

Value& Value::operator=(ValueVector&& v)
{
    return *this = Value(std::move(v));
}

Value& Value::operator=(const ValueMap& v)
{
    return *this = Value(v);
}

Value& Value::operator=(ValueMap&& v)
{
    return *this = Value(std::move(v));
}

Value& Value::operator=(const ValueMapIntKey& v)
{
    return *this = Value(v);
}

Value& Value::operator=(ValueMapIntKey&& v)
{
    return *this = Value(std::move(v));
}

// Types are compared before contents, so an INTEGER 1 and a DOUBLE 1.0 are unequal. Containers
// compare element by element through this same operator, and for maps the iteration order plays no
// part. A NaN is unequal to another NaN, yet a value compared with itself returns true at the
// identity test.
bool Value::operator==(const Value& other) const
{
    if (this == &other)
        return true;
    if (_type != other._type)
        return false;
    switch (_type) {
    case Type::NONE:
        return true;
    case Type::BYTE:
        return _field.byteVal == other._field.byteVal;
    case Type::INTEGER:
        return _field.intVal == other._field.intVal;
    case Type::FLOAT:
        return _field.floatVal == other._field.floatVal;
    case Type::DOUBLE:
        return _field.doubleVal == other._field.doubleVal;
    case Type::BOOLEAN:
        return _field.boolVal == other._field.boolVal;
    case Type::STRING:
        return *_field.strVal == *other._field.strVal;
    case Type::VECTOR:
        return *_field.vectorVal == *other._field.vectorVal;
    case Type::MAP:
        return *_field.mapVal == *other._field.mapVal;
    case Type::INT_KEY_MAP:
        return *_field.intKeyMapVal == *other._field.intKeyMapVal;
    }
    return false;
}

// Keeps the low 8 bits of wider numbers instead of saturating: an INTEGER 300 gives 44 and -1
// gives 255.
unsigned char Value::asByte() const
{
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal;
    case Type::INTEGER:
        return static_cast<unsigned char>(_field.intVal);
    case Type::FLOAT:
        // Goes through int first, because a direct cast of an out-of-range float to unsigned char
        // is undefined. 300.7 becomes 300 and then 44.
        return static_cast<unsigned char>(truncToInt(_field.floatVal));
    case Type::DOUBLE:
        return static_cast<unsigned char>(truncToInt(_field.doubleVal));
    case Type::BOOLEAN:
        return _field.boolVal ? 1 : 0;
    case Type::STRING:
        return static_cast<unsigned char>(std::atoi(_field.strVal->c_str()));
    default:
        return 0;
    }
}

int Value::asInt() const
{
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal;
    case Type::INTEGER:
        return _field.intVal;
    case Type::FLOAT:
        return truncToInt(_field.floatVal);
    case Type::DOUBLE:
        return truncToInt(_field.doubleVal);
    case Type::BOOLEAN:
        return _field.boolVal ? 1 : 0;
    // atoi reads leading digits and stops at the first other character: "12.9" gives 12 and "abc"
    // gives 0.
    case Type::STRING:
        return std::atoi(_field.strVal->c_str());
    default:
        return 0;
    }
}

float Value::asFloat() const
{
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal;
    case Type::INTEGER:
        return float(_field.intVal);
    case Type::FLOAT:
        return _field.floatVal;
    case Type::DOUBLE:
        return float(_field.doubleVal);
    case Type::BOOLEAN:
        return _field.boolVal ? 1.0f : 0.0f;
    // Read by utils::atof, which drops digits after the seventh decimal: "0.123456789" is read as
    // 0.1234567. asDouble() has the same limit for text.
    case Type::STRING:
        return float(utils::atof(_field.strVal->c_str()));
    default:
        return 0.0f;
    }
}

double Value::asDouble() const
{
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal;
    case Type::INTEGER:
        return _field.intVal;
    case Type::FLOAT:
        return _field.floatVal;
    case Type::DOUBLE:
        return _field.doubleVal;
    case Type::BOOLEAN:
        return _field.boolVal ? 1.0 : 0.0;
    case Type::STRING:
        return utils::atof(_field.strVal->c_str());
    default:
        return 0.0;
    }
}

bool Value::asBool() const
{
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal != 0;
    case Type::INTEGER:
        return _field.intVal != 0;
    case Type::FLOAT:
        return _field.floatVal != 0.0f;
    case Type::DOUBLE:
        return _field.doubleVal != 0.0;
    case Type::BOOLEAN:
        return _field.boolVal;
    // The comparison is exact, so text such as "0.0" or "False" counts as true.
    case Type::STRING:
        return !(*_field.strVal == "0" || *_field.strVal == "false");
    default:
        return false;
    }
}

// Numbers are written in fixed notation, not in the shortest form, and containers give empty text;
// getDescription() is the call that shows their contents.
std::string Value::asString() const
{
    char buf[512];
    switch (_type) {
    // The byte is taken as a character code, not written as a number: 65 gives "A", where an
    // INTEGER 65 gives "65".
    case Type::BYTE:
        return std::string(1, char(_field.byteVal));
    case Type::INTEGER:
        return std::to_string(_field.intVal);
    // Seven decimals: 1.5 becomes "1.5000000", and 0.00000001 loses its value and reads
    // "0.0000000".
    case Type::FLOAT: {
        // Large magnitudes need more than the stack buffer in fixed notation.
        int n = snprintf(buf, sizeof(buf), "%.7f", double(_field.floatVal));
        if (n >= int(sizeof(buf))) {
            std::string s(size_t(n) + 1, '\0');
            snprintf(&s[0], s.size(), "%.7f", double(_field.floatVal));
            s.resize(size_t(n));
            return s;
        }
        return std::string(buf, size_t(n));
    }
    case Type::DOUBLE: {
        int n = snprintf(buf, sizeof(buf), "%.16f", _field.doubleVal);
        if (n >= int(sizeof(buf))) {
            std::string s(size_t(n) + 1, '\0');
            snprintf(&s[0], s.size(), "%.16f", _field.doubleVal);
            s.resize(size_t(n));
            return s;
        }
        return std::string(buf, size_t(n));
    }
    case Type::BOOLEAN:
        return _field.boolVal ? "true" : "false";
    case Type::STRING:
        return *_field.strVal;
    default:
        return std::string();
    }
}

// Returns a reference into the heap object this value owns; it dangles once the value is cleared,
// destroyed or given another type. The kind is checked by assert alone, so the caller has to know
// it, for instance from getType().
ValueVector& Value::asValueVector()
{
    assert(_type == Type::VECTOR);
    return *_field.vectorVal;
}

const ValueVector& Value::asValueVector() const
{
    assert(_type == Type::VECTOR);
    return *_field.vectorVal;
}

ValueMap& Value::asValueMap()
{
    assert(_type == Type::MAP);
    return *_field.mapVal;
}

const ValueMap& Value::asValueMap() const
{
    assert(_type == Type::MAP);
    return *_field.mapVal;
}

ValueMapIntKey& Value::asIntKeyMap()
{
    assert(_type == Type::INT_KEY_MAP);
    return *_field.intKeyMapVal;
}

const ValueMapIntKey& Value::asIntKeyMap() const
{
    assert(_type == Type::INT_KEY_MAP);
    return *_field.intKeyMapVal;
}

// The leading newline makes the dump start on a line of its own: an INTEGER 7 gives a newline, "7"
// and another newline.
std::string Value::getDescription() const
{
    std::string out = "\n";
    appendDump(*this, 0, out);
    return out;
}

// The tag picks the pointer type to delete, so tag and union must agree at this point.
void Value::clear()
{
    switch (_type) {
    case Type::STRING:
        delete _field.strVal;
        break;
    case Type::VECTOR:
        delete _field.vectorVal;
        break;
    case Type::MAP:
        delete _field.mapVal;
        break;
    case Type::INT_KEY_MAP:
        delete _field.intKeyMapVal;
        break;
    default:
        break;
    }
    // Zeroing the union and the tag makes a second clear() harmless, which matters because the
    // destructor calls it again.
    memset(&_field, 0, sizeof(_field));
    _type = Type::NONE;
}

// Prepares the union for a given type: owning kinds get an empty heap object, plain kinds a zeroed
// field.
void Value::reset(Type type)
{
    // With an unchanged type the contents stay as they are; call clear() first to get an empty
    // container of the same kind.
    if (_type == type)
        return;
    clear();
    switch (type) {
    case Type::STRING:
        _field.strVal = new std::string();
        break;
    case Type::VECTOR:
        _field.vectorVal = new ValueVector();
        break;
    case Type::MAP:
        _field.mapVal = new ValueMap();
        break;
    case Type::INT_KEY_MAP:
        _field.intKeyMapVal = new ValueMapIntKey();
        break;
    default:
        break;
    }
    // Set last: if an allocation above throws, the value is still a consistent NONE.
    _type = type;
}

} // namespace cc
