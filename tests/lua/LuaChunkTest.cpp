// Precompiled chunks: the host's 8-byte form from luac5.1 and our 4-byte
// form load and run; our writer's output loads back; damaged chunks fail
// with the reader's messages and never crash.
#include "lua/LuaChunk.h"
#include "lua/LuaHeaders.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace cc;
using corvid::test::readFile;
using corvid::test::run;
using corvid::test::TempDir;
using corvid::test::writeFile;

namespace {

class LuaChunkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L = luaL_newstate();
        luaL_openlibs(L);
        LuaChunk::install(L);
    }
    void TearDown() override { lua_close(L); }

    // Compiles source with the distribution's compiler.
    std::string luac(const std::string& source, bool strip = false)
    {
        writeFile(dir.file("in.lua"), source);
        std::string cmd = "luac5.1 " + std::string(strip ? "-s " : "") + "-o " + dir.file("out.luac") + " " + dir.file("in.lua");
        EXPECT_EQ(run(cmd), 0);
        return readFile(dir.file("out.luac"));
    }

    // Loads and calls the chunk; the first result as text, or the load error.
    std::string loadAndRun(const std::string& chunk, const char* name = "=chunk")
    {
        std::string result;
        if (LuaChunk::load(L, chunk.data(), chunk.size(), name) != 0) {
            result = std::string("LOAD: ") + lua_tostring(L, -1);
        } else if (lua_pcall(L, 0, 1, 0) != 0) {
            result = std::string("RUN: ") + lua_tostring(L, -1);
        } else {
            lua_getglobal(L, "tostring");
            lua_insert(L, -2);
            lua_call(L, 1, 1);
            result = lua_tostring(L, -1);
        }
        lua_settop(L, 0);
        return result;
    }

    std::string toScript(const std::string& host)
    {
        std::string out, reason;
        EXPECT_TRUE(LuaChunk::toScript(host.data(), host.size(), out, reason)) << reason;
        return out;
    }

    lua_State* L = nullptr;
    TempDir dir;
};

const char* kProgram = R"(
local t = {}
for i = 1, 10 do t[#t + 1] = string.format("%d", i * i) end
local function nested(x) return function(y) return x .. y end end
return table.concat(t, ",") .. nested("!")("?") .. tostring(1.5) .. tostring(true) .. tostring(nil)
)";
const char* kExpected = "1,4,9,16,25,36,49,64,81,100!?1.5truenil";

} // namespace

TEST_F(LuaChunkTest, HostChunksFromLuacAndTheirScriptFormBothRun)
{
    std::string host = luac(kProgram);
    ASSERT_EQ(static_cast<unsigned char>(host[8]), 8) << "the host writes 8-byte size fields";
    EXPECT_EQ(loadAndRun(host), kExpected);
    std::string script = toScript(host);
    EXPECT_EQ(std::string(script, 0, 12), std::string(reinterpret_cast<const char*>(LuaChunk::HEADER), 12));
    EXPECT_EQ(loadAndRun(script), kExpected);
    // Stripped chunks (no debug information) too.
    EXPECT_EQ(loadAndRun(toScript(luac(kProgram, true))), kExpected);
}

TEST_F(LuaChunkTest, WrittenChunksLoadBackWithoutASourceName)
{
    ASSERT_EQ(luaL_loadstring(L, "return debug.getinfo(1, 'S').source"), 0);
    std::string chunk;
    ASSERT_TRUE(LuaChunk::dump(L, chunk));
    lua_settop(L, 0);
    EXPECT_EQ(static_cast<unsigned char>(chunk[8]), 4);
    EXPECT_EQ(loadAndRun(chunk), "=?");
    // string.dump is the writer; loadstring reads its output.
    EXPECT_EQ(loadAndRun(std::string("\x1bLua", 4) + "x"), "LOAD: chunk: bad header in precompiled chunk");
    luaL_dostring(L, "return loadstring(string.dump(function() return 6 * 7 end))()");
    EXPECT_EQ(lua_tonumber(L, -1), 42);
}

TEST_F(LuaChunkTest, AStringConstantIsWrittenWithItsTerminator)
{
    std::string chunk = toScript(luac("return 'hello'", true));
    std::string expected = std::string("\x06\x00\x00\x00", 4) + "hello" + std::string(1, '\0');
    EXPECT_NE(chunk.find(expected), std::string::npos);
}

TEST_F(LuaChunkTest, TruncationAnywhereFailsWithUnexpectedEnd)
{
    for (const std::string& chunk : {luac(kProgram), toScript(luac(kProgram))}) {
        for (size_t cut = 12; cut < chunk.size(); ++cut) {
            std::string result = loadAndRun(chunk.substr(0, cut), "@game.luac");
            ASSERT_EQ(result, "LOAD: game.luac: unexpected end in precompiled chunk") << "cut at " << cut;
        }
    }
}

TEST_F(LuaChunkTest, DamagedChunksFailWithTheirReason)
{
    std::string good = toScript(luac("return 'x', 1", true));
    struct Case {
        const char* what;
        std::string chunk;
        const char* message;
    };
    std::string badHeader = good;
    badHeader[4] = 0x52;
    std::string badConstant = good;
    // The first constant's type byte follows the header, the block's fixed
    // fields and its code.
    size_t codeCount = size_t(static_cast<unsigned char>(good[12 + 4 + 4 + 4 + 4]));
    size_t constants = 12 + 4 + 4 + 4 + 4 + 4 + 4 * codeCount;
    badConstant[constants + 4] = 2;
    std::string badCount = good;
    badCount[constants + 3] = char(0x80); // a negative constant count
    std::string badCode = good;
    badCode[12 + 4 + 4 + 4 + 4 + 4] = char(0x3F); // an opcode out of range
    const Case cases[] = {
        {"header", badHeader, "LOAD: binary string: bad header in precompiled chunk"},
        {"constant", badConstant, "LOAD: binary string: bad constant in precompiled chunk"},
        {"count", badCount, "LOAD: binary string: bad integer in precompiled chunk"},
        {"code", badCode, "LOAD: binary string: bad code in precompiled chunk"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loadAndRun(c.chunk, "\x1bLua"), c.message) << c.what;
}

TEST_F(LuaChunkTest, NestingBeyondTheLimitIsCodeTooDeep)
{
    // A chunk whose function blocks nest 250 deep, made from a valid empty
    // function by repeating its nested-function count.
    std::string leaf = toScript(luac("", true));
    std::string body = leaf.substr(12);
    // Fields up to the nested-function count of an empty stripped function:
    // source (4), lines (8), 4 bytes, code count and code, constant count.
    size_t code = size_t(static_cast<unsigned char>(body[16]));
    size_t nestedAt = 4 + 8 + 4 + 4 + 4 * code + 4;
    std::string head = body.substr(0, nestedAt);
    std::string tail = body.substr(nestedAt + 4);
    std::string chunk = leaf.substr(0, 12);
    for (int i = 0; i < 250; ++i)
        chunk += head + std::string("\x01\x00\x00\x00", 4);
    chunk += body;
    for (int i = 0; i < 250; ++i)
        chunk += tail;
    std::string out, reason;
    EXPECT_FALSE(LuaChunk::toHost(chunk.data(), chunk.size(), out, reason));
    EXPECT_EQ(reason, "code too deep");
}
