// The binder's row kinds on a test module: registration checks, every kind
// of error text against texts formatted from the documented formats, silent
// rows, several results, trailing argument lists, variables, Lua-owned
// values, optional and destroyed objects, object lists, integer ranges, and
// objects that are not reference counted.
#include "LuaTestSupport.h"

#include "2d/Scene.h"
#include "lua/LuaBinder.h"
#include "lua/LuaBinderRecords.h"
#include "lua/bindings/cc/LuaCoreBindings.h"
#include "lua/bindings/cc/LuaCoreClassOrder.h"
#include "lua/bindings/physics/LuaPhysicsRecords.h"
#include "lua/bindings/physics/LuaPhysicsTypes.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsWorld.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace cc;
using namespace cc::lua;

namespace kinds {

// A reference-counted probe with a few fields to bind.
class Probe : public Ref {
public:
    // A new Ref starts with one reference, and autorelease leaves that one to the current pool.
    // Clearing the pool therefore destroys a probe unless someone has retained it, which is how
    // the tests below kill objects at a chosen moment.
    static Probe* create()
    {
        auto* p = new Probe();
        p->autorelease();
        return p;
    }
    int value = 0;
    float x = 0;
    std::string name;
};

// A value class owned by Lua when pushed.
struct Box {
    float w = 0, h = 0;
    // Number of boxes alive. It lets a test see whether the copy held by Lua has been destroyed.
    static int live;
    Box() { ++live; }
    // Written out because the implicit copy constructor would not count. Copies would then be
    // subtracted in the destructor without having been added, and live would drift below zero.
    Box(const Box& o)
        : w(o.w), h(o.h)
    {
        ++live;
    }
    ~Box() { --live; }
};
int Box::live = 0;

} // namespace kinds

// Ties the C++ types to their Lua names. declareClass<Probe> is given no name of its own, so the
// "kinds.Probe" in the error texts comes from here. The lines stand at global scope and ahead of
// the row tables that use the types.
CORVID_LUA_TYPE(kinds::Probe, "kinds.Probe")
CORVID_LUA_TYPE(kinds::Box, "kinds.Box")

