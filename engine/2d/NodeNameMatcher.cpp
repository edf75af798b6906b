#include "2d/NodeNameMatcher.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace cc {

namespace {

using Set = std::bitset<256>;
using Op = NodeNameMatcher::Op;

constexpr uint64_t kUnbounded = ~uint64_t(0);
// Counts above this are refused while parsing (the program-size bound
// refuses most smaller ones too).
constexpr uint64_t kMaxCount = 100000;

bool isWordByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

Set rangeSet(unsigned lo, unsigned hi)
{
    Set s;
    for (unsigned c = lo; c <= hi; ++c)
        s.set(c);
    return s;
}

Set digitSet() { return rangeSet('0', '9'); }
Set wordSet() { return rangeSet('a', 'z') | rangeSet('A', 'Z') | digitSet() | rangeSet('_', '_'); }
// ECMAScript's white space and line terminators that fit in a byte.
Set spaceSet() { return rangeSet('\t', '\r') | rangeSet(' ', ' ') | rangeSet(0xA0, 0xA0); }

// The POSIX class names of a bracket expression, over ASCII ("C" locale).
bool posixSet(const std::string& name, Set& out)
{
    Set lower = rangeSet('a', 'z'), upper = rangeSet('A', 'Z'), digit = digitSet();
    Set punct = rangeSet('!', '/') | rangeSet(':', '@') | rangeSet('[', '`') | rangeSet('{', '~');
    if (name == "alnum")
        out = lower | upper | digit;
    else if (name == "alpha")
        out = lower | upper;
    else if (name == "blank")
        out = rangeSet(' ', ' ') | rangeSet('\t', '\t');
    else if (name == "cntrl")
        out = rangeSet(0, 0x1F) | rangeSet(0x7F, 0x7F);
    else if (name == "digit" || name == "d")
        out = digit;
    else if (name == "graph")
        out = rangeSet('!', '~');
    else if (name == "lower")
        out = lower;
    else if (name == "print")
        out = rangeSet(' ', '~');
    else if (name == "punct")
        out = punct;
    else if (name == "space" || name == "s")
        out = rangeSet('\t', '\r') | rangeSet(' ', ' ');
    else if (name == "upper")
        out = upper;
    else if (name == "xdigit")
        out = digit | rangeSet('a', 'f') | rangeSet('A', 'F');
    else if (name == "w")
        out = lower | upper | digit | rangeSet('_', '_');
    else
        return false;
    return true;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The parsed pattern: a pool of nodes that refer to each other by index.
struct Rx {
    enum Kind : uint8_t { Empty, Byte, Class, Assert, Concat, Alt, Repeat };
    Kind kind = Empty;
    uint8_t byte = 0;
    Op assertion = Op::Match;
    int classIndex = -1;
    std::vector<int> kids;
    uint64_t min = 0, max = 0; // Repeat; max may be kUnbounded
};

class Parser {
public:
    Parser(const std::string& pattern, std::vector<Set>& classes) : _p(pattern), _classes(classes) {}

    // The root node, or -1 with the reason in error().
    int parse()
    {
        int root = parseAlternation(0);
        if (root >= 0 && _i < _p.size())
            return fail("unmatched ')'");
        return root;
    }

    const std::vector<Rx>& nodes() const { return _nodes; }
    const std::string& error() const { return _error; }

private:
    bool atEnd() const { return _i >= _p.size(); }
    char peek(size_t ahead = 0) const { return _i + ahead < _p.size() ? _p[_i + ahead] : '\0'; }

    int fail(const char* what)
    {
        if (_error.empty()) {
            char text[96];
            snprintf(text, sizeof text, "%s at offset %zu", what, _i);
            _error = text;
        }
        return -1;
    }

    int add(Rx node)
    {
        _nodes.push_back(std::move(node));
        return int(_nodes.size()) - 1;
    }
    int addByte(unsigned char c)
    {
        Rx n;
        n.kind = Rx::Byte;
        n.byte = c;
        return add(std::move(n));
    }
    int addClass(const Set& s)
    {
        _classes.push_back(s);
        Rx n;
        n.kind = Rx::Class;
        n.classIndex = int(_classes.size()) - 1;
        return add(std::move(n));
    }
    int addAssert(Op op)
    {
        Rx n;
        n.kind = Rx::Assert;
        n.assertion = op;
        return add(std::move(n));
    }

    int parseAlternation(size_t depth)
    {
        std::vector<int> branches;
        for (;;) {
            int branch = parseConcatenation(depth);
            if (branch < 0)
                return -1;
            branches.push_back(branch);
            if (peek() != '|' || atEnd())
                break;
            ++_i;
        }
        if (branches.size() == 1)
            return branches[0];
        Rx n;
        n.kind = Rx::Alt;
        n.kids = std::move(branches);
        return add(std::move(n));
    }

    int parseConcatenation(size_t depth)
    {
        std::vector<int> items;
        while (!atEnd() && peek() != '|' && peek() != ')') {
            bool assertion = false;
            int atom = parseAtom(depth, assertion);
            if (atom < 0)
                return -1;
            atom = parseQuantifier(atom, assertion);
            if (atom < 0)
                return -1;
            // An empty group, however repeated, matches the empty text and
            // compiles to nothing: it is left out (so that no repetition of
            // it costs work without a bound).
            if (_nodes[size_t(atom)].kind != Rx::Empty)
                items.push_back(atom);
        }
        if (items.size() == 1)
            return items[0];
        Rx n;
        n.kind = items.empty() ? Rx::Empty : Rx::Concat;
        n.kids = std::move(items);
        return add(std::move(n));
    }

    // "{n}", "{n,}" or "{n,m}" at the cursor: true and the counts, the
    // cursor after it; false (cursor unchanged) when the text is not one.
    bool parseBraces(uint64_t& min, uint64_t& max, bool& tooLarge)
    {
        size_t at = _i;
        auto number = [&](uint64_t& out) {
            size_t start = at;
            out = 0;
            while (at < _p.size() && _p[at] >= '0' && _p[at] <= '9') {
                out = out * 10 + uint64_t(_p[at] - '0');
                if (out > kMaxCount) {
                    tooLarge = true;
                    out = kMaxCount + 1;
                }
                ++at;
            }
            return at > start;
        };
        if (at >= _p.size() || _p[at] != '{')
            return false;
        ++at;
        if (!number(min))
            return false;
        if (at < _p.size() && _p[at] == ',') {
            ++at;
            if (at < _p.size() && _p[at] == '}')
                max = kUnbounded;
            else if (!number(max))
                return false;
        } else {
            max = min;
        }
        if (at >= _p.size() || _p[at] != '}')
            return false;
        _i = at + 1;
        return true;
    }

    int parseQuantifier(int atom, bool assertion)
    {
        uint64_t min = 0, max = 0;
        bool tooLarge = false;
        char c = peek();
        if (atEnd() || (c != '*' && c != '+' && c != '?' && c != '{'))
            return atom;
        if (c == '{') {
            if (!parseBraces(min, max, tooLarge))
                return fail("'{' that is not a repetition count (write \\{ for the character)");
            if (tooLarge)
                return fail("repetition count too large");
            if (max < min)
                return fail("repetition counts out of order");
        } else {
            ++_i;
            min = c == '+' ? 1 : 0;
            max = c == '?' ? 1 : kUnbounded;
        }
        if (assertion)
            return fail("nothing to repeat");
        if (peek() == '?' && !atEnd())
            ++_i; // lazy: the same set of whole-name matches
        char after = peek();
        if (!atEnd() && (after == '*' || after == '+' || after == '?' || after == '{'))
            return fail("nothing to repeat");
        // Repeating what matches only the empty text, or repeating nothing
        // at all ("x{0}"), matches the empty text: it is made Empty, which
        // compiles to nothing, so that no count spends work on it.
        if (_nodes[size_t(atom)].kind == Rx::Empty || max == 0) {
            Rx empty;
            return add(std::move(empty));
        }
        Rx n;
        n.kind = Rx::Repeat;
        n.kids = {atom};
        n.min = min;
        n.max = max;
        return add(std::move(n));
    }

    // One escape after the backslash (the cursor is on the character after
    // it): a byte in `byte`, or a set in `set` (then isSet), or an
    // assertion (outside a class only).
    bool parseEscape(bool inClass, unsigned char& byte, Set& set, bool& isSet, Op& assertion, bool& isAssertion)
    {
        isSet = isAssertion = false;
        if (atEnd()) {
            fail("'\\' at the end of the pattern");
            return false;
        }
        char c = _p[_i++];
        switch (c) {
        case 'd': set = digitSet(); isSet = true; return true;
        case 'D': set = ~digitSet(); isSet = true; return true;
        case 'w': set = wordSet(); isSet = true; return true;
        case 'W': set = ~wordSet(); isSet = true; return true;
        case 's': set = spaceSet(); isSet = true; return true;
        case 'S': set = ~spaceSet(); isSet = true; return true;
        case 't': byte = '\t'; return true;
        case 'n': byte = '\n'; return true;
        case 'v': byte = '\v'; return true;
        case 'f': byte = '\f'; return true;
        case 'r': byte = '\r'; return true;
        case 'b':
            if (inClass) {
                byte = '\b';
                return true;
            }
            assertion = Op::AssertWord;
            isAssertion = true;
            return true;
        case 'B':
            if (inClass)
                break;
            assertion = Op::AssertNotWord;
            isAssertion = true;
            return true;
        case '0':
            if (peek() >= '0' && peek() <= '9' && !atEnd()) {
                --_i;
                fail("octal escapes are not supported");
                return false;
            }
            byte = 0;
            return true;
        case 'x':
        case 'u': {
            int digits = c == 'x' ? 2 : 4;
            unsigned value = 0;
            for (int k = 0; k < digits; ++k) {
                int h = atEnd() ? -1 : hexValue(peek());
                if (h < 0) {
                    fail(c == 'x' ? "\\x needs two hexadecimal digits" : "\\u needs four hexadecimal digits");
                    return false;
                }
                value = value * 16 + unsigned(h);
                ++_i;
            }
            if (value > 0xFF) {
                fail("\\u of a character beyond one byte");
                return false;
            }
            byte = static_cast<unsigned char>(value);
            return true;
        }
        case 'c': {
            char letter = peek();
            if (atEnd() || !((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z'))) {
                fail("\\c needs a letter");
                return false;
            }
            ++_i;
            byte = static_cast<unsigned char>(letter % 32);
            return true;
        }
        default: break;
        }
        if (c >= '1' && c <= '9') {
            --_i;
            fail("back-references are not supported");
            return false;
        }
        // Any other character stands for itself, letters included (the
        // identity escapes of ECMAScript's web-compatible grammar, which
        // std::regex accepted too).
        byte = static_cast<unsigned char>(c);
        return true;
    }

    int parseAtom(size_t depth, bool& assertion)
    {
        assertion = false;
        char c = _p[_i];
        switch (c) {
        case '(': {
            if (depth + 1 > NodeNameMatcher::kMaxNesting)
                return fail("groups nested too deeply");
            ++_i;
            if (peek() == '?' && !atEnd()) {
                if (peek(1) != ':')
                    return fail("look-ahead and named groups are not supported");
                _i += 2;
            }
            int inner = parseAlternation(depth + 1);
            if (inner < 0)
                return -1;
            if (atEnd() || peek() != ')')
                return fail("missing ')'");
            ++_i;
            return inner;
        }
        case '[':
            ++_i;
            return parseClass();
        case '.':
            ++_i;
            return addClass(~(rangeSet('\n', '\n') | rangeSet('\r', '\r')));
        case '^':
            ++_i;
            assertion = true;
            return addAssert(Op::AssertBegin);
        case '$':
            ++_i;
            assertion = true;
            return addAssert(Op::AssertEnd);
        case '*':
        case '+':
        case '?':
            return fail("nothing to repeat");
        case '{':
            return fail("'{' that is not a repetition count (write \\{ for the character)");
        case '\\': {
            ++_i;
            unsigned char byte = 0;
            Set set;
            bool isSet = false, isAssertion = false;
            Op op = Op::Match;
            if (!parseEscape(false, byte, set, isSet, op, isAssertion))
                return -1;
            if (isAssertion) {
                assertion = true;
                return addAssert(op);
            }
            return isSet ? addClass(set) : addByte(byte);
        }
        default:
            ++_i; // "]" and "}" stand for themselves, as any other byte
            return addByte(static_cast<unsigned char>(c));
        }
    }

    // One member of a class: a byte or a set. False on an error.
    bool parseClassAtom(unsigned char& byte, Set& set, bool& isSet)
    {
        isSet = false;
        char c = _p[_i];
        if (c == '[' && (peek(1) == ':' || peek(1) == '.' || peek(1) == '=')) {
            char kind = peek(1);
            if (kind != ':') {
                fail("collating elements and equivalence classes are not supported");
                return false;
            }
            size_t close = _p.find(":]", _i + 2);
            if (close == std::string::npos) {
                fail("unterminated '[:'");
                return false;
            }
            std::string name = _p.substr(_i + 2, close - _i - 2);
            if (!posixSet(name, set)) {
                fail("unknown character class name");
                return false;
            }
            _i = close + 2;
            isSet = true;
            return true;
        }
        if (c == '\\') {
            ++_i;
            Op op;
            bool isAssertion = false;
            return parseEscape(true, byte, set, isSet, op, isAssertion);
        }
        ++_i;
        byte = static_cast<unsigned char>(c);
        return true;
    }

    int parseClass()
    {
        bool negate = false;
        if (peek() == '^' && !atEnd()) {
            negate = true;
            ++_i;
        }
        Set members;
        for (;;) {
            if (atEnd())
                return fail("missing ']'");
            if (_p[_i] == ']') {
                ++_i;
                break;
            }
            unsigned char lo = 0;
            Set set;
            bool isSet = false;
            if (!parseClassAtom(lo, set, isSet))
                return -1;
            if (isSet) {
                members |= set;
                continue;
            }
            if (peek() == '-' && _i + 1 < _p.size() && _p[_i + 1] != ']') {
                ++_i;
                unsigned char hi = 0;
                if (!parseClassAtom(hi, set, isSet))
                    return -1;
                if (isSet)
                    return fail("a range that ends in a class");
                if (hi < lo)
                    return fail("a range out of order");
                members |= rangeSet(lo, hi);
                continue;
            }
            members.set(lo);
        }
        return addClass(negate ? ~members : members);
    }

    const std::string& _p;
    size_t _i = 0;
    std::vector<Set>& _classes;
    std::vector<Rx> _nodes;
    std::string _error;
};

// The number of instructions a node compiles to, saturated past the bound.
uint64_t programSizeOf(const std::vector<Rx>& nodes, int index)
{
    const uint64_t limit = NodeNameMatcher::kMaxProgramSize + 1;
    const Rx& n = nodes[size_t(index)];
    auto clamp = [limit](uint64_t v) { return v > limit ? limit : v; };
    switch (n.kind) {
    case Rx::Empty: return 0;
    case Rx::Byte:
    case Rx::Class:
    case Rx::Assert: return 1;
    case Rx::Concat: {
        uint64_t sum = 0;
        for (int kid : n.kids)
            sum = clamp(sum + programSizeOf(nodes, kid));
        return sum;
    }
    case Rx::Alt: {
        uint64_t sum = 2 * (n.kids.size() - 1);
        for (int kid : n.kids)
            sum = clamp(sum + programSizeOf(nodes, kid));
        return clamp(sum);
    }
    case Rx::Repeat: {
        uint64_t kid = programSizeOf(nodes, n.kids[0]);
        // min and max are at most kMaxCount + 1 here, kid at most limit:
        // the products stay far below 2^64.
        uint64_t size = clamp(n.min * kid);
        if (n.max == kUnbounded)
            size = clamp(size + kid + 2);
        else
            size = clamp(size + (n.max - n.min) * (kid + 1));
        return size;
    }
    }
    return limit;
}

class Emitter {
public:
    Emitter(const std::vector<Rx>& nodes, std::vector<NodeNameMatcher::Instruction>& out) : _nodes(nodes), _out(out) {}

    void emit(int index)
    {
        const Rx& n = _nodes[size_t(index)];
        switch (n.kind) {
        case Rx::Empty: return;
        case Rx::Byte: push(Op::Byte, n.byte); return;
        case Rx::Class: push(Op::Class, 0, n.classIndex); return;
        case Rx::Assert: push(n.assertion); return;
        case Rx::Concat:
            for (int kid : n.kids)
                emit(kid);
            return;
        case Rx::Alt: {
            std::vector<size_t> jumps;
            for (size_t k = 0; k + 1 < n.kids.size(); ++k) {
                size_t split = push(Op::Split);
                _out[split].x = here();
                emit(n.kids[k]);
                jumps.push_back(push(Op::Jump));
                _out[split].y = here();
            }
            emit(n.kids.back());
            for (size_t jump : jumps)
                _out[jump].x = here();
            return;
        }
        case Rx::Repeat: {
            int kid = n.kids[0];
            for (uint64_t k = 0; k < n.min; ++k)
                emit(kid);
            if (n.max == kUnbounded) {
                size_t split = push(Op::Split);
                _out[split].x = here();
                emit(kid);
                size_t jump = push(Op::Jump);
                _out[jump].x = int32_t(split);
                _out[split].y = here();
                return;
            }
            std::vector<size_t> splits;
            for (uint64_t k = n.min; k < n.max; ++k) {
                size_t split = push(Op::Split);
                _out[split].x = here();
                splits.push_back(split);
                emit(kid);
            }
            for (size_t split : splits)
                _out[split].y = here();
            return;
        }
        }
    }

    size_t push(Op op, uint8_t byte = 0, int32_t x = 0)
    {
        NodeNameMatcher::Instruction in;
        in.op = op;
        in.byte = byte;
        in.x = x;
        _out.push_back(in);
        return _out.size() - 1;
    }

private:
    int32_t here() const { return int32_t(_out.size()); }

    const std::vector<Rx>& _nodes;
    std::vector<NodeNameMatcher::Instruction>& _out;
};

} // namespace

bool NodeNameMatcher::compile(const std::string& pattern)
{
    _program.clear();
    _classes.clear();
    _error.clear();
    if (pattern.size() > kMaxPatternLength) {
        _error = "pattern of " + std::to_string(pattern.size()) + " bytes, longer than " + std::to_string(kMaxPatternLength);
        return false;
    }
    Parser parser(pattern, _classes);
    int root = parser.parse();
    if (root < 0) {
        _error = parser.error();
        _classes.clear();
        return false;
    }
    if (programSizeOf(parser.nodes(), root) + 1 > kMaxProgramSize) {
        _error = "pattern too large once its repetitions are counted (more than " + std::to_string(kMaxProgramSize) + " steps)";
        _classes.clear();
        return false;
    }
    Emitter emitter(parser.nodes(), _program);
    emitter.emit(root);
    emitter.push(Op::Match);
    _seen.assign(_program.size(), 0);
    _generation = 0;
    return true;
}

void NodeNameMatcher::addThread(std::vector<int32_t>& list, int32_t pc, const std::string& name, size_t position) const
{
    _stack.clear();
    _stack.push_back(pc);
    while (!_stack.empty()) {
        int32_t at = _stack.back();
        _stack.pop_back();
        if (_seen[size_t(at)] == _generation)
            continue;
        _seen[size_t(at)] = _generation;
        const Instruction& in = _program[size_t(at)];
        switch (in.op) {
        case Op::Jump: _stack.push_back(in.x); break;
        case Op::Split:
            _stack.push_back(in.y);
            _stack.push_back(in.x);
            break;
        case Op::AssertBegin:
            if (position == 0)
                _stack.push_back(at + 1);
            break;
        case Op::AssertEnd:
            if (position == name.size())
                _stack.push_back(at + 1);
            break;
        case Op::AssertWord:
        case Op::AssertNotWord: {
            bool before = position > 0 && isWordByte(static_cast<unsigned char>(name[position - 1]));
            bool after = position < name.size() && isWordByte(static_cast<unsigned char>(name[position]));
            if ((before != after) == (in.op == Op::AssertWord))
                _stack.push_back(at + 1);
            break;
        }
        case Op::Byte:
        case Op::Class:
        case Op::Match: list.push_back(at); break;
        }
    }
}

bool NodeNameMatcher::matches(const std::string& name) const
{
    if (_program.empty())
        return false;
    auto nextGeneration = [this] {
        if (++_generation == 0) {
            std::fill(_seen.begin(), _seen.end(), 0u);
            _generation = 1;
        }
    };
    _current.clear();
    nextGeneration();
    addThread(_current, 0, name, 0);
    for (size_t i = 0; i < name.size(); ++i) {
        if (_current.empty())
            return false;
        nextGeneration();
        _next.clear();
        const unsigned char c = static_cast<unsigned char>(name[i]);
        for (int32_t pc : _current) {
            const Instruction& in = _program[size_t(pc)];
            if ((in.op == Op::Byte && in.byte == c) || (in.op == Op::Class && _classes[size_t(in.x)].test(c)))
                addThread(_next, pc + 1, name, i + 1);
        }
        std::swap(_current, _next);
    }
    for (int32_t pc : _current)
        if (_program[size_t(pc)].op == Op::Match)
            return true;
    return false;
}

} // namespace cc
