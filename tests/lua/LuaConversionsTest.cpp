// Records, values, containers and engine objects between Lua and the
// engine: the shapes, what missing or odd fields become, round trips, the
// class checks of object arguments and lists, and what a failed or raising
// read leaves behind.
#include "LuaTestSupport.h"

#include "2d/actions/ActionInterval.h"
#include "2d/Sprite.h"
#include "lua/LuaConversions.h"
#include "platform/FileUtils.h"
#include "platform/FontDefinition.h"

#include <climits>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <cmath>

using namespace cc;

namespace {

class LuaConversionsTest : public corvid::test::LuaTest {
protected:
    // Pushes the value of a Lua expression.
    void push(const std::string& expression)
    {
        ASSERT_EQ(luaL_loadstring(L, ("return " + expression).c_str()), 0);
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
    }
};

} // namespace

TEST_F(LuaConversionsTest, PointsSizesAndColours)
{
    Vec2 p(9, 9);
    push("{x = 1}");
    ASSERT_TRUE(luaval_to_vec2(L, -1, &p));
    EXPECT_EQ(p, Vec2(1, 0));
    push("{x = '2', y = true}");
    ASSERT_TRUE(luaval_to_vec2(L, -1, &p));
    EXPECT_EQ(p, Vec2(2, 0));
    push("5");
    EXPECT_FALSE(luaval_to_vec2(L, -1, &p));
    push("{x = 1e300, y = -1e300}");
    ASSERT_TRUE(luaval_to_vec2(L, -1, &p));
    EXPECT_TRUE(std::isinf(p.x) && std::isinf(p.y));
    Color3B c;
    push("{r = 300, g = -1, b = 0/0}");
    ASSERT_TRUE(luaval_to_color3b(L, -1, &c));
    EXPECT_EQ(int(c.r), 44);
    EXPECT_EQ(int(c.g), 255);
    EXPECT_EQ(int(c.b), 0);
    EXPECT_EQ(lua_gettop(L), 5) << "readers leave the stack as it was";
}

TEST_F(LuaConversionsTest, FontDefinitionsTakeDefaultsAndEffectsOnlyWhenEnabled)
{
    FontDefinition d;
    d._fontFillColor = Color3B(1, 2, 3);
    d._shadow._shadowEnabled = true;
    d._dimensions = Size(7, 8); // kept: the table leaves it out
    push("{}");
    ASSERT_TRUE(luaval_to_fontdefinition(L, -1, &d));
    EXPECT_EQ(d._fontName, "Arial");
    EXPECT_EQ(d._fontSize, 32);
    EXPECT_EQ(d._alignment, TextHAlignment::LEFT);
    EXPECT_EQ(d._vertAlignment, TextVAlignment::TOP);
    EXPECT_EQ(d._fontFillColor, Color3B(255, 255, 255));
    EXPECT_TRUE(d._dimensions.equals(Size(7, 8)));
    EXPECT_FALSE(d._shadow._shadowEnabled);
    EXPECT_FALSE(d._stroke._strokeEnabled);

    // Enabling an effect sets its defaults, then its keys override them; a
    // stroke that is off reads none of its keys.
    push("{fontName = 12, fontSize = 20.7, fontAlignmentH = 2, shadowEnabled = true, shadowBlur = 'x', "
         "strokeEnabled = false, strokeSize = 9}");
    ASSERT_TRUE(luaval_to_fontdefinition(L, -1, &d));
    EXPECT_EQ(d._fontName, "12");
    EXPECT_EQ(d._fontSize, 20);
    EXPECT_EQ(d._alignment, TextHAlignment::RIGHT);
    EXPECT_TRUE(d._shadow._shadowEnabled);
    EXPECT_TRUE(d._shadow._shadowOffset.equals(Size(5, 5)));
    EXPECT_EQ(d._shadow._shadowBlur, 0.0f) << "a non-numeric value reads as 0";
    EXPECT_EQ(d._shadow._shadowOpacity, 1.0f);
    EXPECT_FALSE(d._stroke._strokeEnabled);
    EXPECT_EQ(d._stroke._strokeSize, 0.0f);

    push("{strokeEnabled = true, strokeColor = {r = 9, g = 8, b = 7}}");
    ASSERT_TRUE(luaval_to_fontdefinition(L, -1, &d));
    EXPECT_EQ(d._stroke._strokeSize, 1.0f);
    EXPECT_EQ(d._stroke._strokeColor, Color3B(9, 8, 7));

    // The pushed table reads back to the same definition.
    fontdefinition_to_luaval(L, d);
    FontDefinition back;
    ASSERT_TRUE(luaval_to_fontdefinition(L, -1, &back));
    EXPECT_EQ(back._fontName, d._fontName);
    EXPECT_EQ(back._fontSize, d._fontSize);
    EXPECT_TRUE(back._dimensions.equals(d._dimensions));
    EXPECT_EQ(back._stroke._strokeColor, d._stroke._strokeColor);
    EXPECT_EQ(back._shadow._shadowEnabled, d._shadow._shadowEnabled);
    push("'text'");
    EXPECT_FALSE(luaval_to_fontdefinition(L, -1, &d));
}

