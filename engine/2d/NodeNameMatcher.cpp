/*
 * Compiles a regular-expression pattern over bytes into a short instruction program and tests
 * whether that program matches a whole name. Parser reads the pattern into a pool of Rx nodes and
 * fills the class table; compile() then has an emitter turn the nodes into _program. Patterns with
 * a back-reference or a look-around run on a backtracking machine with a step budget, the others
 * on a machine that advances a set of threads in step with the name, unless the caller asks for
 * backtracking. matches() writes to scratch members although it is const, so calls on one matcher
 * must not overlap.
 */
#include "2d/NodeNameMatcher.h"
#include "base/Log.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace cc {

namespace {

using Set = std::bitset<256>;
using Op = NodeNameMatcher::Op;

// Larger than the counts the parser accepts, so "{3,}" passes the max < min test without a special
// case. Code that computes with a maximum has to test for this value first.
constexpr uint64_t kUnbounded = ~uint64_t(0);
// Counts above this are refused while parsing (the program-size bound
// refuses most smaller ones too).
constexpr uint64_t kMaxCount = 100000;

// Must agree with wordSet(): this decides where \b sees a word boundary, and wordSet() decides
// what \w accepts.
bool isWordByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Both ends are included. The counter is wider than a byte so that hi = 255 ends the loop, where a
// byte would wrap to 0.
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
    // The four runs of ASCII punctuation around the digits and letters: 15 + 7 + 6 + 4 = 32
    // characters. The underscore is among them, although "w" below counts it as a word character.
    Set punct = rangeSet('!', '/') | rangeSet(':', '@') | rangeSet('[', '`') | rangeSet('{', '~');
    // An unknown name returns false and leaves `out` as it was. "space" lacks the byte 0xA0 that
    // spaceSet() has, so [[:space:]] and \s differ on that byte.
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

// -1 means "not a hexadecimal digit"; parseEscape() turns it into an error.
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
    // Byte and Class consume one byte of the name. Assert and Look consume nothing, and Empty
    // compiles to no instruction at all.
    enum Kind : uint8_t { Empty, Byte, Class, Assert, Concat, Alt, Repeat, Group, BackRef, Look };
    Kind kind = Empty;
    uint8_t byte = 0; // Byte: the byte; Look: its kind bits
    Op assertion = Op::Match;
    // Index into the class table that the parser shares with the matcher; stays -1 for the other
    // kinds.
    int classIndex = -1;
    // Children enter the pool before their parent, so these indexes are smaller than the node's
    // own and the recursive walks over the tree end.
    std::vector<int> kids;
    uint64_t min = 0, max = 0; // Repeat; max may be kUnbounded
    bool lazy = false;         // Repeat
    // Group: its number; BackRef: the number it names; Repeat: the first
    // group inside the repeated atom and one past the last (none when equal).
    size_t group = 0, groupEnd = 0;
};

// A recursive-descent parser with one shared cursor, _i: an alternation is made of concatenations,
// a concatenation of atoms with their quantifiers, and a parenthesis leads back to an alternation.
// Methods that build nodes return an index, or -1 after fail(). A caller has to return at once on
// -1, since the cursor is not rewound.
class Parser {
public:
    Parser(const std::string& pattern, std::vector<Set>& classes) : _p(pattern), _classes(classes) {}

    // The root node, or -1 with the reason in error().
    int parse()
    {
        int root = parseAlternation(0);
        // The top-level alternation consumes each '|' and stops at the end or at a ')', so text
        // left over here starts with a ')' that no group opened.
        if (root >= 0 && _i < _p.size())
            return fail("unmatched ')'");
        // Checked at the end because a reference may stand before its group, as in "\1(a)". For
        // "(a)\2" the cursor goes back to the digit, and the message reports offset 4.
        if (root >= 0 && _largestReference > _groups) {
            _i = _largestReferenceAt;
            return fail("a back-reference to a group the pattern does not have");
        }
        return root;
    }

    // Refers to the parser's own pool, so the parser must outlive the emitter that walks it.
    const std::vector<Rx>& nodes() const { return _nodes; }
    const std::string& error() const { return _error; }
    // The number of capturing groups, and whether a back-reference or a
    // look-around needs the backtracking machine.
    size_t groups() const { return _groups; }
    bool needsBacktracking() const { return _needsBacktracking; }

private:
    bool atEnd() const { return _i >= _p.size(); }
    // Past the end this gives '\0', which a pattern may also contain as a real byte; atEnd() tells
    // the two apart.
    char peek(size_t ahead = 0) const { return _i + ahead < _p.size() ? _p[_i + ahead] : '\0'; }

    int fail(const char* what)
    {
        // The first failure is kept. The offset is the cursor's position at this moment, which is
        // why some callers move _i back before they report.
        if (_error.empty()) {
            char text[96];
            snprintf(text, sizeof text, "%s at offset %zu", what, _i);
            _error = text;
        }
        return -1;
    }

