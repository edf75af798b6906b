// The name patterns of Node::enumerateChildren: the engine's own matcher
// (the ECMAScript subset it takes, the patterns it refuses and why, its
// agreement with std::regex on short patterns and with Python's re on a
// reference table, the ECMAScript rules of back-references and look-around
// where Python's differ, the step budget of its backtracking machine, and its
// time on the inputs that made std::regex overflow the stack or backtrack
// without end), and the search over a tree that a callback changes.
#include "2d/Node.h"
#include "2d/NodeNameMatcher.h"
#include "2d/SceneUtils.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "base/Utils.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <regex>
#include <string>
#include <vector>

using namespace cc;

namespace {

class NodeNameMatcherTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    static Node* addNamed(Node* parent, const std::string& name)
    {
        Node* n = Node::create();
        n->setName(name);
        parent->addChild(n);
        return n;
    }

    static std::vector<Node*> collect(const Node* root, const std::string& path)
    {
        std::vector<Node*> found;
        root->enumerateChildren(path, [&found](Node* n) {
            found.push_back(n);
            return false;
        });
        return found;
    }
};

// True when the pattern compiles and matches the whole name.
bool nameMatches(const std::string& pattern, const std::string& name)
{
    NodeNameMatcher m;
    EXPECT_TRUE(m.compile(pattern)) << pattern << ": " << m.error();
    const bool matched = m.matches(name);
    EXPECT_FALSE(m.exhausted()) << pattern << " on " << name.size() << " bytes";
    return matched;
}

struct ReferenceCase {
    const char* pattern;
    const char* row; // '1' where the pattern matches kReferenceNames[k]
};
#include "node_name_reference_data.inc"