TEST_F(LuaConversionsTest, AffineTransformsNeedEveryKey)
{
    AffineTransform t;
    push("{a = 1, b = 0, c = 0, d = 1, tx = 5}");
    EXPECT_FALSE(luaval_to_affinetransform(L, -1, &t));
    EXPECT_EQ(t.tx, 5) << "fields read before the missing one keep their values";
    AffineTransform in(1, 2, 3, 4, 5, 6);
    affinetransform_to_luaval(L, in);
    AffineTransform back;
    ASSERT_TRUE(luaval_to_affinetransform(L, -1, &back));
    EXPECT_EQ(back.b, 2);
    EXPECT_EQ(back.tx, 5);
    EXPECT_EQ(back.ty, 6);
}

TEST_F(LuaConversionsTest, MatricesAreSixteenNumbersInStorageOrder)
{
    Mat4 m;
    push("{1,2,3,4,5,6,7,8,9,10,11,12,13,14,15}");
    EXPECT_FALSE(luaval_to_mat4(L, -1, &m));
    push("{1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17}");
    EXPECT_FALSE(luaval_to_mat4(L, -1, &m));
    push("{'a','a','a','a','a','a','a','a','a','a','a','a','a','a','a','a'}");
    ASSERT_TRUE(luaval_to_mat4(L, -1, &m));
    for (float f : m.m)
        EXPECT_EQ(f, 0);
    for (int i = 0; i < 16; ++i)
        m.m[i] = float(i) * 1.5f;
    mat4_to_luaval(L, m);
    Mat4 back;
    ASSERT_TRUE(luaval_to_mat4(L, -1, &back));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(back.m[i], m.m[i]);
}

TEST_F(LuaConversionsTest, ArraysOfPoints)
{
    Vec2* points = reinterpret_cast<Vec2*>(0x1);
    int count = -1;
    push("{}");
    ASSERT_TRUE(luaval_to_array_of_vec2(L, -1, &points, &count));
    EXPECT_EQ(count, -1) << "an empty table leaves the outputs";
    points = nullptr;
    push("{{x = 1, y = 2}, 5}");
    EXPECT_FALSE(luaval_to_array_of_vec2(L, -1, &points, &count));
    EXPECT_EQ(points, nullptr);
    push("{{x = 1, y = 2}, {y = 3}}");
    ASSERT_TRUE(luaval_to_array_of_vec2(L, -1, &points, &count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(points[1], Vec2(0, 3));
    points_to_luaval(L, points, count);
    lua_setglobal(L, "pts");
    delete[] points;
    EXPECT_EQ(eval("#pts .. pts[1].y"), "22");
}

// A table whose length reads 2^26 while it holds 27 points (its keys in
// the hash part, where the length operator doubles its way up) is refused
// at its first hole, before an array of its length is allocated.
TEST_F(LuaConversionsTest, ASparseArrayOfPointsIsRefusedBeforeItsLengthIsAllocated)
{
    std::string keys;
    for (int e = 0; e <= 26; ++e)
        keys += "[" + std::to_string(1 << e) + "] = {x = 1, y = 2}, ";
    push("{" + keys + "}");
    ASSERT_EQ(lua_objlen(L, -1), size_t(1) << 26);
    Vec2* points = nullptr;
    int count = -1;
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    EXPECT_FALSE(luaval_to_array_of_vec2(L, -1, &points, &count));
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_EQ(points, nullptr);
    // 2^26 points are 512 MiB; the peak grew by far less.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes";
}

TEST_F(LuaConversionsTest, ValuesAndContainers)
{
    ValueVector v;
    push("{1, 'a', true, {2}}");
    ASSERT_TRUE(luaval_to_ccvaluevector(L, -1, &v));
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].getType(), Value::Type::DOUBLE);
    EXPECT_EQ(v[1].asString(), "a");
    EXPECT_EQ(v[2].asBool(), true);
    EXPECT_EQ(v[3].asValueVector().at(0).asDouble(), 2);
    ValueVector skipped;
    push("{1, print, 2}");
    ASSERT_TRUE(luaval_to_ccvaluevector(L, -1, &skipped));
    EXPECT_EQ(skipped.size(), 2u);
    ValueMapIntKey m;
    push("{['3'] = 'x'}");
    ASSERT_TRUE(luaval_to_ccvaluemapintkey(L, -1, &m));
    EXPECT_EQ(m.at(3).asString(), "x");
    ccvaluemapintkey_to_luaval(L, m);
    lua_setglobal(L, "ik");
    EXPECT_EQ(eval("ik['3']"), "x");
    // A table that contains itself converts without running away.
    push("(function() local t = {} t[1] = t return t end)()");
    Value self;
    EXPECT_TRUE(luaval_to_ccvalue(L, -1, &self));
}

