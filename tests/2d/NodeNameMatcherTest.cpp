// The name patterns of Node::enumerateChildren: the engine's own matcher
// (the ECMAScript subset it takes, the patterns it refuses and why, its
// agreement with std::regex on short patterns, and its time on the inputs
// that made std::regex overflow the stack or backtrack without end), and the
// search over a tree that a callback changes.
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
    return m.matches(name);
}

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
    EXPECT_NE(refusal("(a)\\1").find("back-references"), std::string::npos);
    EXPECT_NE(refusal("(?=a)a").find("look-ahead"), std::string::npos);
    EXPECT_NE(refusal("(?!a)b").find("look-ahead"), std::string::npos);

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
    // matcher take one, they must agree on every name tried. (std::regex is
    // safe on inputs this short.)
    std::mt19937 rng(20240601);
    const std::string alphabet = "ab.*+?|()[]^-{}12,\\dwsb:$x";
    const std::string nameAlphabet = "ab_1 -";
    int compared = 0, patternsBoth = 0;
    for (int k = 0; k < 4000; ++k) {
        std::string pattern;
        for (size_t n = rng() % 9; n > 0; --n)
            pattern += alphabet[rng() % alphabet.size()];
        NodeNameMatcher ours;
        if (!ours.compile(pattern))
            continue;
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
            ASSERT_EQ(ours.matches(name), std::regex_match(name, theirs)) << "pattern " << pattern << ", name '" << name << "'";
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
    EXPECT_TRUE(collect(root, "(a)\\1").empty());
    EXPECT_TRUE(logs.contains("enumerateChildren: bad name pattern \"(\": missing ')'"));
    EXPECT_TRUE(logs.contains("back-references are not supported"));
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