// The reason the pattern is refused ("" when it compiles).
std::string refusal(const std::string& pattern)
{
    NodeNameMatcher m;
    if (m.compile(pattern))
        return "";
    EXPECT_FALSE(m.valid());
    EXPECT_FALSE(m.matches("")) << "a refused pattern matches nothing";
    return m.error();
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

TEST_F(NodeNameMatcherTest, TheSubsetMatchesWholeNames)
{
    // Literals, and the whole name only.
    EXPECT_TRUE(nameMatches("a", "a"));
    EXPECT_FALSE(nameMatches("a", "ab"));
    EXPECT_FALSE(nameMatches("a", "ba"));
    EXPECT_TRUE(nameMatches("", ""));
    EXPECT_FALSE(nameMatches("", "a"));
    // "." is any byte but a line end.
    EXPECT_TRUE(nameMatches("a.c", "abc"));
    EXPECT_TRUE(nameMatches("a.c", "a\xC3" "c"));
    EXPECT_FALSE(nameMatches("a.c", "a\nc"));
    EXPECT_FALSE(nameMatches("a.c", "a\rc"));
    // Classes: ranges, negation, escapes and POSIX names inside.
    EXPECT_TRUE(nameMatches("[ab]", "b"));
    EXPECT_FALSE(nameMatches("[ab]", "c"));
    EXPECT_TRUE(nameMatches("[^ab]", "c"));
    EXPECT_FALSE(nameMatches("[^ab]", "a"));
    EXPECT_TRUE(nameMatches("[a-c]+", "abcba"));
    EXPECT_TRUE(nameMatches("[a-]", "-"));
    EXPECT_TRUE(nameMatches("[-a]", "-"));
    EXPECT_TRUE(nameMatches("[\\d_]+", "12_3"));
    EXPECT_TRUE(nameMatches("[\\]]", "]"));
    EXPECT_TRUE(nameMatches("[\\b]", "\b"));
    EXPECT_FALSE(nameMatches("[]", "a")) << "an empty class matches nothing";
    EXPECT_TRUE(nameMatches("[^]", "a"));
    EXPECT_TRUE(nameMatches("[[:alnum:]]+", "Button7"));
    EXPECT_FALSE(nameMatches("[[:alnum:]]+", "Button_7"));
    EXPECT_TRUE(nameMatches("[[:alpha:][:digit:]]+", "a1"));
    EXPECT_TRUE(nameMatches("[[:upper:]][[:lower:]]*", "Menu"));
    EXPECT_TRUE(nameMatches("[[:xdigit:]]+", "0fA9"));
    EXPECT_TRUE(nameMatches("[[:space:]]", "\t"));
    EXPECT_TRUE(nameMatches("[[:punct:]]+", "!/@[`{~"));
    // Escapes.
    EXPECT_TRUE(nameMatches("\\d\\d", "42"));
    EXPECT_FALSE(nameMatches("\\d", "x"));
    EXPECT_TRUE(nameMatches("\\D\\w\\W\\s\\S", "x_ \tx"));
    EXPECT_TRUE(nameMatches("a\\.b", "a.b"));
    EXPECT_FALSE(nameMatches("a\\.b", "axb"));
    EXPECT_TRUE(nameMatches("\\x41\\u0042\\t\\cJ\\0", std::string("AB\t\n", 4) + '\0'));
    EXPECT_TRUE(nameMatches("\\*\\+\\?\\(\\)\\[\\{\\|\\^\\$\\\\", "*+?()[{|^$\\"));
    EXPECT_TRUE(nameMatches("\\q", "q")) << "an identity escape, as std::regex took it";
    // Groups, alternation, quantifiers.
    EXPECT_TRUE(nameMatches("(ab)+", "ababab"));
    EXPECT_FALSE(nameMatches("(ab)+", "aba"));
    EXPECT_TRUE(nameMatches("(?:ab|cd)*e", "abcdabe"));
    EXPECT_TRUE(nameMatches("button|label", "label"));
    EXPECT_FALSE(nameMatches("button|label", "buttonlabel"));
    EXPECT_TRUE(nameMatches("a?b", "b"));
    EXPECT_TRUE(nameMatches("a{3}", "aaa"));
    EXPECT_FALSE(nameMatches("a{3}", "aaaa"));
    EXPECT_TRUE(nameMatches("a{2,}", "aaaaa"));
    EXPECT_FALSE(nameMatches("a{2,}", "a"));
    EXPECT_TRUE(nameMatches("a{1,3}b", "aab"));
    EXPECT_FALSE(nameMatches("a{1,3}b", "aaaab"));
    EXPECT_TRUE(nameMatches("a{0}b", "b"));
    EXPECT_TRUE(nameMatches("a*?b+?c??", "aabb"));
    EXPECT_TRUE(nameMatches("(a*)*b", "aab"));
    EXPECT_TRUE(nameMatches("()*x", "x"));
    EXPECT_TRUE(nameMatches("(|a)+", "aa"));
    EXPECT_TRUE(nameMatches("]}", "]}"));
    // Assertions.
    EXPECT_TRUE(nameMatches("^ab$", "ab"));
    EXPECT_FALSE(nameMatches("a^b", "ab"));
    EXPECT_TRUE(nameMatches("a\\b b", "a b"));
    EXPECT_FALSE(nameMatches("a\\bb", "ab"));
    EXPECT_TRUE(nameMatches("a\\Bb", "ab"));
}

TEST_F(NodeNameMatcherTest, BackReferencesAndLookAroundFindChildren)
{
    Node* root = Node::create();
    Node* a = addNamed(root, "a");
    Node* aa = addNamed(root, "aa");
    Node* ab = addNamed(root, "ab");
    Node* b = addNamed(root, "b");

    EXPECT_EQ(collect(root, "(?=a)a."), (std::vector<Node*>{aa, ab}));
    EXPECT_EQ(collect(root, "(a)\\1"), std::vector<Node*>{aa});
    EXPECT_EQ(collect(root, "(?!b)\\w+"), (std::vector<Node*>{a, aa, ab}));
    EXPECT_EQ(collect(root, "\\w*(?<!a)"), (std::vector<Node*>{ab, b}));
    EXPECT_EQ(collect(root, "\\w(?<=(a))\\1?"), (std::vector<Node*>{a, aa}));

    // In a path and in a recursive search.
    Node* deep = addNamed(aa, "bb");
    Node* ba = addNamed(aa, "ba");
    Node* abChild = addNamed(ab, "aa");
    EXPECT_EQ(collect(root, "(a)\\1/(\\w)\\1"), std::vector<Node*>{deep});
    EXPECT_EQ(collect(root, "//(\\w)\\1"), (std::vector<Node*>{aa, deep, abChild}));
    EXPECT_EQ(collect(root, "//(?=b)\\w+/.."), (std::vector<Node*>{deep, ba}));
}

TEST_F(NodeNameMatcherTest, AgreesWithPythonOnTheReferenceTable)
{
    // tools/node_name_reference.py wrote the table with Python's re, whose
    // answers equal ECMAScript's on its forms. Both machines must give them:
    // the one the pattern picks, and the backtracking one forced.
    const size_t names = sizeof kReferenceNames / sizeof kReferenceNames[0];
    int backtracking = 0, inStep = 0;
    for (const ReferenceCase& c : kReferenceCases) {
        NodeNameMatcher picked, forced;
        ASSERT_TRUE(picked.compile(c.pattern)) << c.pattern << ": " << picked.error();
        ASSERT_TRUE(forced.compile(c.pattern, true)) << c.pattern << ": " << forced.error();
        ASSERT_TRUE(forced.backtracking());
        ++(picked.backtracking() ? backtracking : inStep);
        ASSERT_EQ(std::string(c.row).size(), names) << c.pattern;
        for (size_t k = 0; k < names; ++k) {
            const bool expected = c.row[k] == '1';
            EXPECT_EQ(picked.matches(kReferenceNames[k]), expected)
                << "pattern " << c.pattern << ", name '" << kReferenceNames[k] << "'";
            EXPECT_EQ(forced.matches(kReferenceNames[k]), expected)
                << "backtracking, pattern " << c.pattern << ", name '" << kReferenceNames[k] << "'";
        }
        EXPECT_FALSE(picked.exhausted() || forced.exhausted()) << c.pattern;
    }
    // Back-references and look-around pick the backtracking machine; the
    // rest run in step.
    EXPECT_GT(backtracking, 100);
    EXPECT_GT(inStep, 20);
}

TEST_F(NodeNameMatcherTest, FollowsECMAScriptWherePythonDiffers)
{
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        // A reference to a group that captured nothing matches the empty
        // text: an optional group, one not reached yet, one still open, one
        // inside a negative look-around.
        {"(a)?\\1b", "b", true},
        {"\\1(a)", "a", true},
        {"(a\\1)", "a", true},
        {"(?!(a)x)\\1a", "a", true},
        // Each iteration of a repeated group clears the groups inside it.
        {"(?:(a)|b)*\\1", "ab", true},
        {"(?:(a)|b)*\\1", "aba", false},
        {"(?:(a)|b)*\\1", "abaa", true},
        // A look-behind of any length, matched backwards (greedy from its
        // right end), and tried once.
        {"a*(?<=^a+)b", "aaab", true},
        {"a*(?<=^a+)b", "b", false},
        {"\\d+(?<=(\\d+)(\\d+))-\\1-\\2", "1053-1-053", true},
        {"\\d+(?<=(\\d+)(\\d+))-\\1-\\2", "1053-105-3", false},
        {"a+(?<=(a+))b\\1", "aabaa", true},
        {"a+(?<=(a+))b\\1", "aaba", false},
        // A repetition past its minimum may not match the empty text: the
        // loops end at once however the empty matches nest.
        {"((?:a?)*)*(?=b)b", "aaab", true},
        {"(?:(a*)*)*\\1b", "aab", true},
        {"(?:(?=a)|b)+b", "bb", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nameMatches(c.pattern, c.name), c.matches) << c.pattern << " on " << c.name;
}

TEST_F(NodeNameMatcherTest, ANameThatUsesUpTheStepsDoesNotMatchAndTheOthersStillDo)
{
    const std::string pattern = "(?=a)(?:a|a)*c"; // 2^n ways to fail on n a's
    const std::string hostile(40, 'a');
    corvid::test::LogCapture logs;
    auto start = std::chrono::steady_clock::now();
    NodeNameMatcher m;
    ASSERT_TRUE(m.compile(pattern));
    EXPECT_TRUE(m.matches("aac"));
    EXPECT_FALSE(m.matches(hostile));
    EXPECT_TRUE(m.exhausted());
    EXPECT_TRUE(m.matches("aac")) << "the next name has a budget of its own";
    EXPECT_FALSE(m.exhausted());
    EXPECT_FALSE(m.matches(hostile));
    size_t lines = 0;
    for (const std::string& line : logs.lines())
        lines += line.find("used up its") != std::string::npos;
    EXPECT_EQ(lines, 1u) << "logged once per compiled pattern";
    EXPECT_TRUE(logs.contains("name pattern \"(?=a)(?:a|a)*c\" used up its 1048576 steps on a name of 40 bytes"));

    // In a search, whatever the order of the children: the names within the
    // budget are found, the one that runs out is not, and it is logged once.
    const std::string longName = std::string(30, 'a') + "c";
    const std::vector<std::vector<std::string>> orders = {
        {longName, "ab", "aab"}, {"ab", longName, "aab"}, {"ab", "aab", longName}, {longName, longName, "aab"}};
    for (const auto& names : orders) {
        Node* root = Node::create();
        std::vector<std::string> expected;
        for (const std::string& name : names) {
            addNamed(root, name);
            if (name != longName)
                expected.push_back(name);
        }
        logs.clear();
        std::vector<std::string> found;
        for (Node* n : collect(root, "(?=a)(a+)+b"))
            found.push_back(n->getName());
        EXPECT_EQ(found, expected) << names[0] << " first";
        lines = 0;
        for (const std::string& line : logs.lines())
            lines += line.find("used up its") != std::string::npos;
        EXPECT_EQ(lines, 1u);
        // Behind "//" the same names are found one level down.
        Node* top = Node::create();
        top->addChild(root);
        found.clear();
        for (Node* n : collect(top, "//(?=a)(a+)+b"))
            found.push_back(n->getName());
        EXPECT_EQ(found, expected);
    }
    EXPECT_LT(secondsSince(start), 30.0);

    // A long name within the budget: a choice point per byte, and no
    // recursion on them.
    EXPECT_TRUE(nameMatches("(?!b)\\w+", std::string(65536, 'a')));
    EXPECT_TRUE(nameMatches("(\\w+)-\\1", std::string(30000, 'a') + "-" + std::string(30000, 'a')));
}

TEST_F(NodeNameMatcherTest, RefusesWhatItDoesNotTakeWithAReason)
{
    EXPECT_NE(refusal("(["), "");
    EXPECT_NE(refusal("(a"), "");
    EXPECT_NE(refusal("a)"), "");
    EXPECT_NE(refusal("[a"), "");
    EXPECT_NE(refusal("*a"), "");
    EXPECT_NE(refusal("a**"), "");
    EXPECT_NE(refusal("a{2"), "");
    EXPECT_NE(refusal("a{3,2}"), "");
    EXPECT_NE(refusal("a{99999999999}"), "");
    EXPECT_NE(refusal("^*"), "");
    EXPECT_NE(refusal("[z-a]"), "");
    EXPECT_NE(refusal("a\\"), "");
    EXPECT_NE(refusal("\\x4"), "");
    EXPECT_NE(refusal("\\u0100"), "");
    EXPECT_NE(refusal("[[:nothing:]]"), "");
    EXPECT_NE(refusal("[[.a.]]"), "");
    EXPECT_NE(refusal("[[=a=]]"), "");
    // Back-references must name a group of the pattern (all their digits
    // count); look-around is an assertion and takes no quantifier.
    EXPECT_NE(refusal("(a)\\2").find("a back-reference to a group the pattern does not have at offset 4"),
              std::string::npos);
    EXPECT_NE(refusal("(a)(b)\\12").find("does not have"), std::string::npos);
    EXPECT_NE(refusal("\\1").find("does not have"), std::string::npos);
    EXPECT_NE(refusal("(a)[\\1]").find("inside a class"), std::string::npos);
    EXPECT_NE(refusal("(?=a)*a").find("nothing to repeat"), std::string::npos);
    EXPECT_NE(refusal("(?<!a){2}").find("nothing to repeat"), std::string::npos);
    EXPECT_NE(refusal("(?<name>a)").find("named groups"), std::string::npos);
    EXPECT_NE(refusal("(?i)a").find("'(?'"), std::string::npos);
    EXPECT_NE(refusal("(?=a"), "");
    EXPECT_EQ(refusal("(a)\\1"), "");
    EXPECT_EQ(refusal("\\1(a)"), "") << "a reference to a later group is valid ECMAScript";
    EXPECT_EQ(refusal("(?=a)a(?!b)(?<=a)(?<!b)"), "");
    EXPECT_EQ(refusal("(?:(?=a))*a"), "") << "a group around a look-around may repeat";

    // Bounds: the pattern's length, its nesting and its program size.
    std::string longest(NodeNameMatcher::kMaxPatternLength, 'x');
    EXPECT_EQ(refusal(longest), "");
    EXPECT_NE(refusal(longest + "x").find("longer than"), std::string::npos);
    std::string deepest = std::string(NodeNameMatcher::kMaxNesting, '(') + "a" + std::string(NodeNameMatcher::kMaxNesting, ')');
    EXPECT_EQ(refusal(deepest), "");
    EXPECT_NE(refusal("(" + deepest + ")").find("nested"), std::string::npos);
    EXPECT_NE(refusal("(a{100}){100}").find("too large"), std::string::npos);
    EXPECT_NE(refusal("a{3000}").find("too large"), std::string::npos);
    EXPECT_EQ(refusal("a{1000}"), "");
    // An empty group, repeated however often, costs nothing.
    EXPECT_EQ(refusal("(?:(?:){99999}){99999}x"), "");
    EXPECT_TRUE(nameMatches("(?:(?:){99999}){99999}x", "x"));
    EXPECT_EQ(refusal("(?:(?:(?:a{0}){99999}){99999}){99999}x"), "");
    EXPECT_TRUE(nameMatches("(?:(?:(?:a{0}){99999}){99999}){99999}x", "x"));
    EXPECT_FALSE(nameMatches("(?:(?:(?:a{0}){99999}){99999}){99999}x", "ax"));
}

TEST_F(NodeNameMatcherTest, AgreesWithStdRegexOnShortPatterns)
{
    // Random patterns over the operators; where both std::regex and the
    // matcher take one, they must agree on every name tried, and so must the
    // backtracking machine forced on it. (std::regex is safe on inputs this
    // short. Patterns with back-references are left to the Python table:
    // std::regex keeps a repeated group's last capture and fails a reference
    // to a group that captured nothing, where ECMAScript does neither.)
    std::mt19937 rng(20240601);
    const std::string alphabet = "ab.*+?|()[]^-{}12,\\dwsb:$x";
    const std::string nameAlphabet = "ab_1 -";
    int compared = 0, patternsBoth = 0;
    for (int k = 0; k < 4000; ++k) {
        std::string pattern;
        for (size_t n = rng() % 9; n > 0; --n)
            pattern += alphabet[rng() % alphabet.size()];
        NodeNameMatcher ours, backtracking;
        if (!ours.compile(pattern) || ours.backtracking())
            continue;
        ASSERT_TRUE(backtracking.compile(pattern, true)) << pattern << ": " << backtracking.error();
        std::regex theirs;
        try {
            theirs = std::regex(pattern, std::regex::ECMAScript);
        } catch (const std::regex_error&) {
            continue;
        }
        ++patternsBoth;
        for (int j = 0; j < 12; ++j) {
            std::string name;
            for (size_t n = rng() % 6; n > 0; --n)
                name += nameAlphabet[rng() % nameAlphabet.size()];
            const bool expected = std::regex_match(name, theirs);
            ASSERT_EQ(ours.matches(name), expected) << "pattern " << pattern << ", name '" << name << "'";
            ASSERT_EQ(backtracking.matches(name), expected) << "backtracking, pattern " << pattern << ", name '" << name << "'";
            ++compared;
        }
    }
    EXPECT_GT(patternsBoth, 1000);
    EXPECT_GT(compared, 12000);
}

TEST_F(NodeNameMatcherTest, TakesTimeLinearInTheName)
{
    // std::regex backtracked on this without end.
    const std::string a3000(3000, 'a');
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(nameMatches("a*a*a*a*a*a*a*a*a*a*a*b", a3000));
    EXPECT_FALSE(nameMatches("(x+x+)+y", std::string(5000, 'x')));
    EXPECT_FALSE(nameMatches("(a|aa)*c", a3000));
    EXPECT_TRUE(nameMatches("a*a*a*a*a*a*a*a*a*a*a*", std::string(65536, 'a')));
    // The worst the bounds allow: a program of ~2000 steps, all alive, over
    // a 16 KiB name.
    std::string many;
    while (many.size() + 3 <= NodeNameMatcher::kMaxPatternLength)
        many += "a*|";
    many += "b";
    EXPECT_TRUE(nameMatches(many, std::string(16384, 'a')));
    // Generous: a debug build on a loaded machine; the backtracking took
    // longer than any test timeout.
    EXPECT_LT(secondsSince(start), 20.0);
}

TEST_F(NodeNameMatcherTest, HostileSearchNamesEndWithALogLineAndNoMatch)
{
    Node* root = Node::create();
    Node* x = addNamed(root, "x");
    Node* longName = addNamed(root, std::string(3000, 'a'));
    corvid::test::LogCapture logs;

    // A 64 KiB name overflowed std::regex's compiler; now it is refused.
    const std::string huge(65536, 'x');
    int calls = 0;
    root->enumerateChildren(huge, [&calls](Node*) { return ++calls, false; });
    root->enumerateChildren("//" + huge, [&calls](Node*) { return ++calls, false; });
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(logs.contains("enumerateChildren: name of 65536 bytes refused"));
    EXPECT_TRUE(utils::findChildren(*root, huge).empty());
    EXPECT_TRUE(utils::findChildren(*root, std::string(NodeNameMatcher::kMaxPatternLength + 1, 'x')).empty());
    const std::string longestPattern = "(?:" + std::string(NodeNameMatcher::kMaxPatternLength - 6, '.') + ")?x";
    ASSERT_EQ(longestPattern.size(), NodeNameMatcher::kMaxPatternLength);
    EXPECT_EQ(utils::findChildren(*root, longestPattern), std::vector<Node*>{x});

    // Catastrophic backtracking in std::regex; here a prompt "no".
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(collect(root, "a*a*a*a*a*a*a*a*a*a*a*b").empty());
    EXPECT_TRUE(collect(root, "//a*a*a*a*a*a*a*a*a*a*a*b").empty());
    EXPECT_EQ(collect(root, "a*a*a*a*a*a*a*a*a*a*a*"), std::vector<Node*>{longName});
    EXPECT_LT(secondsSince(start), 20.0);

    // A bad pattern anywhere in the path ends the search before any call.
    logs.clear();
    EXPECT_TRUE(collect(root, "x/(").empty());
    EXPECT_TRUE(collect(root, "(x)\\2/a").empty());
    EXPECT_TRUE(logs.contains("enumerateChildren: bad name pattern \"(\": missing ')'"));
    EXPECT_TRUE(logs.contains("a back-reference to a group the pattern does not have"));
}

TEST_F(NodeNameMatcherTest, PathFormsKeepTheirMeaning)
{
    Node* root = Node::create();
    Node* panel = addNamed(root, "panel1");
    Node* ok = addNamed(panel, "button_ok");
    Node* cancel = addNamed(panel, "button_cancel");
    Node* other = addNamed(root, "other_2");
    Node* deepOk = addNamed(other, "button_ok");
    addNamed(root, "");

    EXPECT_EQ(collect(root, "panel\\d/button_.*"), (std::vector<Node*>{ok, cancel}));
    EXPECT_EQ(collect(root, "//button_ok"), (std::vector<Node*>{ok, deepOk}));
    EXPECT_EQ(collect(root, "//button_(ok|cancel)"), (std::vector<Node*>{ok, cancel, deepOk}));
    // "[[:alnum:]]+/" is put in front of a name ending in "/..": other_2 is
    // not alphanumeric.
    EXPECT_EQ(collect(root, "button_ok/.."), std::vector<Node*>{ok});
    EXPECT_EQ(collect(root, "//button_ok/.."), std::vector<Node*>{ok});
    // An empty pattern matches the empty name only.
    EXPECT_EQ(collect(root, "").size(), 1u);
    EXPECT_TRUE(collect(root, "panel1/").empty());
}

TEST_F(NodeNameMatcherTest, ACallbackThatChangesTheTreeDoesNotBreakTheSearch)
{
    Node* root = Node::create();
    root->retain();
    Node* a = addNamed(root, "a");
    for (int i = 0; i < 4; ++i)
        addNamed(a, "x");
    addNamed(root, "a");
    PoolManager::getInstance()->getCurrentPool()->clear(); // only the tree holds the nodes

    // Removing every child of the parent being searched, on the first match.
    int calls = 0;
    root->enumerateChildren("a/x", [&](Node* n) {
        ++calls;
        n->getParent()->removeAllChildren();
        return false;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(a->getChildrenCount(), 0);

    // Adding children to the parent being searched (its children vector
    // grows, moves): the new ones are searched too.
    calls = 0;
    root->enumerateChildren("a", [&](Node* n) {
        if (++calls == 1)
            for (int i = 0; i < 64; ++i)
                addNamed(n->getParent(), "a");
        return false;
    });
    EXPECT_EQ(calls, 66);

    // Removing, in a recursive search, the node being searched below.
    Node* top = Node::create();
    top->retain();
    Node* p = addNamed(top, "p");
    addNamed(p, "a");
    addNamed(p, "a");
    PoolManager::getInstance()->getCurrentPool()->clear();
    calls = 0;
    top->enumerateChildren("//a", [&](Node*) {
        if (++calls == 1)
            top->removeAllChildren();
        return false;
    });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(top->getChildrenCount(), 0);
    top->release();

    // The node the search was called on, removed and released by its callback.
    Node* holder = Node::create();
    holder->retain();
    Node* searched = addNamed(holder, "searched");
    addNamed(searched, "m");
    addNamed(searched, "m");
    PoolManager::getInstance()->getCurrentPool()->clear();
    calls = 0;
    searched->enumerateChildren("m", [&](Node*) {
        ++calls;
        holder->removeAllChildren();
        return false;
    });
    EXPECT_EQ(calls, 2);
    holder->release();
    root->release();
}