TEST_F(LuaConversionsTest, IntegerReadersClampToTheirRangeAndSixteenBitsKeepTheLowBits)
{
    // Expected values follow the integer rule: truncate toward zero, NaN
    // gives 0, beyond the 32-bit range the nearest end (unsigned: 0 and
    // 4294967295); the 16-bit readers keep the low 16 bits of the int32.
    const struct {
        const char* value;
        bool converts;
        int32_t i32;
        uint32_t u32;
        uint16_t u16;
        long l;
    } cases[] = {
        {"3.9", true, 3, 3, 3, 3},
        {"-3.9", true, -3, 0, 65533, -3},
        {"'42'", true, 42, 42, 42, 42},
        {"0/0", true, 0, 0, 0, 0},
        {"-1", true, -1, 0, 65535, -1},
        {"70000", true, 70000, 70000, 4464, 70000},
        {"2^31", true, INT32_MAX, 2147483648u, 65535, 2147483648L},
        {"-2^31 - 1", true, INT32_MIN, 0, 0, -2147483649L},
        {"2^32 - 1", true, INT32_MAX, UINT32_MAX, 65535, 4294967295L},
        {"2^32", true, INT32_MAX, UINT32_MAX, 65535, 4294967296L},
        {"2^32 + 5", true, INT32_MAX, UINT32_MAX, 65535, 4294967301L},
        {"1e300", true, INT32_MAX, UINT32_MAX, 65535, LONG_MAX},
        {"-1e300", true, INT32_MIN, 0, 0, LONG_MIN},
        {"1/0", true, INT32_MAX, UINT32_MAX, 65535, LONG_MAX},
        {"true", false, 0, 0, 0, 0},
        {"nil", false, 0, 0, 0, 0},
        {"{}", false, 0, 0, 0, 0},
        {"'x'", false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        push(c.value);
        int i32 = 7;
        unsigned u32 = 7;
        uint16_t u16 = 7;
        unsigned short us = 7;
        long l = 7;
        EXPECT_EQ(luaval_to_int32(L, 1, &i32), c.converts) << c.value;
        EXPECT_EQ(luaval_to_uint32(L, 1, &u32), c.converts) << c.value;
        EXPECT_EQ(luaval_to_uint16(L, 1, &u16), c.converts) << c.value;
        EXPECT_EQ(luaval_to_ushort(L, 1, &us), c.converts) << c.value;
        EXPECT_EQ(luaval_to_long(L, 1, &l), c.converts) << c.value;
        // A value that does not convert leaves the output as it was.
        EXPECT_EQ(i32, c.converts ? c.i32 : 7) << c.value;
        EXPECT_EQ(u32, c.converts ? c.u32 : 7u) << c.value;
        EXPECT_EQ(u16, c.converts ? c.u16 : 7) << c.value;
        EXPECT_EQ(us, c.converts ? c.u16 : 7) << c.value;
        EXPECT_EQ(l, c.converts ? c.l : 7) << c.value;
        lua_settop(L, 0);
    }
    // An index beyond the top converts nothing.
    int i32 = 7;
    EXPECT_FALSE(luaval_to_int32(L, 1, &i32));
}

TEST_F(LuaConversionsTest, ValuesKeepEveryByteAndRefuseWhatIsNoValue)
{
    Value v(7);
    for (const char* what : {"nil", "print", "coroutine.create(function() end)", "newproxy()"}) {
        push(what);
        EXPECT_FALSE(luaval_to_ccvalue(L, -1, &v)) << what;
        EXPECT_EQ(v.asInt(), 7) << what << ": the output is left as it was";
    }
    EXPECT_FALSE(luaval_to_ccvalue(L, lua_gettop(L) + 1, &v)) << "above the top";
    push("'a\\0b'");
    ASSERT_TRUE(luaval_to_ccvalue(L, -1, &v));
    EXPECT_EQ(v.asString(), std::string("a\0b", 3));
    ValueMap m;
    push("{['k\\0ey'] = 'v\\0al'}");
    ASSERT_TRUE(luaval_to_ccvaluemap(L, -1, &m));
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m.begin()->first, std::string("k\0ey", 4));
    EXPECT_EQ(m.begin()->second.asString(), std::string("v\0al", 4));
    std::vector<std::string> texts;
    push("{'x\\0y', 3}");
    ASSERT_TRUE(luaval_to_std_vector_string(L, -1, &texts));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], std::string("x\0y", 3));
    EXPECT_EQ(texts[1], "3");
}