namespace {

using kinds::Box;
using kinds::Probe;

// The functions from here on are the bodies behind the rows. How a row wraps one decides where its
// arguments start: F takes the object as its first parameter, S is called on the class with a
// colon and gets no object, and G is a plain function called with a dot.
void kindsSetValue(Probe* self, int v) { self->value = v; }
int kindsGetValue(Probe* self) { return self->value; }
Probe* kindsCreate() { return Probe::create(); }
Probe* kindsMake1(int v)
{
    Probe* p = Probe::create();
    p->value = v;
    return p;
}
// A raw body reads the Lua stack itself: self is at index 1, the arguments begin at 2, and argc
// does not count self. It returns the number of results, or BAD_ARGUMENTS to have the
// invalid-arguments text raised. Adding argc to the stored value lets a test check the count:
// rawA(5, 'two arguments') stores 5 + 2 = 7.
int kindsRawBody(lua_State* L, Probe* self, int argc)
{
    if (!lua_isnumber(L, 2))
        return BAD_ARGUMENTS;
    self->value = int(lua_tonumber(L, 2)) + argc;
    return 0;
}
double kindsTyped(double a, const std::string& b) { return a + double(b.size()); }
Results<float, float, std::string> kindsTriple(Probe* self) { return {self->x, self->x * 2, self->name}; }
// The vector stands for a single Lua argument, a table of numbers, where Rest further down gathers
// the separate arguments of the call.
double kindsSum(Probe*, const std::vector<float>& values)
{
    double s = 0;
    for (float v : values)
        s += v;
    return s;
}
int kindsCountProbes(const Vector<Probe*>& probes) { return int(probes.size()); }
bool kindsIsNull(Probe*, Opt<Probe*> other) { return other == nullptr; }
// The local box is copied into the result and destroyed on return, so once the call is over just
// the box owned by Lua is left in the count.
Owned<Box> kindsBox(float w, float h)
{
    Box b;
    b.w = w;
    b.h = h;
    return Owned<Box>{b};
}
unsigned kindsU32(unsigned v) { return v; }
// The narrow integer is returned as a double, so what reaches Lua is the outcome of converting the
// argument, with no second conversion on the way out.
double kindsU16(unsigned short v) { return v; }
double kindsU8(unsigned char v) { return v; }
double kindsI32(int v) { return v; }
// Returns the same probe twice. There is no empty entry in the list, so Lua must see a length of
// 2.
Vector<Probe*> kindsListWithHole(Probe* a)
{
    Vector<Probe*> v;
    v.pushBack(a);
    v.pushBack(a);
    return v;
}

double kindsRestSum(Rest<float> r)
{
    double s = 0;
    for (float v : r.values)
        s += v;
    return s;
}
// The 2 is the least number of arguments. Fewer is reported as a wrong count, not as a wrong type.
double kindsRestAtLeastTwo(Probe*, Rest<float, 2> r) { return double(r.values.size()); }
int kindsRestProbes(Rest<Probe*> r) { return int(r.values.size()); }

// One row for each behaviour the tests look at. The number after an overloaded kind is the count
// named in its error text, and raw<..., 1, 2> accepts one or two arguments. withCount swaps the
// wording of the count error, withArgs that of a wrong type, and silent drops both. Several rows
// share kindsSetValue, so that differences between them come from the row and not from the body.
const MethodRow kProbeRows[] = {
    row<SINGLE>("setValue", F<kindsSetValue>{}),
    row<SINGLE>("getValue", F<kindsGetValue>{}),
    row<SINGLE>("create", S<kindsCreate>{}),
    row<OVERLOADED_BARE, 1>("make", S<kindsCreate>{}, S<kindsMake1>{}),
    row<OVERLOADED, 1>("setValueOver", F<kindsSetValue>{}),
    raw<kindsRawBody, 1, 2>("rawA"),
    row<SINGLE>("lead", F<kindsSetValue>{}).withCount(text::LEADING_BLANK_COUNT),
    row<SINGLE>("nohas", F<kindsSetValue>{}).withCount(text::NO_HAS_COUNT),
    row<SINGLE>("custom", F<kindsSetValue>{}).withCount(customText("'custom' function of Probe wrong number of arguments: %d, was expecting %d\n")),
    row<SINGLE>("typed", G<kindsTyped>{}).withCount(text::FERROR).withArgs(text::FERROR),
    row<SINGLE>("quiet", F<kindsSetValue>{}).silent(),
    row<SINGLE>("triple", F<kindsTriple>{}),
    row<SINGLE>("sum", F<kindsSum>{}),
    row<SINGLE>("sumArgs", S<kindsRestSum>{}),
    row<SINGLE>("atLeastTwo", F<kindsRestAtLeastTwo>{}),
    row<SINGLE>("countArgs", S<kindsRestProbes>{}),
    row<SINGLE>("count", S<kindsCountProbes>{}),
    row<SINGLE>("isNull", F<kindsIsNull>{}),
    row<SINGLE>("box", S<kindsBox>{}),
    row<SINGLE>("u32", S<kindsU32>{}),
    row<SINGLE>("u16", S<kindsU16>{}),
    row<SINGLE>("u8", S<kindsU8>{}),
    row<SINGLE>("i32", S<kindsI32>{}),
    row<SINGLE>("list", S<kindsListWithHole>{}),
};

// name is readable only, which lets a test show where an assignment to it ends up.
const VarRow kProbeVars[] = {
    var<&Probe::value>("value"),
    var<&Probe::x>("x"),
    readOnlyVar<&Probe::name>("name"),
};

const VarRow kBoxVars[] = {
    var<&Box::w>("w"),
    var<&Box::h>("h"),
};

// Box has no base and no rows, just variables and a collector. The collector destroys the C++
// value when its userdata is collected, and without it Box::live would not come back down.
std::vector<ClassDecl> kindsDecls()
{
    return {
        declareClass<Probe>("cc.Ref", kProbeRows).withVars(kProbeVars),
        declareClass<Box>("").withVars(kBoxVars).withCollector(collectOwned<Box>),
    };
}

// Builds an expected text with the C library's own formatting, so the binder is not checked
// against itself. The arguments must match the format's placeholders, as with printf. Anything
// beyond 511 characters is cut off, which is far more than the texts here need.
std::string kindsFormat(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

class LuaBinderKindsTest : public corvid::test::LuaTest {
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        // Registration belongs to a Lua state, so it is repeated for each test, after the base
        // class has made L.
        registerModule(L, "kinds", kindsDecls());
    }
};

// ---- registration ----

bool kindsNoneRegistered(void*, const char*) { return false; }

// ClassDecl takes rows as a pointer and a count, so the arrays are kept at namespace scope, where
// they outlive the declarations that point to them.
const MethodRow kKindsOneRow[] = {row<SINGLE>("a", S<kindsCreate>{})};
const MethodRow kKindsAddChild[] = {row<SINGLE>("addChild", S<kindsCreate>{})};
const MethodRow kKindsRowTwice[] = {row<SINGLE>("a", S<kindsCreate>{}), row<SINGLE>("a", S<kindsCreate>{})};
// Plays the part of an earlier module that has registered cc.Ref and nothing else.
bool kindsBaseRegistered(void*, const char* type) { return std::string(type) == "cc.Ref"; }

// planRegistration works on the declarations alone and returns the first fault as text, or an
// empty string. It learns what is already registered through a callback, so this test needs no Lua
// state.
TEST(LuaBinderPlan, DeclarationFaultsAreFoundBeforeAnythingIsRegistered)
{
    const MethodRow* rows = kKindsOneRow;
    const MethodRow* twice = kKindsRowTwice;
    // Fills a ClassDecl by hand, because names such as t.A have no C++ type behind them that
    // declareClass could use.
    auto decl = [](const char* type, const char* base, const MethodRow* r = kKindsOneRow, size_t n = 1) {
        ClassDecl d;
        d.luaType = type;
        d.base = base;
        d.rows = r;
        d.rowCount = n;
        return d;
    };
    // The same array serves as rows and as hand-written rows, so 'a' turns up once in each list.
    // That is a fault just like the same name twice in one list.
    ClassDecl handTwice = decl("t.H", "");
    handTwice.handRows = rows;
    handTwice.handRowCount = 1;
    ClassDecl extension = extendClass("t.Missing", kKindsOneRow);
    const struct {
        const char* what;
        std::vector<ClassDecl> decls;
        std::vector<const char*> order;
        const char* fault; // "" when it registers
    } cases[] = {
        {"bases after their classes are put first", {decl("t.B", "t.A"), decl("t.A", "")}, {}, ""},
        {"a class declared twice", {decl("t.A", ""), decl("t.A", "")}, {}, "the class t.A is declared twice"},
        {"a missing base", {decl("t.B", "t.Nowhere")}, {}, "the class t.B names the base t.Nowhere, which no module declares"},
        {"a row declared twice", {decl("t.A", "", twice, 2)}, {}, "t.A: the row 'a' is declared twice"},
        {"a hand-written row over a row", {handTwice}, {}, "t.H: the row 'a' is declared twice"},
        {"an extension of an undeclared class", {extension}, {}, "an extension of t.Missing, which no module declares"},
        {"a fixed order that puts a class before its base", {decl("t.A", ""), decl("t.B", "t.A")}, {"t.B", "t.A"},
         "the class t.B comes before its base t.A"},
    };
    for (const auto& c : cases) {
        // A fresh vector for each case, so that no order from an earlier one is carried along.
        std::vector<size_t> order;
        EXPECT_EQ(planRegistration(c.decls, c.order, kindsNoneRegistered, nullptr, &order), c.fault) << c.what;
    }
    // Registered already (by an earlier module): a base, and a double.
    std::vector<size_t> order;
    // The same callback gives opposite answers here: a registered cc.Ref is welcome as a base but
    // refused as a new declaration.
    EXPECT_EQ(planRegistration({decl("t.X", "cc.Ref")}, {}, kindsBaseRegistered, nullptr, &order), "");
    EXPECT_EQ(planRegistration({decl("cc.Ref", "")}, {}, kindsBaseRegistered, nullptr, &order), "the class cc.Ref is registered already");
    // A valid list keeps the given order where the bases allow it.
    EXPECT_EQ(planRegistration({decl("t.C", "t.A"), decl("t.A", ""), decl("t.B", "t.A")}, {}, kindsNoneRegistered, nullptr, &order), "");
    // The order holds indexes into the list passed in. t.C is at 0 but needs t.A at 1, so 1 comes
    // first, then 0; t.B at 2 has its base by then and keeps its place.
    EXPECT_EQ(order, (std::vector<size_t>{1, 0, 2}));
}

// The core module's declarations: all its classes in the module's fixed
// order, each with the base that order names.
TEST(LuaBinderPlan, TheCoreModuleFollowsItsFixedOrderAndBases)
{
    std::map<std::string, std::string> bases;
    std::vector<std::string> fixed;
    for (const CoreClassOrder& c : kCoreClassOrder) {
        bases[c.luaType] = c.base;
        fixed.push_back(c.luaType);
    }
    std::vector<ClassDecl> decls = coreClassDecls();
    std::vector<size_t> order;
    ASSERT_EQ(planRegistration(decls, coreClassOrder(), kindsNoneRegistered, nullptr, &order), "");
    std::vector<std::string> registered;
    for (size_t i : order) {
        const ClassDecl& d = decls[i];
        // Has to stop the test before the next line, because bases[...] would add an empty entry
        // for an unknown class and compare against that.
        ASSERT_TRUE(bases.count(d.luaType)) << d.luaType << " is not a class of the module";
        EXPECT_EQ(bases[d.luaType], d.base) << d.luaType;
        registered.push_back(d.luaType);
    }
    // The whole module: every class of the fixed order, none missing.
    EXPECT_EQ(fixed.size(), 249u);
    // Comparing the whole lists checks order and completeness at once: a class missing from the
    // declarations or out of place makes them differ.
    EXPECT_EQ(registered, fixed);
}

using LuaBinderPlanDeathTest = corvid::test::LuaTest;

TEST_F(LuaBinderPlanDeathTest, AFaultyDeclarationStopsTheStartUp)
{
    // In this style the child process runs the test afresh up to the statement that should die,
    // rather than carrying on from a fork of a process that may have threads. The failed
    // registrations happen in the child, so L in this process is not touched by them.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Bound as a reference so that rows stays an array. declareClass and extendClass get no count
    // and must take it from the array's type, which a pointer would have lost.
    const auto& rows = kKindsOneRow;
    EXPECT_DEATH(registerModule(L, "cc", {declareClass<Probe>("", rows), declareClass<Probe>("", rows)}),
                 "Lua bindings: the class kinds.Probe is declared twice");
    EXPECT_DEATH(registerModule(L, "cc", {declareClass<Probe>("cc.Nowhere", rows)}),
                 "Lua bindings: the class kinds.Probe names the base cc.Nowhere, which no module declares");
    EXPECT_DEATH(registerModule(L, "cc", {extendClass("cc.Nowhere", rows)}),
                 "Lua bindings: an extension of cc.Nowhere, which no module declares");
    // cc.Node and its addChild are already there from the fixture. An extension may add rows to a
    // class but not replace one.
    EXPECT_DEATH(registerModule(L, "cc", {extendClass("cc.Node", kKindsAddChild)}),
                 "Lua bindings: cc.Node: the extension's row 'addChild' is bound already");
    EXPECT_DEATH(registerModule(L, "cc", {declareClass<Node>("cc.Ref", rows)}), "Lua bindings: the class cc.Node is registered already");
}

// ---- error texts ----

TEST_F(LuaBinderKindsTest, EveryTextKindIsTheDocumentedFormat)
{
    // p stays a global, so the separate chunks run for the cases below can all reach it.
    ASSERT_EQ(run("p = kinds.Probe:create()"), "");
    // The formats differ mostly in their last characters: a blank before the newline for methods,
    // one after it for static functions, and neither for the bare kind. Scripts see these texts as
    // they are, so the blanks are part of what is tested.
    const char* instance = "%s has wrong number of arguments: %d, was expecting %d \n";
    const char* statik = "%s has wrong number of arguments: %d, was expecting %d\n ";
    const char* bare = "%s has wrong number of arguments: %d, was expecting %d";
    const char* countA = "%s has wrong number of arguments: %d, was expecting %d\n";
    const char* lead = " %s has wrong number of arguments: %d, was expecting %d\n";
    const char* noHas = "%s wrong number of arguments: %d, was expecting %d\n";
    const char* invalid = "invalid arguments in function '%s'";
    const char* invalidSelf = "invalid 'self' in function '%s'";
    const char* ferrorArg = "%s\n     argument #%d is '%s'; '%s' expected.\n";
    // Count and type are told apart by the call: setValue(1, 2) is a count error, setValue('x') a
    // type error. Overloaded rows have just the count text, so make('x') says given 1, expected 1.
    // A wrong self reads as invalid arguments on an ordinary row, while a raw row has its own text
    // for it. For typed, argument numbers start at the first real argument, and "[no object]"
    // stands for a missing value, or for the type expected where one is too many.
    const struct {
        const char* call;
        std::string text;
    } cases[] = {
        {"p:setValue(1, 2)", kindsFormat(instance, "kinds.Probe:setValue", 2, 1)},
        {"p:setValue('x')", kindsFormat(invalid, "lua_cc_kinds_Probe_setValue")},
        {"kinds.Probe.setValue(5, 1)", kindsFormat(invalid, "lua_cc_kinds_Probe_setValue")},
        {"kinds.Probe:create(1)", kindsFormat(statik, "kinds.Probe:create", 1, 0)},
        {"kinds.Probe:make(1, 2)", kindsFormat(bare, "kinds.Probe:make", 2, 1)},
        {"kinds.Probe:make('x')", kindsFormat(bare, "kinds.Probe:make", 1, 1)},
        {"p:setValueOver('x')", kindsFormat(instance, "kinds.Probe:setValueOver", 1, 1)},
        {"p:rawA()", kindsFormat(countA, "kinds.Probe:rawA", 0, 1)},
        {"p:rawA('x')", kindsFormat(invalid, "lua_cc_kinds_Probe_rawA")},
        {"kinds.Probe.rawA({}, 1)", kindsFormat(invalidSelf, "lua_cc_kinds_Probe_rawA")},
        {"p:lead()", kindsFormat(lead, "kinds.Probe:lead", 0, 1)},
        {"p:nohas()", kindsFormat(noHas, "kinds.Probe:nohas", 0, 1)},
        {"p:custom(1, 2, 3)", kindsFormat("'custom' function of Probe wrong number of arguments: %d, was expecting %d\n", 3, 1)},
        {"kinds.Probe.typed(1, {})", kindsFormat(ferrorArg, "error in function 'typed'.", 2, "table", "string")},
        {"kinds.Probe.typed(1)", kindsFormat(ferrorArg, "error in function 'typed'.", 2, "[no object]", "string")},
        {"kinds.Probe.typed(1, 'a', 3)", kindsFormat(ferrorArg, "error in function 'typed'.", 3, "number", "[no object]")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.call), c.text) << c.call;
    // Rows that succeed.
    EXPECT_EQ(eval("kinds.Probe.typed(1, 'abc')"), "4");
    // The second argument is of no interest to the body but is counted: 5 + 2 gives the 7 read
    // back below.
    ASSERT_EQ(run("p:rawA(5, 'two arguments')"), "");
    EXPECT_EQ(eval("p:getValue()"), "7");
}

TEST_F(LuaBinderKindsTest, SilentRowsReturnNothingAndRaiseNothing)
{
    // The 3 is there to be left alone. A failing call that still stored something would change it.
    ASSERT_EQ(run("p = kinds.Probe:create(); p:setValue(3)"), "");
    // select('#', ...) counts results, so it tells returning nothing from returning nil, which
    // would count as 1. The calls cover no argument, a wrong type, a wrong self and one argument
    // too many.
    for (const char* call : {"p:quiet()", "p:quiet('x')", "kinds.Probe.quiet(5, 1)", "p:quiet(1, 2)"})
        EXPECT_EQ(eval(std::string("select('#', ") + call + ")"), "0") << call;
    EXPECT_EQ(eval("p:getValue()"), "3");
    // A correct call still has to work, or a row that did nothing at all would pass the checks
    // above.
    ASSERT_EQ(run("p:quiet(9)"), "");
    EXPECT_EQ(eval("p:getValue()"), "9");
}

// ---- results, argument lists, variables, owned values ----

TEST_F(LuaBinderKindsTest, SeveralResultsArgumentListsAndVariables)
{
    ASSERT_EQ(run("p = kinds.Probe:create(); p.x = 1.5"), "");
    EXPECT_EQ(eval("select('#', p:triple())"), "3");
    // x is 1.5, so the results are 1.5, its double 3 and the empty name. The empty name is why the
    // text ends in a comma.
    EXPECT_EQ(eval("table.concat({p:triple()}, ',')"), "1.5,3,");
    // A trailing list takes any count; its elements are checked.
    EXPECT_EQ(eval("p:sum({1, 2, 3})"), "6") << "a table is one argument: an array of floats";
    EXPECT_EQ(eval("p.value"), "0");
    ASSERT_EQ(run("p.value = 42"), "");
    EXPECT_EQ(eval("p:getValue()"), "42");
    EXPECT_EQ(eval("p.name"), "");
    EXPECT_NE(run("p.value = 'x'").find("invalid type in variable assignment"), std::string::npos);
    ASSERT_EQ(run("p.name = 'peer field'"), "") << "a read-only variable leaves assignments to the peer";
    EXPECT_EQ(eval("p.name"), "peer field") << "the peer is read first";
    // select(3, ...) returns the third result, which is the name as C++ holds it. It is still
    // empty, though p.name now reads 'peer field'.
    EXPECT_EQ(eval("select(3, p:triple())"), "") << "the object's own field is unchanged";
}

TEST_F(LuaBinderKindsTest, TrailingArgumentListsTakeEveryRemainingArgument)
{
    ASSERT_EQ(run("p = kinds.Probe:create()"), "");
    EXPECT_EQ(eval("kinds.Probe:sumArgs()"), "0");
    // '4' counts as a number under Lua's usual conversion, so the sum is 1 + 2 + 3.5 + 4 = 10.5.
    // The table in the next call cannot be converted, and it fails the whole call instead of being
    // left out.
    EXPECT_EQ(eval("kinds.Probe:sumArgs(1, 2, 3.5, '4')"), "10.5");
    EXPECT_EQ(errorOf("kinds.Probe:sumArgs(1, {}, 3)"), "invalid arguments in function 'lua_cc_kinds_Probe_sumArgs'");
    EXPECT_EQ(eval("p:atLeastTwo(1, 2, 3)"), "3");
    EXPECT_EQ(errorOf("p:atLeastTwo(1)"), "kinds.Probe:atLeastTwo has wrong number of arguments: 1, was expecting 2 \n")
        << "fewer than two is a wrong count";
    // The same probe three times is three arguments; duplicates are not merged.
    EXPECT_EQ(eval("kinds.Probe:countArgs(p, p, p)"), "3");
    EXPECT_EQ(errorOf("kinds.Probe:countArgs(p, 5)"), "invalid arguments in function 'lua_cc_kinds_Probe_countArgs'");
}

TEST_F(LuaBinderKindsTest, ValuesOwnedByLuaAreCollectedWithTheirUserdata)
{
    // The count is compared with its value before the call, so boxes alive elsewhere would do no
    // harm.
    int before = Box::live;
    ASSERT_EQ(run("b = kinds.Probe:box(3, 4)"), "");
    // One more than before means that the copies made on the way into Lua are gone again and a
    // single box is left with the userdata.
    EXPECT_EQ(Box::live, before + 1);
    EXPECT_EQ(eval("tolua.type(b) .. ' ' .. b.w .. 'x' .. b.h"), "kinds.Box 3x4");
    ASSERT_EQ(run("b.w = 7"), "");
    EXPECT_EQ(eval("b.w"), "7");
    // Dropping b leaves the userdata without a reference. Two full collections are run because Lua
    // may need one pass to finalize a userdata and a further one to free it.
    ASSERT_EQ(run("b = nil; collectgarbage('collect'); collectgarbage('collect')"), "");
    EXPECT_EQ(Box::live, before);
}

// ---- objects ----

TEST_F(LuaBinderKindsTest, OptionalObjectsTakeNilAndDestroyedObjectsAsNull)
{
    // Both probes belong to the current pool, but p alone is retained, so it can outlive the
    // clearing of the pool.
    ASSERT_EQ(run("p = kinds.Probe:create(); p:retain(); q = kinds.Probe:create()"), "");
    EXPECT_EQ(eval("p:isNull(nil)"), "true");
    EXPECT_EQ(eval("p:isNull(p)"), "false");
    EXPECT_NE(run("p:isNull(cc.Node:create())").find("invalid arguments"), std::string::npos) << "another class";
    // The pool gives up its references: p falls from two to one and lives, q from one to none and
    // is destroyed while Lua still holds its userdata.
    PoolManager::getInstance()->getCurrentPool()->clear(); // q is destroyed
    ASSERT_EQ(eval("tolua.isnull(q)"), "true");
    EXPECT_EQ(eval("p:isNull(q)"), "true") << "a destroyed object reads as null, with a log line";
    // The same dead object that passes as null for an optional argument is an error as self, since
    // there is nothing to call the method on.
    EXPECT_NE(run("q:getValue()").find("invalid 'self' in function 'lua_cc_kinds_Probe_getValue' (the object is dead: its last reference was released)"), std::string::npos);
    // Gives back the reference taken by p:retain(), so the probe does not outlive the test.
    ASSERT_EQ(run("p:release()"), "");
}

TEST_F(LuaBinderKindsTest, ObjectListsSkipWhatIsNoObjectAndRefuseOtherClasses)
{
    // a is retained and d is not, so clearing the pool below leaves a live and a dead object to
    // put into the lists.
    ASSERT_EQ(run("a = kinds.Probe:create(); a:retain(); d = kinds.Probe:create()"), "");
    PoolManager::getInstance()->getCurrentPool()->clear(); // d is destroyed
    // Entries that are no object are skipped, as is the dead d, and the rest is counted: {a, 5,
    // 'x', {}, a} gives 2 and {d, a} gives 1. A live object of an unrelated class is treated
    // differently and refuses the whole list, as checked after the loop.
    const struct {
        const char* list;
        const char* count;
    } cases[] = {
        {"{}", "0"},
        {"{a, a}", "2"},
        {"{a, 5, 'x', {}, a}", "2"},
        {"{d, a}", "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eval(std::string("kinds.Probe:count(") + c.list + ")"), c.count) << c.list;
    EXPECT_NE(run("kinds.Probe:count(5)").find("invalid arguments"), std::string::npos) << "not a table";
    EXPECT_NE(run("kinds.Probe:count({a, cc.Node:create(), a})").find("invalid arguments"), std::string::npos)
        << "an object of another class refuses the list";
    // Pushed lists have no holes.
    EXPECT_EQ(eval("#kinds.Probe:list(a)"), "2");
    ASSERT_EQ(run("a:release()"), "");
}

TEST_F(LuaBinderKindsTest, IntegersSaturateOrKeepTheirLowBits)
{
    // The 32-bit kinds clamp: 4294967296 becomes 4294967295, -1 becomes 0 for u32, and 0/0, which
    // is not a number, gives 0. Fractions are cut towards zero, so -7.9 becomes -7. The narrow
    // kinds keep the low bits instead: 65537 - 65536 = 1, 300 - 256 = 44, and -1 has all bits set.
    // 1e300 as u16 gives 65535, the low 16 bits of the largest int.
    const struct {
        const char* row;
        const char* argument;
        const char* result;
    } cases[] = {
        {"u32", "4294967295", "4294967295"}, {"u32", "4294967296", "4294967295"}, {"u32", "1e300", "4294967295"},
        {"u32", "-1", "0"},                  {"u32", "0/0", "0"},                 {"u32", "7.9", "7"},
        {"i32", "2147483648", "2147483647"}, {"i32", "-1e300", "-2147483648"},   {"i32", "-7.9", "-7"},
        {"u16", "65537", "1"},               {"u16", "-1", "65535"},              {"u16", "1e300", "65535"},
        {"u8", "300", "44"},                 {"u8", "-1", "255"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eval(std::string("kinds.Probe:") + c.row + "(" + c.argument + ")"), c.result) << c.row << "(" << c.argument << ")";
}

TEST_F(LuaBinderKindsTest, JointsAndWorldsDestroyedByTheEngineReadAsDestroyed)
{
    // Joints and worlds are not reference counted: the physics module's
    // classes reach Lua through the native-object registry.
    registerPhysics();
    Director::getInstance()->setWinSize(Size(960, 640));
    Scene* scene = Scene::createWithPhysics();
    ASSERT_NE(scene, nullptr);
    // A reference of the test's own keeps the scene, and with it the world, alive until the
    // release near the end.
    scene->retain();
    PhysicsWorld* world = scene->getPhysicsWorld();
    PhysicsBody* a = PhysicsBody::createCircle(5);
    PhysicsBody* b = PhysicsBody::createCircle(5);
    world->addBody(a);
    world->addBody(b);
    PhysicsJoint* joint = PhysicsJointPin::construct(a, b, Vec2(10, 0));
    ASSERT_NE(joint, nullptr);
    joint->setTag(5);
    world->addJoint(joint);

    // The pointer is pushed as a plain PhysicsJoint*, yet Lua sees cc.PhysicsJointPin, so the
    // class is found from the object and not from the pointer's type.
    Push<PhysicsJoint*>::push(L, joint);
    lua_setglobal(L, "j");
    Push<PhysicsWorld*>::push(L, world);
    lua_setglobal(L, "w");
    EXPECT_EQ(eval("tolua.type(j) .. ' ' .. tolua.type(w)"), "cc.PhysicsJointPin cc.PhysicsWorld") << "the most-derived declared class";
    EXPECT_EQ(eval("j:getTag()"), "5");
    // Pushing the same joint again must give the userdata Lua already has. rawequal ignores any
    // __eq metamethod, so only the very same userdata passes.
    Push<PhysicsJoint*>::push(L, joint);
    lua_setglobal(L, "j2");
    EXPECT_EQ(eval("rawequal(j, j2)"), "true");
    EXPECT_EQ(eval("tolua.takeownership(j)"), "false") << "the world owns the joint";

    // Lua still holds j and j2 at this point. From here on joint is a dangling pointer and must
    // not be used in C++ again.
    world->removeJoint(joint); // destroys it
    EXPECT_EQ(eval("tolua.isnull(j)"), "true");
    EXPECT_NE(errorOf("j:getTag()"), "");
    // Destroying the joint must not mark its world as dead, so w still answers.
    EXPECT_EQ(eval("w:getSpeed()"), "1");

    // Drops the test's reference; clearing the pool then drops the one left from creation. The
    // scene is destroyed and takes its world along, which Lua must notice through w.
    scene->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(eval("tolua.isnull(w)"), "true");
    EXPECT_NE(errorOf("w:getSpeed()"), "");
}

} // namespace

namespace {

// The six names bound both by the generated rows and by hand: each class
// declares one row, the hand-written form (its results and texts).
TEST_F(LuaBinderKindsTest, NamesBoundTwiceKeepTheHandWrittenForm)
{
    ASSERT_EQ(run("n = cc.Node:create(); n:setPosition(3, 4)"), "");
    // Two separate numbers are returned, not a table with x and y. The results are counted first
    // because the joined text alone would not show a trailing nil.
    EXPECT_EQ(eval("select('#', n:getPosition()) .. ' ' .. table.concat({n:getPosition()}, ',')"), "2 3,4") << "two numbers";
    // The wording "function in Node" belongs to the hand-written form and is what tells it from a
    // generated row's text.
    EXPECT_EQ(errorOf("n:getPosition(1, 2, 3)"), "cc.Node:getPosition function in Node has wrong number of arguments: 3, was expecting 0\n");
    ASSERT_EQ(run("n:setContentSize(10, 20); n:setAnchorPoint(0.25, 0.75)"), "");
    EXPECT_EQ(eval("n:getContentSize().width .. 'x' .. n:getContentSize().height"), "10x20");
    EXPECT_EQ(eval("n:getAnchorPoint().x .. ',' .. n:getAnchorPoint().y"), "0.25,0.75");
    ASSERT_EQ(run("n:setContentSize({width = 3, height = 4}); n:setContentSize('x', 1)"), "") << "a value that does not convert is ignored";
    // Still 3 from the table form: the call with 'x' raised no error and changed nothing.
    EXPECT_EQ(eval("n:getContentSize().width"), "3");
    // Ends in a blank and a newline, where unscheduleUpdate below ends in a newline alone. The
    // hand-written functions do not share one format, so each text is spelled out.
    EXPECT_EQ(errorOf("n:setAnchorPoint()"), "cc.Node:setAnchorPoint has wrong number of arguments: 0, was expecting 1 \n");
    EXPECT_EQ(errorOf("n:unscheduleUpdate(1)"), "cc.Node:unscheduleUpdate has wrong number of arguments: 1, was expecting 0\n");
    // The id must be a positive number, and it is kept so that the entry can be removed again
    // below.
    ASSERT_EQ(run("s = cc.Director:getInstance():getScheduler(); id = s:scheduleScriptFunc(function() end, 0, false)"), "");
    EXPECT_EQ(eval("type(id) == 'number' and id > 0"), "true");
    EXPECT_EQ(errorOf("s:scheduleScriptFunc(function() end, 0)"),
              "cc.Scheduler:scheduleScriptFunc has wrong number of arguments: 2, was expecting 3\n");
    ASSERT_EQ(run("s:unscheduleScriptEntry(id)"), "");
    EXPECT_EQ(errorOf("s:unscheduleScriptEntry()"), "cc.Scheduler:unscheduleScriptEntry has wrong number of arguments: 0, was expecting 1\n");
}

} // namespace

namespace {

TEST_F(LuaBinderKindsTest, PhysicsMaterialsAreTablesOfThreeNumbers)
{
    // The three values are exact binary fractions, so they survive the conversion from float and
    // can be compared as text.
    Push<PhysicsMaterial>::push(L, PhysicsMaterial(2.5f, 0.5f, 0.25f));
    lua_setglobal(L, "m");
    EXPECT_EQ(eval("m.density .. ',' .. m.restitution .. ',' .. m.friction"), "2.5,0.5,0.25");
    // A table is accepted whatever it holds. A field that is missing or not a number reads as 0,
    // and '3' converts to 3. A value that is no table is refused, and its numbers in the list are
    // then not looked at.
    const struct {
        const char* value;
        bool reads;
        float density, restitution, friction;
    } cases[] = {
        {"m", true, 2.5f, 0.5f, 0.25f},
        {"{density = '3', friction = 1}", true, 3, 0, 1},
        {"{density = {}, restitution = true}", true, 0, 0, 0},
        {"{}", true, 0, 0, 0},
        {"5", false, 0, 0, 0},
        {"nil", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(run(std::string("v = ") + c.value), "");
        lua_getglobal(L, "v");
        // Starts at 9 in each field, a value none of the cases expects, so a field that read()
        // failed to write would be noticed.
        PhysicsMaterial out(9, 9, 9);
        EXPECT_EQ(Arg<PhysicsMaterial>::read(L, lua_gettop(L), out), c.reads) << c.value;
        if (c.reads) {
            EXPECT_EQ(out.density, c.density) << c.value;
            EXPECT_EQ(out.restitution, c.restitution) << c.value;
            EXPECT_EQ(out.friction, c.friction) << c.value;
        }
        // Takes the value off the stack, so the next case starts with an empty one.
        lua_settop(L, 0);
    }
}

// Classes of `cc` bound by another module name their bindings with that
// module's word.
const MethodRow kKindsWordRows[] = {row<SINGLE>("getValue", F<kindsGetValue>{})};

TEST_F(LuaBinderKindsTest, AModuleWordNamesTheBindings)
{
    // Filled in by hand because kinds.Worded has no C++ type of its own. Its one row reuses the
    // getter written for Probe, which suits its base class.
    ClassDecl worded;
    worded.luaType = "kinds.Worded";
    worded.base = "kinds.Probe";
    worded.rows = kKindsWordRows;
    worded.rowCount = 1;
    registerModule(L, "kinds", {worded.withWord("physics")});
    // The 5 in place of self forces an error whose text contains the binding's name. It carries
    // "physics" although the module was registered as "kinds", so the word of the class wins over
    // that of the module.
    EXPECT_EQ(errorOf("kinds.Worded.getValue(5)"), "invalid arguments in function 'lua_cc_physics_Worded_getValue'");
    EXPECT_EQ(errorOf("kinds.Probe.getValue(5)"), "invalid arguments in function 'lua_cc_kinds_Probe_getValue'") << "the table's word";
}

} // namespace