    int add(Rx node)
    {
        // Nodes are handed around as indexes because push_back may move the pool, which would
        // invalidate a reference or pointer to an earlier node.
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
        // A class written twice gets two entries, while the copies that a repetition makes of one
        // class share a single entry through its index.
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

    // An empty branch is kept as an Empty node, so "a|" matches "a" or the empty text.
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
        // A lone branch is returned without a wrapper, so plain grouping adds no instructions.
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
        // This test also guarantees that parseAtom() has a character to read at the cursor.
        while (!atEnd() && peek() != '|' && peek() != ')') {
            bool assertion = false;
            // Taken before the atom is parsed: the groups numbered after this count and up to the
            // new _groups are the ones inside the atom, which is what a repetition needs to know.
            const size_t groupsBefore = _groups;
            int atom = parseAtom(depth, assertion);
            if (atom < 0)
                return -1;
            atom = parseQuantifier(atom, assertion, groupsBefore);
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
                // Saturates instead of growing: after an excess the value is reset to kMaxCount +
                // 1, so a long run of digits cannot overflow, and tooLarge stays set.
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
        // The cursor moves on success alone; the earlier returns have advanced just the local
        // `at`.
        _i = at + 1;
        return true;
    }

    int parseQuantifier(int atom, bool assertion, size_t groupsBefore)
    {
        uint64_t min = 0, max = 0;
        bool tooLarge = false;
        char c = peek();
        if (atEnd() || (c != '*' && c != '+' && c != '?' && c != '{'))
            return atom;
        if (c == '{') {
            if (!parseBraces(min, max, tooLarge))
                return fail("'{' that is not a repetition count (write \\{ for the character)");
            // Tested before the order of the counts, because a saturated count no longer has its
            // written value and the comparison below would mean nothing.
            if (tooLarge)
                return fail("repetition count too large");
            if (max < min)
                return fail("repetition counts out of order");
        } else {
            ++_i;
            min = c == '+' ? 1 : 0;
            max = c == '?' ? 1 : kUnbounded;
        }
        // "^*" is refused here, but "(?:^)*" is accepted: the group is an atom of its own, and the
        // flag of the assertion inside it stays with the inner concatenation.
        if (assertion)
            return fail("nothing to repeat");
        // Lazy: the same set of whole-name matches in step; the backtracking
        // machine tries the shorter repetition first.
        bool lazy = false;
        if (peek() == '?' && !atEnd()) {
            ++_i;
            lazy = true;
        }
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
        n.lazy = lazy;
        // In "(a)((b)(c))*" the repeated atom starts after 1 group and ends with 4 counted, so
        // group = 2 and groupEnd = 5: groups 2, 3 and 4 lie inside.
        n.group = groupsBefore + 1;
        n.groupEnd = _groups + 1;
        return add(std::move(n));
    }

    // One escape after the backslash (the cursor is on the character after
    // it): a byte in `byte`, or a set in `set` (then isSet), or an
    // assertion (outside a class only).
    bool parseEscape(bool inClass, unsigned char& byte, Set& set, bool& isSet, Op& assertion, bool& isAssertion,
                     size_t* reference = nullptr)
    {
        // Both flags are cleared first, so that `byte` is the result when neither is set and
        // *reference was not written.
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
            // Inside a class \B names no boundary; it leaves the switch and stands for the letter
            // 'B' at the end of the method.
            if (inClass)
                break;
            assertion = Op::AssertNotWord;
            isAssertion = true;
            return true;
        case '0':
            // "\0" is the zero byte only when no digit follows. Otherwise the cursor steps back to
            // the 0 so that the offset points at it.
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
                // Digits are read from the most significant down: "\x41" gives 4 * 16 + 1 = 65,
                // the letter 'A'.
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
            // Upper and lower case give the same control byte: 'J' is 74 and 'j' is 106, and both
            // leave 10, the line feed.
            byte = static_cast<unsigned char>(letter % 32);
            return true;
        }
        default: break;
        }
        if (c >= '1' && c <= '9') {
            // Steps back onto the first digit, so that the loop below reads the whole number and
            // an error reports where it starts.
            --_i;
            if (inClass || !reference) {
                fail("a back-reference inside a class");
                return false;
            }
            // All the digits make the number (checked against the groups
            // once the whole pattern is read).
            const size_t at = _i;
            size_t number = 0;
            while (!atEnd() && peek() >= '0' && peek() <= '9') {
                // Further digits are skipped once the number reaches kMaxCount, which keeps it
                // from overflowing. The value is then far from 0, so the caller still takes it for
                // a reference.
                if (number < kMaxCount)
                    number = number * 10 + size_t(peek() - '0');
                ++_i;
            }
            // Keeping the largest number is enough to check them all in parse(). Of equal ones the
            // first position is kept.
            if (number > _largestReference) {
                _largestReference = number;
                _largestReferenceAt = at;
            }
            *reference = number;
            return true;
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
            // Bounds the recursion of this parser and also of the methods that later walk the
            // tree, since the depth of the tree comes from nested groups.
            if (depth + 1 > NodeNameMatcher::kMaxNesting)
                return fail("groups nested too deeply");
            ++_i;
            enum { Capture, Plain, Around } kind = Capture;
            uint8_t look = 0;
            // The cursor is now on the '?', so peek(1) is the character that selects the kind. The
            // cursor then skips two characters for "?:", "?=" and "?!", and three for the
            // look-behind forms.
            if (peek() == '?' && !atEnd()) {
                if (peek(1) == ':') {
                    kind = Plain;
                    _i += 2;
                } else if (peek(1) == '=' || peek(1) == '!') {
                    kind = Around;
                    look = peek(1) == '!' ? NodeNameMatcher::kLookNegative : 0;
                    _i += 2;
                } else if (peek(1) == '<' && (peek(2) == '=' || peek(2) == '!')) {
                    kind = Around;
                    look = NodeNameMatcher::kLookBehind | (peek(2) == '!' ? NodeNameMatcher::kLookNegative : 0);
                    _i += 3;
                } else if (peek(1) == '<') {
                    return fail("named groups are not supported");
                } else {
                    return fail("'(?' that starts no known group");
                }
            }
            // A group's number is its opening parenthesis's rank.
            const size_t number = kind == Capture ? ++_groups : 0;
            int inner = parseAlternation(depth + 1);
            if (inner < 0)
                return -1;
            if (atEnd() || peek() != ')')
                return fail("missing ')'");
            ++_i;
            if (kind == Around) {
                // A look-around is an assertion: it takes no quantifier.
                _needsBacktracking = true;
                assertion = true;
                Rx n;
                n.kind = Rx::Look;
                n.byte = look;
                n.kids = {inner};
                return add(std::move(n));
            }
            // A group that can only capture the empty text is left out: a
            // reference to it matches the empty text either way.
            if (kind == Plain || _nodes[size_t(inner)].kind == Rx::Empty)
                return inner;
            // A capturing group dropped just above has still used up its number, so in "()(a)" the
            // second group is 2 and "\2" refers to it. The slots of the dropped one stay unset.
            Rx n;
            n.kind = Rx::Group;
            n.group = number;
            n.kids = {inner};
            return add(std::move(n));
        }
        case '[':
            ++_i;
            return parseClass();
        case '.':
            ++_i;
            // The dot takes any byte except line feed and carriage return, zero and bytes above
            // 0x7F included.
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
            size_t reference = 0;
            if (!parseEscape(false, byte, set, isSet, op, isAssertion, &reference))
                return -1;
            // 0 can stand for "no reference" because a reference starts with a digit from 1 to 9;
            // "\0" is handled as a byte.
            if (reference) {
                _needsBacktracking = true;
                Rx n;
                n.kind = Rx::BackRef;
                n.group = reference;
                return add(std::move(n));
            }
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
        // The caller must have checked that the cursor is not at the end; the first character is
        // read without a test.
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
            // In "[[:alpha:]]" the cursor is 1 and ":]" is found at 8, so the name is the 5
            // characters from 3 on. The cursor then moves to 10, the bracket that closes the
            // class.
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
            // Inside a class parseEscape() reports no assertion and refuses back-references, so
            // both of these are ignored.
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
            // A ']' closes the class even as its first character: "[]" has no members and matches
            // no byte, and "[^]" matches any byte.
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
                // A set cannot begin a range. In "[\d-z]" the '-' is read next as a member of its
                // own, so the class holds the digits, '-' and 'z'.
                members |= set;
                continue;
            }
            // A '-' just before the closing ']' is an ordinary member, as in "[a-]". The bounds
            // test here also guarantees a character for the second parseClassAtom().
            if (peek() == '-' && _i + 1 < _p.size() && _p[_i + 1] != ']') {
                ++_i;
                unsigned char hi = 0;
                if (!parseClassAtom(hi, set, isSet))
                    return -1;
                if (isSet)
                    return fail("a range that ends in a class");
                // Equal ends are allowed: "[a-a]" is the single byte 'a'.
                if (hi < lo)
                    return fail("a range out of order");
                members |= rangeSet(lo, hi);
                continue;
            }
            members.set(lo);
        }
        // The complement is over the 256 byte values, so a negated class also accepts line breaks
        // and bytes beyond ASCII.
        return addClass(negate ? ~members : members);
    }

    // Both references must outlive the parser: the pattern is not copied, and classes go straight
    // into the caller's table, even when parsing fails later.
    const std::string& _p;
    size_t _i = 0;
    std::vector<Set>& _classes;
    std::vector<Rx> _nodes;
    std::string _error;
    size_t _groups = 0;
    size_t _largestReference = 0, _largestReferenceAt = 0;
    bool _needsBacktracking = false;
};