namespace {

// Runs a reader under lua_pcall; the Lua error text, or "" when it
// returned.
struct LuaConvProtected {
    std::function<void()> read;
    static int body(lua_State* L)
    {
        static_cast<LuaConvProtected*>(lua_touserdata(L, 1))->read();
        return 0;
    }
};

std::string luaConvRunProtected(lua_State* L, std::function<void()> read)
{
    LuaConvProtected p{std::move(read)};
    std::string error;
    if (lua_cpcall(L, &LuaConvProtected::body, &p) != 0) {
        error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_pop(L, 1);
    }
    return error;
}

} // namespace

// A field whose metamethod raises ends the read with the script's error;
// the font name, the one field that allocates, is not yet written then, so
// a caller unwound by the error (the binder's argument storage) holds no
// memory that only its destructor would free.
TEST_F(LuaConversionsTest, AFontDefinitionWhoseFieldRaisesHasWrittenNoText)
{
    ASSERT_EQ(run("bad = setmetatable({fontName = string.rep('n', 64)}, "
                  "{__index = function(t, k) if k == 'fontFillColor' then error('no colour') end end})"),
              "");
    FontDefinition d;
    std::string error = luaConvRunProtected(L, [this, &d] {
        lua_getglobal(L, "bad");
        luaval_to_fontdefinition(L, -1, &d);
    });
    EXPECT_NE(error.find("no colour"), std::string::npos) << error;
    EXPECT_TRUE(d._fontName.empty()) << "the name was written before a get that raised";
    // Through a binding, whose argument storage the error unwinds (the leak
    // checker of the sanitizer runs sees what it would lose).
    EXPECT_NE(run("cc.Texture2D:new():initWithString('x', bad)").find("no colour"), std::string::npos);
    // The same table without the raising key reads whole.
    ASSERT_EQ(run("getmetatable(bad).__index = nil"), "");
    lua_getglobal(L, "bad");
    ASSERT_TRUE(luaval_to_fontdefinition(L, -1, &d));
    EXPECT_EQ(d._fontName, std::string(64, 'n'));
    EXPECT_EQ(lua_gettop(L), 1);
}

// ---- engine objects ----

namespace {

// A node class that no module registers.
class LuaConvPlainNode : public Node {
public:
    static LuaConvPlainNode* create()
    {
        auto* n = new LuaConvPlainNode();
        n->init();
        n->autorelease();
        return n;
    }
};

class LuaConvObjectTest : public LuaConversionsTest {
protected:
    void SetUp() override
    {
        LuaConversionsTest::SetUp();
        node = keep(Node::create(), "node");
        node2 = keep(Node::create(), "node2");
        sprite = keep(Sprite::create(), "sprite");
        action = keep(DelayTime::create(1), "action");
        Node* doomed = Node::create();
        object_to_luaval(L, "cc.Node", doomed);
        lua_setglobal(L, "destroyed");
        ASSERT_EQ(run("inherited = {}; tolua.inherit(inherited, node)"), "");
        PoolManager::getInstance()->getCurrentPool()->clear(); // `destroyed` dies
        ASSERT_EQ(eval("tolua.isnull(destroyed)"), "true");
    }
    void TearDown() override
    {
        for (Ref* r : kept)
            r->release();
        LuaConversionsTest::TearDown();
    }

    template <class T>
    T* keep(T* object, const char* global)
    {
        object->retain();
        kept.push_back(object);
        object_to_luaval(L, "cc.Ref", object);
        lua_setglobal(L, global);
        return object;
    }

