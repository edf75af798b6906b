#pragma once
// One path component of Node::enumerateChildren's search name: a regular
// expression in ECMAScript syntax that must match a child's whole name.
//
// The standard library's <regex> is not used for it: its compiler recurses
// once per pattern character (a long name overflows the stack) and its
// matcher backtracks without a bound (a*a*a*...b against a long name does
// not end). This one parses the pattern itself and picks one of two ways to
// run it:
// - Without back-references and look-around, it compiles the pattern into a
//   small program of its own operators and runs it as a Thompson NFA, every
//   thread in step: matching costs at most (name length) x (program size)
//   steps, and no step recurses.
// - A back-reference or a look-around cannot be run in step, so a pattern
//   that has one runs on a backtracking machine with ECMAScript's rules
//   (captures of a repeated group are cleared at each iteration, a
//   repetition past its minimum may not match the empty text, a look-around
//   is tried once and not re-entered, a reference to a group that captured
//   nothing matches the empty text). It keeps its choice points on a heap
//   stack, not the call stack, and is bounded per name by kMaxSteps (each
//   instruction run and each choice point or undo record pushed is a step)
//   and by kMaxNesting nested look-arounds, the only thing it recurses on.
//   A name on which the pattern runs out of steps does not match; the
//   pattern logs that once, and every other name is still tried with a
//   budget of its own, so the names found never depend on the order in
//   which a search meets them.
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
//   ("*?" and so on);
// - assertions "^", "$", "\b", "\B";
// - back-references "\1", "\2", ... (all the digits after the backslash
//   make the number, which must name a group of the pattern);
// - look-ahead "(?=...)" and "(?!...)", and look-behind "(?<=...)" and
//   "(?<!...)" as later editions of ECMAScript have it (the sub-pattern is
//   matched backwards from the position, so it may have any length).
// Refused with a reason: named groups, a quantifier on a look-around (a
// look-around is an assertion), collating elements and equivalence classes
// ("[.a.]", "[=a=]"), octal escapes, back-references to groups the pattern
// does not have, and every syntax error (a quantifier with nothing to
// repeat, "a**" included, as ECMAScript has it); patterns longer than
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
    // The backtracking machine's budget for one name.
    static constexpr size_t kMaxSteps = size_t(1) << 20;

    // True when the pattern compiled; otherwise false with the reason in
    // error(), and the matcher matches nothing. With alwaysBacktrack, a
    // pattern that could run in step runs on the backtracking machine too
    // (the two machines are compared in tests).
    bool compile(const std::string& pattern, bool alwaysBacktrack = false);
    const std::string& error() const { return _error; }
    bool valid() const { return !_program.empty(); }

    // True when the whole name matches the compiled pattern. The matcher
    // keeps scratch space, so one matcher is used by one thread at a time.
    bool matches(const std::string& name) const;

    // The number of instructions of the compiled program (0 when invalid).
    size_t programSize() const { return _program.size(); }
    // True when the pattern needs the backtracking machine.
    bool backtracking() const { return _backtracking; }
    // True when the last name given to matches() used up the step budget
    // (and so did not match).
    bool exhausted() const { return _exhausted; }

    enum class Op : uint8_t {
        Byte, Class, Split, Jump, AssertBegin, AssertEnd, AssertWord, AssertNotWord, Match,
        // The backtracking machine's own.
        ByteBack,      // Byte, Class and BackRef, matching the text before the position
        ClassBack,
        Save,          // x: capture slot := position
        ClearCaptures, // x..y-1: capture slots made undefined
        Mark,          // x: loop register := position
        CheckProgress, // x: fails when the position equals loop register x
        BackRef,       // x: the group's text again
        BackRefBack,
        Look,          // byte: look-around kind (kLook* bits); x: the instruction after its LookEnd
        LookEnd,
    };
    static constexpr uint8_t kLookNegative = 1, kLookBehind = 2;
    struct Instruction {
        Op op;
        uint8_t byte;     // Byte: the byte; Split: 1 when y is preferred
        int32_t x = 0;    // Class: the class index; Split, Jump: a target
        int32_t y = 0;    // Split: the second target
    };

private:
    void addThread(std::vector<int32_t>& list, int32_t pc, const std::string& name, size_t position) const;

    // The backtracking machine: runs from pc at position until a Match or
    // LookEnd; true on success with the position reached in `end`.
    enum class Run { Matched, Failed, OutOfSteps };
    Run runBacktracking(int32_t pc, size_t position, const std::string& name, size_t& end, size_t depth) const;
    void unwindTo(size_t base) const;

    std::vector<Instruction> _program;
    std::vector<std::bitset<256>> _classes;
    std::string _error;
    std::string _pattern;
    bool _backtracking = false;
    size_t _captureSlots = 0;   // two per group, the whole match's pair included
    size_t _loopRegisters = 0;

    // Scratch of matches(): the thread lists, the generation in which each
    // instruction was last added, and the stack of addThread.
    mutable std::vector<int32_t> _current, _next, _stack;
    mutable std::vector<uint32_t> _seen;
    mutable uint32_t _generation = 0;

    // Scratch of the backtracking machine: capture slots and loop registers
    // (-1 when undefined), the stack of choice points and undo records, and
    // the steps used on the current name.
    struct Entry {
        enum Kind : uint8_t { Choice, RestoreCapture, RestoreRegister } kind;
        int32_t pcOrSlot;
        int64_t value; // Choice: the position; otherwise the value to restore
    };
    mutable std::vector<int64_t> _captures, _registers;
    mutable std::vector<Entry> _entries;
    mutable size_t _steps = 0;
    mutable bool _exhausted = false;
    mutable bool _loggedExhaustion = false;
};

} // namespace cc
