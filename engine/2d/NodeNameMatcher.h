#pragma once
// One path component of Node::enumerateChildren's search name: a regular
// expression in ECMAScript syntax that must match a child's whole name.
//
// The standard library's <regex> is not used for it: its compiler recurses
// once per pattern character (a long name overflows the stack) and its
// matcher backtracks (a*a*a*...b against a long name does not end). This
// one compiles the pattern into a small program of its own operators and
// runs it as a Thompson NFA, every thread in step: matching costs at most
// (name length) x (program size) steps, and no step recurses.
//
// The subset, matched byte by byte as std::regex does over std::string:
// - literal characters; "." (any byte but "\n" and "\r");
// - classes "[...]" and "[^...]" with ranges, the escapes below and the
//   POSIX names "[:alnum:]", "[:alpha:]", "[:blank:]", "[:cntrl:]",
//   "[:digit:]", "[:graph:]", "[:lower:]", "[:print:]", "[:punct:]",
//   "[:space:]", "[:upper:]", "[:xdigit:]", "[:w:]", "[:d:]", "[:s:]"
//   (ASCII, as in the "C" locale);
// - escapes "\d \D \w \W \s \S", "\t \n \v \f \r \0", "\xHH", "\uHHHH" (up to
//   00FF), "\cX", and a backslash before any other character but a digit,
//   which stands for that character ("\b" is a backspace inside a class);
// - groups "(...)" and "(?:...)", alternation "|";
// - quantifiers "*", "+", "?", "{n}", "{n,}", "{n,m}", each optionally lazy
//   ("*?" and so on: the same for a whole-name match);
// - assertions "^", "$", "\b", "\B".
// Refused with a reason: back-references ("\1"), look-ahead ("(?=", "(?!"),
// named groups, collating elements and equivalence classes ("[.a.]",
// "[=a=]"), octal escapes, and every syntax error (a quantifier with nothing
// to repeat, "a**" included, as ECMAScript has it); patterns longer than
// kMaxPatternLength bytes, nested deeper than kMaxNesting groups, or whose
// counted repetitions would make the program larger than kMaxProgramSize.
// (The bounds are this engine's own: a pattern that is not a valid
// ECMAScript expression matches nothing.)

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cc {

class NodeNameMatcher {
public:
    static constexpr size_t kMaxPatternLength = 256;
    static constexpr size_t kMaxNesting = 64;
    static constexpr size_t kMaxProgramSize = 2048;

    // True when the pattern compiled; otherwise false with the reason in
    // error(), and the matcher matches nothing.
    bool compile(const std::string& pattern);
    const std::string& error() const { return _error; }
    bool valid() const { return !_program.empty(); }

    // True when the whole name matches the compiled pattern. The matcher
    // keeps scratch space, so one matcher is used by one thread at a time.
    bool matches(const std::string& name) const;

    // The number of instructions of the compiled program (0 when invalid).
    size_t programSize() const { return _program.size(); }

    enum class Op : uint8_t { Byte, Class, Split, Jump, AssertBegin, AssertEnd, AssertWord, AssertNotWord, Match };
    struct Instruction {
        Op op;
        uint8_t byte;     // Byte: the byte
        int32_t x = 0;    // Class: the class index; Split, Jump: a target
        int32_t y = 0;    // Split: the second target
    };

private:
    void addThread(std::vector<int32_t>& list, int32_t pc, const std::string& name, size_t position) const;

    std::vector<Instruction> _program;
    std::vector<std::bitset<256>> _classes;
    std::string _error;

    // Scratch of matches(): the thread lists, the generation in which each
    // instruction was last added, and the stack of addThread.
    mutable std::vector<int32_t> _current, _next, _stack;
    mutable std::vector<uint32_t> _seen;
    mutable uint32_t _generation = 0;
};

} // namespace cc