    Node* node = nullptr;
    Node* node2 = nullptr;
    Sprite* sprite = nullptr;
    DelayTime* action = nullptr;
    std::vector<Ref*> kept;
};

} // namespace

TEST_F(LuaConvObjectTest, ObjectArgumentsTakeNilAndTheClassOrBelow)
{
    // `object`: the global whose object the read gives ("" for null).
    const struct {
        const char* value;
        const char* type;
        bool converts;
        const char* object;
    } cases[] = {
        {"node", "cc.Node", true, "node"},
        {"sprite", "cc.Node", true, "sprite"},
        {"sprite", "cc.Ref", true, "sprite"},
        {"inherited", "cc.Node", true, "node"},
        {"nil", "cc.Node", true, ""},
        {"destroyed", "cc.Node", true, ""},
        {"action", "cc.Node", false, nullptr},
        {"node", "cc.Sprite", false, nullptr},
        {"sprite", "cc.Action", false, nullptr},
        {"5", "cc.Node", false, nullptr},
        {"'node'", "cc.Node", false, nullptr},
        {"{}", "cc.Node", false, nullptr},
        {"newproxy()", "cc.Node", false, nullptr},
        {"io.stdout", "cc.Node", false, nullptr},
    };
    for (const auto& c : cases) {
        corvid::test::LogCapture log;
        push(c.value);
        Node* out = node2; // stands for "untouched"
        EXPECT_EQ(luaval_to_object(L, 1, c.type, &out), c.converts) << c.value << " as " << c.type;
        Node* expected = node2;
        if (c.object)
            expected = *c.object ? globalObject<Node>(c.object) : nullptr;
        EXPECT_EQ(out, expected) << c.value << " as " << c.type;
        // A null object is accepted, and told in two lines.
        const bool logged = log.contains("Invalid Native Object");
        EXPECT_EQ(logged, c.converts && !expected) << c.value;
        if (logged) {
            const auto lines = log.lines();
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines[0].find("lua: ERROR: File "), 0u) << lines[0];
            EXPECT_NE(lines[0].find("LuaConversions.h: Line: "), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find(", Function: luaval_to_object"), std::string::npos) << lines[0];
            EXPECT_EQ(lines[1], "Invalid Native Object");
        }
        lua_settop(L, 0);
    }
    // An index above the top reads nothing.
    Node* out = node2;
    push("node");
    EXPECT_FALSE(luaval_to_object(L, 2, "cc.Node", &out));
    EXPECT_EQ(out, node2);
}

TEST_F(LuaConvObjectTest, ObjectsArePushedAsTheRegisteredClassOfTheirDynamicType)
{
    Node* plain = LuaConvPlainNode::create();
    const struct {
        Ref* object;
        const char* given;
        const char* lua; // tolua.type of the pushed value
    } cases[] = {
        {static_cast<Node*>(sprite), "cc.Node", "cc.Sprite"},
        {sprite, "cc.Ref", "cc.Sprite"},
        {action, "cc.Action", "cc.DelayTime"},
        {plain, "cc.Node", "cc.Node"},
        {nullptr, "cc.Node", "nil"},
    };
    for (const auto& c : cases) {
        const char* name = getLuaTypeName(c.object, c.given);
        if (c.object)
            EXPECT_STREQ(name, c.lua);
        else
            EXPECT_EQ(name, nullptr);
        object_to_luaval(L, c.given, c.object);
        ASSERT_EQ(lua_gettop(L), 1) << c.lua;
        lua_setglobal(L, "pushed");
        EXPECT_EQ(eval("tolua.type(pushed)"), c.lua);
    }
    EXPECT_STREQ(getLuaTypeName(static_cast<Node*>(plain), "cc.Ref"), "cc.Ref") << "no entry: the default";

    // The same object gives the same userdata on every push.
    object_to_luaval(L, "cc.Node", static_cast<Node*>(sprite));
    lua_setglobal(L, "again");
    EXPECT_EQ(eval("rawequal(again, sprite)"), "true");

    // Objects that are not reference counted: typed alike, one userdata.
    FileUtils* files = FileUtils::getInstance();
    object_to_luaval(L, "cc.FileUtils", files);
    object_to_luaval(L, "cc.FileUtils", files);
    ASSERT_EQ(lua_gettop(L), 2);
    EXPECT_TRUE(lua_rawequal(L, 1, 2));
    lua_setglobal(L, "files");
    EXPECT_EQ(eval("tolua.type(files)"), "cc.FileUtils");
}