// The number of instructions a node compiles to, saturated past the bound.
uint64_t programSizeOf(const std::vector<Rx>& nodes, int index)
{
    // One past the bound means "too large", whatever the real size. Saturating at each step keeps
    // nested repetitions such as "((a{100}){100}){100}" from multiplying out.
    const uint64_t limit = NodeNameMatcher::kMaxProgramSize + 1;
    const Rx& n = nodes[size_t(index)];
    auto clamp = [limit](uint64_t v) { return v > limit ? limit : v; };
    switch (n.kind) {
    case Rx::Empty: return 0;
    case Rx::Byte:
    case Rx::Class:
    case Rx::Assert: return 1;
    case Rx::Group: return programSizeOf(nodes, n.kids[0]);
    case Rx::BackRef:
    case Rx::Look: return limit; // never compiled for the machine that runs in step
    case Rx::Concat: {
        uint64_t sum = 0;
        for (int kid : n.kids)
            sum = clamp(sum + programSizeOf(nodes, kid));
        return sum;
    }
    case Rx::Alt: {
        // One Split and one Jump for each branch but the last: "a|b" takes 2 + 1 + 1 = 4
        // instructions.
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
        // An open repetition adds a copy of the atom with a Split and a Jump: "a+" takes 1 + 1 + 2
        // = 4. A bounded one adds a Split with each optional copy: "a{2,4}" takes 2 + 2 * 2 = 6.
        if (n.max == kUnbounded)
            size = clamp(size + kid + 2);
        else
            size = clamp(size + (n.max - n.min) * (kid + 1));
        return size;
    }
    }
    return limit;
}

// Writes the program for the machine that runs in step. Groups leave no trace in it, since that
// machine reports only whether the name matches. The caller checks programSizeOf() first.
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
        case Rx::Group: emit(n.kids[0]); return;
        case Rx::BackRef:
        case Rx::Look: return; // never compiled for the machine that runs in step
        case Rx::Concat:
            for (int kid : n.kids)
                emit(kid);
            return;
        case Rx::Alt: {
            std::vector<size_t> jumps;
            for (size_t k = 0; k + 1 < n.kids.size(); ++k) {
                // Each branch but the last is guarded by a Split whose y is the start of the next
                // branch. "a|b" becomes 0: Split 1, 3; 1: a; 2: Jump 4; 3: b, and the Jump's
                // target is known only once the last branch is written.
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
            // The mandatory copies are written out one after the other, so no counter is needed
            // while matching.
            for (uint64_t k = 0; k < n.min; ++k)
                emit(kid);
            if (n.max == kUnbounded) {
                // "a*" becomes 0: Split 1, 3; 1: a; 2: Jump 0. The Split at the top allows leaving
                // before the first round as well as after each one.
                size_t split = push(Op::Split);
                _out[split].x = here();
                emit(kid);
                size_t jump = push(Op::Jump);
                _out[jump].x = int32_t(split);
                _out[split].y = here();
                return;
            }
            // Optional copies form a chain in which each Split can leave for the common end.
            // "a{2,4}" becomes a, a, Split 3, 6; a; Split 5, 6; a, and 6 is the instruction after
            // it.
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

    // Returns the index of the new instruction, so that a jump target not yet known can be filled
    // in later.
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

// The program of the backtracking machine. A look-behind's sub-pattern is
// compiled backwards: its sequences in reverse order, its bytes and
// references matched against the text before the position, its groups
// saving their end first (so that a group captures the same text whichever
// way it was matched).
class BacktrackingEmitter {
public:
    BacktrackingEmitter(const std::vector<Rx>& nodes, std::vector<NodeNameMatcher::Instruction>& out)
        : _nodes(nodes), _out(out)
    {
    }

    // False when the program would pass kMaxProgramSize (it stops growing
    // there).
    bool overflowed() const { return _overflow; }
    size_t registers() const { return _registers; }

    // `backward` is passed down unchanged except at a look-around, which sets it from its own
    // bits: a look-ahead inside a look-behind is compiled forwards again.
    void emit(int index, bool backward)
    {
        if (_overflow)
            return;
        const Rx& n = _nodes[size_t(index)];
        switch (n.kind) {
        case Rx::Empty: return;
        case Rx::Byte: push(backward ? Op::ByteBack : Op::Byte, n.byte); return;
        case Rx::Class: push(backward ? Op::ClassBack : Op::Class, 0, n.classIndex); return;
        case Rx::Assert: push(n.assertion); return;
        case Rx::BackRef: push(backward ? Op::BackRefBack : Op::BackRef, 0, int32_t(n.group)); return;
        case Rx::Group:
            // Group n keeps its start in slot 2n and its end in slot 2n + 1. Going backwards the
            // end is met first: for "(?<=(ab))" at position 2 of "ab", slot 3 gets 2 and then slot
            // 2 gets 0.
            push(Op::Save, 0, int32_t(2 * n.group + (backward ? 1 : 0)));
            emit(n.kids[0], backward);
            push(Op::Save, 0, int32_t(2 * n.group + (backward ? 0 : 1)));
            return;
        case Rx::Look: {
            size_t look = push(Op::Look, n.byte);
            emit(n.kids[0], (n.byte & NodeNameMatcher::kLookBehind) != 0);
            push(Op::LookEnd);
            // x leads past the LookEnd, to where the outer run continues; the sub-pattern itself
            // starts right after the Look.
            patchX(look, here());
            return;
        }
        case Rx::Concat:
            if (backward) {
                for (auto kid = n.kids.rbegin(); kid != n.kids.rend(); ++kid)
                    emit(*kid, backward);
            } else {
                for (int kid : n.kids)
                    emit(kid, backward);
            }
            return;
        case Rx::Alt: {
            std::vector<size_t> jumps;
            for (size_t k = 0; k + 1 < n.kids.size() && !_overflow; ++k) {
                size_t split = push(Op::Split);
                patchX(split, here());
                emit(n.kids[k], backward);
                jumps.push_back(push(Op::Jump));
                patchY(split, here());
            }
            emit(n.kids.back(), backward);
            for (size_t jump : jumps)
                patchX(jump, here());
            return;
        }
        case Rx::Repeat: {
            // Each iteration clears the captures of the groups inside; one
            // past the minimum fails when it matched the empty text.
            for (uint64_t k = 0; k < n.min && !_overflow; ++k) {
                clearCaptures(n);
                emit(n.kids[0], backward);
            }
            // Taken for each emission of the node, so a repetition that an outer one copies gets a
            // separate register in each copy. Nested repetitions thus never share a mark.
            const int32_t reg = int32_t(_registers++);
            if (n.max == kUnbounded) {
                // The byte tells the machine to try y, the way out, before x, another round.
                size_t split = push(Op::Split, n.lazy ? 1 : 0);
                patchX(split, here());
                iteration(n, reg, backward);
                size_t jump = push(Op::Jump);
                patchX(jump, int32_t(split));
                patchY(split, here());
                return;
            }
            std::vector<size_t> splits;
            // The optional copies can share one register, because the check of one copy is done
            // before the next copy sets its mark.
            for (uint64_t k = n.min; k < n.max && !_overflow; ++k) {
                size_t split = push(Op::Split, n.lazy ? 1 : 0);
                patchX(split, here());
                splits.push_back(split);
                iteration(n, reg, backward);
            }
            for (size_t split : splits)
                patchY(split, here());
            return;
        }
        }
    }

    size_t push(Op op, uint8_t byte = 0, int32_t x = 0, int32_t y = 0)
    {
        // Once the bound is hit nothing more is written. The index 0 returned here is harmless, as
        // patchX() and patchY() do nothing after an overflow, and compile() throws the program
        // away.
        if (_out.size() >= NodeNameMatcher::kMaxProgramSize) {
            _overflow = true;
            return 0;
        }
        NodeNameMatcher::Instruction in;
        in.op = op;
        in.byte = byte;
        in.x = x;
        in.y = y;
        _out.push_back(in);
        return _out.size() - 1;
    }

private:
    int32_t here() const { return int32_t(_out.size()); }
    void patchX(size_t at, int32_t target)
    {
        if (!_overflow)
            _out[at].x = target;
    }
    void patchY(size_t at, int32_t target)
    {
        if (!_overflow)
            _out[at].y = target;
    }

    void clearCaptures(const Rx& n)
    {
        // The second bound is exclusive: groups 2 to 4, with groupEnd = 5, give the slots 4 to 9.
        // Without the clearing, a reference could see what a group captured in an earlier round.
        if (n.groupEnd > n.group)
            push(Op::ClearCaptures, 0, int32_t(2 * n.group), int32_t(2 * n.groupEnd));
    }

    void iteration(const Rx& n, int32_t reg, bool backward)
    {
        // The mark must precede the body and the check must follow it. They end a loop such as
        // "(?:a*)*", which could otherwise go round at one position without consuming anything.
        push(Op::Mark, 0, reg);
        clearCaptures(n);
        emit(n.kids[0], backward);
        push(Op::CheckProgress, 0, reg);
    }

    const std::vector<Rx>& _nodes;
    std::vector<NodeNameMatcher::Instruction>& _out;
    size_t _registers = 0;
    bool _overflow = false;
};

} // namespace

// Replaces whatever was compiled before. On failure it returns false with the reason in _error and
// an empty program, for which matches() returns false. An empty pattern is valid: its program is a
// single Match, which accepts the empty name.
bool NodeNameMatcher::compile(const std::string& pattern, bool alwaysBacktrack)
{
    _program.clear();
    _classes.clear();
    _error.clear();
    _pattern = pattern;
    _backtracking = _exhausted = _loggedExhaustion = false;
    _captureSlots = _loopRegisters = 0;
    if (pattern.size() > kMaxPatternLength) {
        _error = "pattern of " + std::to_string(pattern.size()) + " bytes, longer than " + std::to_string(kMaxPatternLength);
        return false;
    }
    Parser parser(pattern, _classes);
    int root = parser.parse();
    if (root < 0) {
        _error = parser.error();
        // The parser fills the table as it reads, so a pattern that fails late has already left
        // classes in it.
        _classes.clear();
        return false;
    }
    if (parser.needsBacktracking() || alwaysBacktrack) {
        BacktrackingEmitter emitter(parser.nodes(), _program);
        emitter.emit(root, false);
        // Match goes through the same bounded push(), so it counts towards the limit and must come
        // before the overflow test.
        emitter.push(Op::Match);
        if (emitter.overflowed()) {
            _error = "pattern too large once its repetitions are counted (more than " + std::to_string(kMaxProgramSize) + " steps)";
            _program.clear();
            _classes.clear();
            return false;
        }
        _backtracking = true;
        // Two slots for each group number from 0 on. Groups count from 1, so no Save writes to
        // slots 0 and 1, and a group's number gives its slots without an offset.
        _captureSlots = 2 * (parser.groups() + 1);
        _loopRegisters = emitter.registers();
        return true;
    }
    // Measured before anything is emitted; the 1 is for the final Match.
    if (programSizeOf(parser.nodes(), root) + 1 > kMaxProgramSize) {
        _error = "pattern too large once its repetitions are counted (more than " + std::to_string(kMaxProgramSize) + " steps)";
        _classes.clear();
        return false;
    }
    Emitter emitter(parser.nodes(), _program);
    emitter.emit(root);
    emitter.push(Op::Match);
    // One stamp per instruction. They start at 0 and matches() raises the generation to 1 before
    // its first use, so nothing counts as visited at the start.
    _seen.assign(_program.size(), 0);
    _generation = 0;
    return true;
}

// Follows the instructions that consume nothing from pc on and adds to `list` the ones that need a
// byte, or Match. An explicit stack replaces recursion, so long chains of Splits do not deepen the
// call stack.
void NodeNameMatcher::addThread(std::vector<int32_t>& list, int32_t pc, const std::string& name, size_t position) const
{
    _stack.clear();
    _stack.push_back(pc);
    while (!_stack.empty()) {
        int32_t at = _stack.back();
        _stack.pop_back();
        // Each instruction is visited once per generation, that is, once per position. This ends
        // loops that consume nothing and bounds the work by program size times name length. It
        // also holds for an assertion that failed, because the position is the same for the whole
        // generation.
        if (_seen[size_t(at)] == _generation)
            continue;
        _seen[size_t(at)] = _generation;
        const Instruction& in = _program[size_t(at)];
        switch (in.op) {
        case Op::Jump: _stack.push_back(in.x); break;
        case Op::Split:
            // The order of the two does not affect the result: the machine asks whether some
            // thread reaches Match, not which one does.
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
            // A boundary is where the bytes on the two sides differ in being word bytes; outside
            // the name counts as not a word byte. \b thus holds at both ends of "abc", and \B
            // holds in the empty name.
            if ((before != after) == (in.op == Op::AssertWord))
                _stack.push_back(at + 1);
            break;
        }
        case Op::Byte:
        case Op::Class:
        case Op::Match: list.push_back(at); break;
        default:
            // The backtracking matcher's operations never occur in a
            // program the linear matcher runs.
            break;
        }
    }
}