TEST_F(LuaConvObjectTest, ObjectVectorsBecomeArraysOfTheirRegisteredObjects)
{
    Vector<Node*> nodes;
    nodes.pushBack(node);
    nodes.pushBack(LuaConvPlainNode::create()); // no entry: left out, no hole
    nodes.pushBack(sprite);
    nodes.pushBack(node2);
    ccvector_to_luaval(L, nodes);
    ASSERT_EQ(lua_gettop(L), 1);
    lua_setglobal(L, "list");
    EXPECT_EQ(eval("#list"), "3");
    EXPECT_EQ(eval("rawequal(list[1], node) and rawequal(list[2], sprite) and rawequal(list[3], node2)"), "true");
    EXPECT_EQ(eval("tolua.type(list[2])"), "cc.Sprite");
    EXPECT_EQ(eval("(function() local n = 0 for _ in pairs(list) do n = n + 1 end return n end)()"), "3");
    ccvector_to_luaval(L, Vector<Node*>());
    lua_setglobal(L, "empty");
    EXPECT_EQ(eval("next(empty)"), "nil");
}

// Lists of objects: what each entry gives, and the lists refused whole.
TEST_F(LuaConvObjectTest, ObjectArraysTakeTheClassSkipNonObjectsAndRefuseOtherClasses)
{
    const struct {
        const char* list;
        const char* type;
        bool converts;
        std::vector<const char*> objects; // globals, in order
    } cases[] = {
        {"{}", "cc.Node", true, {}},
        {"{node, 5, 'x', node2}", "cc.Node", true, {"node", "node2"}},
        {"{node, {}, true, print, node2, node}", "cc.Node", true, {"node", "node2", "node"}},
        {"{sprite, node}", "cc.Node", true, {"sprite", "node"}},
        {"{destroyed, node2}", "cc.Node", true, {"node2"}},
        {"{inherited}", "cc.Node", true, {"node"}},
        {"{action}", "cc.FiniteTimeAction", true, {"action"}},
        // Objects of another class are refused, never taken as the class.
        {"{sprite, sprite}", "cc.FiniteTimeAction", false, {}},
        {"{action, sprite}", "cc.FiniteTimeAction", false, {}},
        {"{node, action}", "cc.Node", false, {}},
        {"{node, sprite}", "cc.Sprite", false, {}},
        {"{node, destroyed}", "cc.Action", false, {}},
        {"{node, io.stdout}", "cc.Node", false, {}},
        {"{node, newproxy()}", "cc.Node", false, {}},
        {"{(function() local t = {} tolua.inherit(t, action) return t end)()}", "cc.Node", false, {}},
        // Not a table.
        {"node", "cc.Node", false, {}},
        {"5", "cc.Node", false, {}},
        {"'x'", "cc.Node", false, {}},
        {"nil", "cc.Node", false, {}},
    };
    for (const auto& c : cases) {
        std::vector<Ref*> expected{node2};
        for (const char* g : c.objects)
            expected.push_back(globalObject<Ref>(g));
        push(c.list);
        const unsigned before = node->getReferenceCount();
        Vector<Ref*> out;
        out.pushBack(node2); // kept; the list's objects come after it
        const bool converts = luaval_to_ccvector(L, 1, c.type, &out);
        EXPECT_EQ(converts, c.converts) << c.list << " as " << c.type;
        EXPECT_EQ(std::vector<Ref*>(out.begin(), out.end()), expected) << c.list << " as " << c.type;
        if (!converts) {
            EXPECT_EQ(node->getReferenceCount(), before) << c.list << ": a refused list holds nothing";
        }
        EXPECT_EQ(luaval_is_object_array(L, 1, c.type), c.converts) << c.list;
        EXPECT_EQ(lua_gettop(L), 1) << c.list;
        lua_settop(L, 0);
    }
    // A list reads with raw access: no metamethod runs, so none can raise
    // while the list is being built.
    ASSERT_EQ(run("hits = 0; trap = setmetatable({}, {__index = function() hits = hits + 1 error('trap') end, "
                  "__len = function() error('len') end})"),
              "");
    ASSERT_EQ(run("trapped = {node, trap, node2}"), "");
    Vector<Node*> out;
    bool converts = false;
    std::string error = luaConvRunProtected(L, [this, &out, &converts] {
        lua_getglobal(L, "trapped");
        converts = luaval_to_ccvector(L, -1, "cc.Node", &out);
    });
    EXPECT_EQ(error, "");
    EXPECT_TRUE(converts);
    EXPECT_EQ(out.size(), 2);
    EXPECT_EQ(eval("hits"), "0");
}