// Restores newest first, so a slot that was changed twice ends with its oldest value. Choice
// entries are just dropped, which gives up the alternatives they stood for.
void NodeNameMatcher::unwindTo(size_t base) const
{
    while (_entries.size() > base) {
        const Entry& e = _entries.back();
        if (e.kind == Entry::RestoreCapture)
            _captures[size_t(e.pcOrSlot)] = e.value;
        else if (e.kind == Entry::RestoreRegister)
            _registers[size_t(e.pcOrSlot)] = e.value;
        _entries.pop_back();
    }
}

// Runs from pc until Match, LookEnd, failure or the end of the budget. _entries is one trail for
// nested runs too: it holds untried alternatives and the old values of captures and registers, in
// the order they arose. `end` is set only on a match.
NodeNameMatcher::Run NodeNameMatcher::runBacktracking(int32_t pc, size_t position, const std::string& name,
                                                      size_t& end, size_t depth) const
{
    // The parser's limit on nested groups keeps look-arounds within this depth.
    if (depth > kMaxNesting)
        return Run::OutOfSteps;
    const size_t base = _entries.size();
    const size_t length = name.size();
    // An entry costs a step of its own, so the step budget also limits how long the trail can
    // grow.
    auto record = [this](Entry::Kind kind, int32_t slot, int64_t value) {
        ++_steps;
        _entries.push_back(Entry{kind, slot, value});
    };
    for (;;) {
        if (++_steps > kMaxSteps)
            return Run::OutOfSteps;
        const Instruction& in = _program[size_t(pc)];
        bool ok = true;
        switch (in.op) {
        case Op::Byte:
            ok = position < length && static_cast<unsigned char>(name[position]) == in.byte;
            // Position and pc move even when the test failed. That does no harm, because the code
            // after the switch then either returns or replaces both from a choice point.
            ++position, ++pc;
            break;
        case Op::ByteBack:
            ok = position > 0 && static_cast<unsigned char>(name[position - 1]) == in.byte;
            --position, ++pc;
            break;
        case Op::Class:
            ok = position < length && _classes[size_t(in.x)].test(static_cast<unsigned char>(name[position]));
            ++position, ++pc;
            break;
        case Op::ClassBack:
            ok = position > 0 && _classes[size_t(in.x)].test(static_cast<unsigned char>(name[position - 1]));
            --position, ++pc;
            break;
        case Op::Split:
            // The alternative is stored with the present position and the preferred way is taken
            // now. With byte 0 that is x, so branches go from left to right and repetitions are
            // greedy.
            record(Entry::Choice, in.byte ? in.x : in.y, int64_t(position));
            pc = in.byte ? in.y : in.x;
            break;
        case Op::Jump: pc = in.x; break;
        case Op::AssertBegin:
            ok = position == 0;
            ++pc;
            break;
        case Op::AssertEnd:
            ok = position == length;
            ++pc;
            break;
        case Op::AssertWord:
        case Op::AssertNotWord: {
            bool before = position > 0 && isWordByte(static_cast<unsigned char>(name[position - 1]));
            bool after = position < length && isWordByte(static_cast<unsigned char>(name[position]));
            ok = (before != after) == (in.op == Op::AssertWord);
            ++pc;
            break;
        }
        case Op::Save:
            // The old value is recorded before it is overwritten, so that going back past this
            // point also undoes the capture.
            record(Entry::RestoreCapture, in.x, _captures[size_t(in.x)]);
            _captures[size_t(in.x)] = int64_t(position);
            ++pc;
            break;
        case Op::ClearCaptures:
            for (int32_t slot = in.x; slot < in.y; ++slot) {
                // Slots that are already unset need no entry, which saves steps and room on the
                // trail.
                if (_captures[size_t(slot)] >= 0) {
                    record(Entry::RestoreCapture, slot, _captures[size_t(slot)]);
                    _captures[size_t(slot)] = -1;
                }
            }
            ++pc;
            break;
        case Op::Mark:
            record(Entry::RestoreRegister, in.x, _registers[size_t(in.x)]);
            _registers[size_t(in.x)] = int64_t(position);
            ++pc;
            break;
        case Op::CheckProgress:
            // Fails when the iteration ended where its Mark was set, so the machine goes back to
            // an earlier choice, in the end to leaving the loop.
            ok = _registers[size_t(in.x)] != int64_t(position);
            ++pc;
            break;
        case Op::BackRef:
        case Op::BackRefBack: {
            // A group that captured nothing matches the empty text.
            const int64_t from = _captures[size_t(2 * in.x)], to = _captures[size_t(2 * in.x + 1)];
            ++pc;
            // This also covers a reference from inside its own group, as in "(a\1)", where just
            // one of the two ends is set.
            if (from < 0 || to < 0)
                break;
            const size_t count = size_t(to - from);
            _steps += count / 16; // a long reference costs its length
            if (in.op == Op::BackRef) {
                // The length is tested first, as a subtraction, so that compare() is not given a
                // shorter rest of the name and position + count is not needed.
                ok = length - position >= count && name.compare(position, count, name, size_t(from), count) == 0;
                position += count;
            } else {
                ok = position >= count && name.compare(position - count, count, name, size_t(from), count) == 0;
                position -= count;
            }
            break;
        }
        case Op::Look: {
            // Tried once: its choice points are dropped when it ends, and a
            // positive one keeps the captures it made.
            const bool negative = (in.byte & kLookNegative) != 0;
            const size_t lookBase = _entries.size();
            size_t lookEnd = 0;
            // Continues on the same trail and the same step budget, from the instruction after the
            // Look. The nested run goes back no further than lookBase, so the choices of the outer
            // run stay untouched.
            const Run run = runBacktracking(pc + 1, position, name, lookEnd, depth + 1);
            if (run == Run::OutOfSteps)
                return run;
            // A failed run has already taken its entries off the trail and restored what it
            // changed, so there is nothing to unwind.
            if (run == Run::Failed) {
                ok = negative;
            } else if (negative) {
                unwindTo(lookBase);
                ok = false;
            } else {
                _steps += _captureSlots;
                // The captures are copied, everything the nested run recorded is undone, and the
                // changed slots are then set again with fresh entries. This drops its choice
                // points but still lets a later failure in the outer run undo the captures.
                std::vector<int64_t> made = _captures;
                unwindTo(lookBase);
                for (size_t slot = 0; slot < _captureSlots; ++slot) {
                    if (made[slot] != _captures[slot]) {
                        record(Entry::RestoreCapture, int32_t(slot), _captures[slot]);
                        _captures[slot] = made[slot];
                    }
                }
            }
            pc = in.x;
            break;
        }
        case Op::LookEnd:
            end = position;
            return Run::Matched;
        case Op::Match:
            // The whole name must be used up. For "a|ab" on "ab" the first branch gets here at
            // position 1, which fails and sends the machine back to the second branch.
            if (position == length) {
                end = position;
                return Run::Matched;
            }
            ok = false;
            break;
        }
        if (ok)
            continue;
        // Back to the latest choice point of this run, undoing what was
        // recorded after it.
        for (;;) {
            // Entries below base belong to the run that called this one and are not to be consumed
            // here.
            if (_entries.size() == base)
                return Run::Failed;
            // A copy rather than a reference, since the entry is removed before it is used.
            const Entry e = _entries.back();
            _entries.pop_back();
            if (e.kind == Entry::Choice) {
                pc = e.pcOrSlot;
                position = size_t(e.value);
                break;
            }
            if (e.kind == Entry::RestoreCapture)
                _captures[size_t(e.pcOrSlot)] = e.value;
            else
                _registers[size_t(e.pcOrSlot)] = e.value;
        }
    }
}

// True only when the pattern matches the name from its first byte to its last. False can also mean
// that the step budget ran out, which _exhausted records for the latest call.
bool NodeNameMatcher::matches(const std::string& name) const
{
    _exhausted = false;
    if (_program.empty())
        return false;
    if (_backtracking) {
        // -1 marks a slot as not captured; positions in the name start at 0.
        _captures.assign(_captureSlots, -1);
        _registers.assign(_loopRegisters, -1);
        _entries.clear();
        _steps = 0;
        size_t end = 0;
        const Run run = runBacktracking(0, 0, name, end, 0);
        // A run that matched or ran out of steps can leave entries behind.
        _entries.clear();
        if (run == Run::OutOfSteps) {
            // Only this name fails: the next one starts with a full budget.
            _exhausted = true;
            if (!_loggedExhaustion) {
                // Set once per compiled pattern, so a costly pattern tried on many names gives a
                // single message.
                _loggedExhaustion = true;
                log("enumerateChildren: name pattern \"%.64s\"%s used up its %zu steps on a name of %zu bytes; that "
                    "name does not match",
                    _pattern.c_str(), _pattern.size() > 64 ? "..." : "", kMaxSteps, name.size());
            }
            return false;
        }
        return run == Run::Matched;
    }
    auto nextGeneration = [this] {
        // When the counter wraps to 0, old stamps could equal a new generation, so they are all
        // reset and counting restarts at 1.
        if (++_generation == 0) {
            std::fill(_seen.begin(), _seen.end(), 0u);
            _generation = 1;
        }
    };
    _current.clear();
    nextGeneration();
    addThread(_current, 0, name, 0);
    for (size_t i = 0; i < name.size(); ++i) {
        // With no thread left no later byte can bring one back, so the rest of the name need not
        // be read.
        if (_current.empty())
            return false;
        // Threads added for position i + 1 need a generation of their own; with the old one,
        // instructions visited at position i would be skipped.
        nextGeneration();
        _next.clear();
        const unsigned char c = static_cast<unsigned char>(name[i]);
        for (int32_t pc : _current) {
            const Instruction& in = _program[size_t(pc)];
            // A thread that waits at Match fails this test and disappears, so a match that ends
            // before the name does is not accepted. pc + 1 exists because Match is the last
            // instruction.
            if ((in.op == Op::Byte && in.byte == c) || (in.op == Op::Class && _classes[size_t(in.x)].test(c)))
                addThread(_next, pc + 1, name, i + 1);
        }
        // Swapping keeps the memory of both lists for the following bytes and names.
        std::swap(_current, _next);
    }
    // What remains are the threads after the last byte. For an empty name these are the ones from
    // the first addThread() call.
    for (int32_t pc : _current)
        if (_program[size_t(pc)].op == Op::Match)
            return true;
    return false;
}

} // namespace cc
