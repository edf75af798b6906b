// cc.Crypto and cc.HelperFunc from Lua, and the pack module against
// Python's struct.

#include "LuaTestSupport.h"

#include "lua/LuaBinder.h"
#include "lua/bindings/extra/LuaExtraModule.h"
#include "lua/bindings/extra/LuaPack.h"

#include "base/AutoreleasePool.h"

#include <random>
#include <sstream>
#include <unistd.h>

namespace {

// The independent cipher's vector (tests/fixtures/lua/xxtea_vectors.txt):
// key "1234567890", its plain UTF-8 text and cipher bytes.
const char* const kLxNetVectorPlain =
    "48656c6c6f20576f726c642120e4bda0e5a5bdefbc8ce4b8ade59bbdf09f87a8f09f87b3efbc81";
// The 39 plain bytes fill ten 32-bit words when padded to 40, and the cipher has 44 bytes, one
// word more.
const char* const kLxNetVectorCipher =
    "0f8b74ad55d40e5ddb9d6744461a8998521a9df9ffeb3031018f630fa9fd3123103680fc4ce4b8ac71dc1ae1";

// Reads two digits a step, so "0f8b" gives the bytes 15 and 139. A lone digit at the end is
// dropped, and std::stoi throws on a pair that starts with no hex digit.
std::string lxNetFromHex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// Returns what the command writes to its standard output. A command that can't be started gives an
// empty string, and the exit status is not looked at, so callers have to notice a failure from the
// text.
std::string lxNetCapture(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        // Appending by count keeps zero bytes, and the loop ends on the first read of nothing.
        while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Adds the cc module, the helper functions and the pack functions to the Lua state of the base
// fixture. In the tests below, run gives an empty string for a chunk that went through and the
// error otherwise, while eval gives the value of an expression as text, so nil reads "nil" and 32
// reads "32".
class LxNetScriptTest : public corvid::test::LuaTest {
protected:
    void SetUp() override
    {
        // The base goes first, because the lines below already use L.
        LuaTest::SetUp();
        std::vector<cc::lua::ClassDecl> decls;
        cc::lua::declareCryptoClasses(decls);
        cc::lua::declareHttpRequestClasses(decls);
        // Both declare calls append to the same list, which is registered under "cc" in one go.
        cc::lua::registerModule(L, "cc", decls);
        cc::registerHelperFuncBindings(L);
        // Opened with no arguments and no results kept; the tests then find pack and unpack in the
        // string table. lua_call is unprotected, so an error raised here would not come back as a
        // test failure.
        lua_pushcfunction(L, luaopen_pack);
        lua_call(L, 0, 0);
        // gsub returns the text and a count; the outer parentheses keep just the text, so hex can
        // stand as an argument without passing the count on. A fatal failure here makes GoogleTest
        // skip the test body.
        ASSERT_EQ(run("function hex(s) return (s:gsub('.', function(c) return string.format('%02x', c:byte()) end)) end"), "");
    }
    // Pushes with an explicit length, so cipher bytes may hold zeros and need no escaping in Lua
    // source.
    void setGlobal(const char* name, const std::string& bytes)
    {
        lua_pushlstring(L, bytes.data(), bytes.size());
        lua_setglobal(L, name);
    }
};

TEST_F(LxNetScriptTest, CryptoResultsFromLua)
{
    setGlobal("plain", lxNetFromHex(kLxNetVectorPlain));
    setGlobal("cipher", lxNetFromHex(kLxNetVectorCipher));
    // The doubled backslashes leave escapes such as \0 for Lua to read. A 16-byte text enciphers
    // to 32 bytes, so a full block still gains a block of padding. The key with two zero bytes
    // after it opens what 'key' enciphered, while 'yek' gives nil. The length picks the part of
    // the text that is encoded: 'abcdef' with 3 gives YWJj, which is 'abc'. Decoding stops at the
    // line break and keeps the bytes before it.
    const std::pair<const char*, const char*> cases[] = {
        {"cc.Crypto:getAES256KeyLength()", "32"},
        {"cc.Crypto:MD5('abc')", "900150983cd24fb0d6963f7d28e17f72"},
        // Up to the first zero byte.
        {"cc.Crypto:MD5('abc\\0def') == cc.Crypto:MD5('abc')", "true"},
        {"hex(cc.Crypto:MD5('abc', true))", "900150983cd24fb0d6963f7d28e17f72"},
        {"cc.Crypto:encodeBase64('a\\0b', 3)", "YQBi"},
        {"cc.Crypto:encodeBase64('abcdef', 3)", "YWJj"},
        {"cc.Crypto:encodeBase64('', 0)", "nil"},
        {"hex(cc.Crypto:decodeBase64('YQBi\\nYWJj'))", "610062"},
        {"cc.Crypto:decodeBase64('!YWJj')", "nil"},
        {"#cc.Crypto:encryptAES256('0123456789abcdef', 16, 'key', 3)", "32"},
        {"hex(cc.Crypto:decryptAES256(cc.Crypto:encryptAES256('a\\0b', 3, 'key', 3), 16, 'key\\0\\0', 5))", "610062"},
        {"cc.Crypto:decryptAES256(cc.Crypto:encryptAES256('secret', 6, 'key', 3), 16, 'yek', 3)", "nil"},
        // XXTEA as the independent cipher made it, and back.
        {"cc.Crypto:encryptXXTEA(plain, #plain, '1234567890', 10) == cipher", "true"},
        {"cc.Crypto:decryptXXTEA(cipher, #cipher, '1234567890', 10) == plain", "true"},
        {"cc.Crypto:decryptXXTEA(cipher, #cipher, '0987654321', 10)", "nil"},
        {"cc.Crypto:decryptXXTEA(cipher, 4, '1234567890', 10)", "nil"},
        {"cc.Crypto:MD5File('/nonexistent/file')", "nil"},
        {"cc.Crypto:MD5File('/')", "nil"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eval(c.first), c.second) << c.first;
}

// Byte counts that do not fit their text are refused before anything reads
// past the string.
TEST_F(LxNetScriptTest, LengthsOutsideTheirTextRaise)
{
    // Text and key lengths are both covered: 4 is one past the end of 'abc', and the decryptAES256
    // call has a fitting text but claims 2 bytes of a one-byte key. Negative numbers, NaN and a
    // table in place of the text must raise too.
    for (const char* call : {
             "cc.Crypto:encryptAES256('abc', 4, 'k', 1)",
             "cc.Crypto:encryptAES256('abc', -1, 'k', 1)",
             "cc.Crypto:decryptAES256('abc', 3, 'k', 2)",
             "cc.Crypto:encryptXXTEA('abc', 1e9, 'k', 1)",
             "cc.Crypto:decryptXXTEA('abcdefgh', 8, 'k', -5)",
             "cc.Crypto:encodeBase64('ab', 3)",
             "cc.Crypto:encodeBase64({}, 1)",
             "cc.Crypto:encodeBase64('ab', 0/0)",
         })
        EXPECT_NE(run(call), "") << call;
    // Lengths within the text, and missing arguments, are fine.
    for (const char* call : {
             "assert(cc.Crypto:encodeBase64('abc', 2) == 'YWI=')",
             "assert(cc.Crypto:encryptAES256() == cc.Crypto:encryptAES256('', 0, '', 0))",
             "assert(cc.Crypto:encodeBase64(12345, 5) == 'MTIzNDU=')",
             "assert(#cc.Crypto:MD5() == 32)",
         })
        EXPECT_EQ(run(call), "") << call;
}

// Reads the same files twice, first with no key set and then with key and sign, so the difference
// between the two rounds comes from setXXTEAKeyAndSign alone.
TEST_F(LxNetScriptTest, FileDataDeciphersSignedFiles)
{
    corvid::test::TempDir dir;
    const std::string sign = "CVDSIGN";
    const std::string cipher = lxNetFromHex(kLxNetVectorCipher);
    // The cases sit around the sign: shorter than it, equal to it, different in its last letter,
    // and followed by a body too short to decipher. zeros.bin needs the explicit length 5, since a
    // plain literal would end at its first zero.
    const std::pair<const char*, std::string> files[] = {
        {"signed.dat", sign + cipher},
        {"plain.txt", "plain data"},
        {"short.dat", "CVD"},
        {"zeros.bin", std::string("a\0b\0c", 5)},
        {"only_sign.dat", sign},
        {"damaged.dat", sign + "abc"},
        {"empty.dat", ""},
        {"near_sign.dat", "CVDSIGn" + cipher},
    };
    for (const auto& f : files)
        corvid::test::writeFile(dir.file(f.first), f.second);
    // Gives the content in hex, a slash, and whether the result was not nil. This keeps nil apart
    // from an empty string: nil reads "/false", an empty string would read "/true".
    auto read = [&](const char* name) {
        return eval("hex(cc.HelperFunc:getFileData('" + dir.file(name) + "') or '') .. '/' .. "
                    "tostring(cc.HelperFunc:getFileData('" + dir.file(name) + "') ~= nil)");
    };
    // The bytes are taken as unsigned char, because a negative char would widen to something like
    // ffffffef and be cut to "ff" by the three-byte buffer.
    auto hexOf = [](const std::string& bytes) {
        std::string out;
        char b[3];
        for (unsigned char c : bytes) {
            std::snprintf(b, sizeof(b), "%02x", c);
            out += b;
        }
        return out;
    };

    // Deciphering off: every file as it is.
    EXPECT_EQ(read("signed.dat"), hexOf(sign + cipher) + "/true");
    // With no key set, a bare sign is ordinary content and not a failed decipherment.
    EXPECT_EQ(read("only_sign.dat"), hexOf(sign) + "/true");

    // Has to come after the reads above, as it turns deciphering on for the stack. The sign is
    // taken off before deciphering, so signed.dat now gives the plain vector.
    stack->setXXTEAKeyAndSign("1234567890", 10, sign.data(), int(sign.size()));
    EXPECT_EQ(read("signed.dat"), std::string(kLxNetVectorPlain) + "/true");
    // Files that don't start with the exact sign come back unchanged even with a key set; a
    // lower-case n is enough to miss it.
    EXPECT_EQ(read("near_sign.dat"), hexOf("CVDSIGn" + cipher) + "/true");
    EXPECT_EQ(read("plain.txt"), hexOf("plain data") + "/true");
    EXPECT_EQ(read("short.dat"), hexOf("CVD") + "/true");
    EXPECT_EQ(read("zeros.bin"), "6100620063/true");
    // A signed file that can't be deciphered gives nil and not its raw bytes. An empty file gives
    // nil as well, the same as missing.dat, which was never written.
    for (const char* none : {"only_sign.dat", "damaged.dat", "empty.dat", "missing.dat"})
        EXPECT_EQ(read(none), "/false") << none;
    EXPECT_EQ(eval("cc.HelperFunc:getFileData()"), "nil");
}

TEST_F(LxNetScriptTest, PackTextsAndBounds)
{
    // The text letters differ in how they mark the end: z adds a zero byte, p puts one length byte
    // in front, P two and a eight, while A writes the bytes bare. For the wrapped numbers, 300 -
    // 256 = 44, which is 2c, and -2.9 is cut to -2, or fffe, stored low byte first as feff. In
    // unpack, 'b2 h' on three bytes reads 1 and 2, finds one byte where h needs two, and stops
    // with position 3.
    const std::pair<const char*, const char*> cases[] = {
        {"hex(string.pack('z', 'ab'))", "616200"},
        {"hex(string.pack('p', 'ab'))", "026162"},
        {"hex(string.pack('>P', 'ab'))", "00026162"},
        {"hex(string.pack('<a', 'ab'))", "02000000000000006162"},
        {"hex(string.pack('A2', 'ab', 'c'))", "616263"},
        {"hex(string.pack('b x b', 1, 2))", "0102"},
        // Out of range and NaN wrap without undefined conversions.
        {"hex(string.pack('b', 300))", "2c"},
        {"hex(string.pack('<I', -1))", "ffffffff"},
        {"hex(string.pack('<i', 0/0))", "00000000"},
        {"hex(string.pack('<i', math.huge))", "00000000"},
        {"hex(string.pack('<h', -2.9))", "feff"},
        {"hex(string.pack('<f', 1e300))", "0000807f"},
        {"#string.pack('L', 1e300)", "8"},
        // unpack gives the next position first.
        {"table.concat({string.unpack('\\2ab!', 'p')}, ',')", "4,ab"},
        {"table.concat({string.unpack('xab\\0cd', 'z A', 2)}, ',')", "7,ab,cd"},
        {"table.concat({string.unpack('\\1\\255', 'b c')}, ',')", "3,1,-1"},
        {"table.concat({string.unpack('\\0\\1\\0\\2', '>H2')}, ',')", "5,1,2"},
        // Every read bounded by the bytes left: it stops there.
        {"table.concat({string.unpack('ab', 'i')}, ',')", "1"},
        {"table.concat({string.unpack('\\5ab', 'p')}, ',')", "1"},
        {"table.concat({string.unpack('\\1\\2\\3', 'b2 h')}, ',')", "3,1,2"},
        {"table.concat({string.unpack('abc', 'z')}, ',')", "1"},
        {"table.concat({string.unpack('\\255\\255\\255\\255\\255\\255\\255\\255ab', '<a')}, ',')", "1"},
        {"table.concat({string.unpack('x', 'A5')}, ',')", "1"},
        {"table.concat({string.unpack('abc', 'b', 10)}, ',')", "4"},
        {"select('#', string.unpack(string.rep('\\0', 5000), 'b5000'))", "5001"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eval(c.first), c.second) << c.first;
    // The length of a p text has to fit one byte, so 255 is the longest and 256 raises.
    EXPECT_NE(run("string.pack('p', string.rep('x', 256))"), "");
    EXPECT_NE(run("string.pack('i')"), "");
    // Counts beyond the values given raise, however far they reach.
    EXPECT_NE(run("string.pack('c22 d4000', 1)"), "");
    // x uses up no value and writes nothing, so one value is enough for this format.
    EXPECT_EQ(eval("#string.pack('b x', 1)"), "1");
    EXPECT_NE(run("string.unpack('abc')"), "");
    // More values than a C function may return: a Lua error.
    EXPECT_NE(run("string.unpack(string.rep('\\0', 100000), 'b100000')"), "");
}

// Random formats of the numeric letters, packed in Lua and by Python's
// struct (the same letters: c b h H i I l L f d n are b B h H i I q Q f d d),
// byte for byte; Lua unpacks Python's bytes back to the values.
TEST_F(LxNetScriptTest, PackMatchesPythonsStructOnRandomFormats)
{
    // The fixed seed gives the same 200 formats on each run, so a failure can be repeated. An
    // extra draw anywhere in the loop changes all the cases after it.
    std::mt19937_64 rng(38);
    // The two strings are read with the same index k, so they must keep the same length and order:
    // index 6 is l here and q for Python.
    const std::string letters = "cbhHiIlLfdn";
    const std::string python = "bBhHiIqQfdd";
    std::ostringstream py;
    // The script prints one line per format, which lets line i be matched with luaCalls[i] later.
    py << "import struct\n";
    std::vector<std::string> luaCalls, unpackChecks;
    for (int t = 0; t < 200; ++t) {
        std::string fmt, pyFmt = "<";
        std::string list;
        // With these three prefixes Python uses fixed sizes and no alignment. Its native mode
        // could put padding between fields and the bytes would no longer match.
        const char* orders[] = {"<", ">", "="};
        std::string order = orders[rng() % 3];
        fmt += order;
        pyFmt = order;
        int fields = 1 + int(rng() % 6);
        for (int f = 0; f < fields; ++f) {
            size_t k = rng() % letters.size();
            int count = rng() % 3 == 0 ? 1 + int(rng() % 4) : 1;
            fmt += letters[k];
            // A count of 1 is written out now and then, so both "b" and "b1" are tried. Python's
            // format always gets the number, which means the same there.
            if (count > 1 || rng() % 5 == 0)
                fmt += std::to_string(count);
            pyFmt += std::to_string(count) + python[k];
            for (int n = 0; n < count; ++n) {
                std::string v;
                char c = letters[k];
                if (c == 'f' || c == 'd' || c == 'n') {
                    // Exact in a float: eighths of small integers.
                    double d = double(int64_t(rng() % 2000000) - 1000000) / 8;
                    char b[64];
                    // Seventeen significant digits are enough for a double to be read back
                    // unchanged by Lua and by Python.
                    std::snprintf(b, sizeof(b), "%.17g", d);
                    v = b;
                } else {
                    // The 64-bit letters stay within 53 bits, because a Lua number here is a
                    // double and larger integers would lose their low bits.
                    int bits = c == 'c' || c == 'b' ? 8 : c == 'h' || c == 'H' ? 16 : c == 'i' || c == 'I' ? 32 : 53;
                    bool isSigned = c == 'c' || c == 'h' || c == 'i' || c == 'l';
                    // For a signed letter the sign takes one bit, so h draws from 0 to 32767.
                    // Python's struct refuses values out of range, so the spans must not be
                    // widened.
                    uint64_t span = uint64_t(1) << (isSigned ? bits - 1 : bits);
                    int64_t x = int64_t(rng() % span);
                    // The extra 1 reaches the lowest value: for 8 bits, 127 becomes -128. At 53
                    // bits the value is just negated.
                    if (isSigned && rng() % 2)
                        x = -x - (bits < 53 ? 1 : 0);
                    v = std::to_string(x);
                }
                // The same text goes into the Lua call and the Python script, so both sides read
                // identical decimal numbers.
                list += (list.empty() ? "" : ", ") + v;
            }
        }
        luaCalls.push_back("hex(string.pack('" + fmt + "', " + list + "))");
        py << "print(struct.pack('" << pyFmt << "', " << list << ").hex())\n";
        // The unpack check: the same values, and the position after the end.
        unpackChecks.push_back("local fmt, a = '" + fmt + "', {" + list + "}\n"
                               "local s = string.pack(fmt, unpack(a))\n"
                               "local t = {string.unpack(s, fmt)}\n"
                               "assert(t[1] == #s + 1, 'position ' .. t[1])\n"
                               "assert(#t == #a + 1, 'count ' .. #t)\n"
                               "for k = 1, #a do assert(a[k] == t[k + 1], k .. ': ' .. a[k] .. ' ~= ' .. t[k + 1]) end");
    }
    corvid::test::TempDir dir;
    corvid::test::writeFile(dir.file("pack_reference.py"), py.str());
    // The whole output is collected before the comparison starts, while dir still holds the
    // script. If Python can't run, the lines are empty and the comparisons fail.
    std::istringstream expected(lxNetCapture("/usr/bin/python3 " + dir.file("pack_reference.py")));
    for (size_t i = 0; i < luaCalls.size(); ++i) {
        // A new string for each line matters: once the output is used up, getline may leave its
        // target untouched, and an old line would be compared again.
        std::string line;
        std::getline(expected, line);
        EXPECT_EQ(eval(luaCalls[i]), line) << luaCalls[i];
        EXPECT_EQ(run(unpackChecks[i]), "") << unpackChecks[i];
    }
}

// Every function with hostile receivers and arguments: wrong receivers
// raise, nothing crashes, and the class functions take any values.
TEST_F(LxNetScriptTest, HostileCallsRaiseOrAnswer)
{
    corvid::test::TempDir dir;
    // Both requests stay reachable as Lua globals, but just live is retained; the script releases
    // it at its end.
    ASSERT_EQ(run("live = cc.HTTPRequest:createWithUrl(nil, 'http://127.0.0.1:1/') live:retain()\n"
                  "dead = cc.HTTPRequest:createWithUrl(nil, 'http://127.0.0.1:1/')"),
              "");
    // Drops what the pool holds. The retain keeps live going, while dead is left as a Lua value
    // whose object is gone, which the script uses as a bad receiver.
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(run("scratch = '" + dir.file("f") + "'"), "");
    // values carries its own n because the list starts with nil, and unpack gets an explicit count
    // for the same reason. The generator is seeded with a constant, so the arguments repeat from
    // run to run. Errors from the static functions and from live are caught and ignored, since
    // surviving is enough there; a bad receiver that is accepted is noted in refused. The loops
    // make 11 * 60 + 21 * 51 = 1731 calls, well over the 1000 asked for.
    const char* const script = R"(
local values = {n = 15, nil, true, false, 0, -1, 1e308, 0/0, -1/0, '', scratch, string.rep('\0', 40), {}, print,
                coroutine.create(function() end), cc.Node:create()}
local statics = {
    Crypto = {'getAES256KeyLength', 'encryptAES256', 'decryptAES256', 'encryptXXTEA', 'decryptXXTEA',
              'encodeBase64', 'decodeBase64', 'MD5', 'MD5File'},
    HelperFunc = {'getFileData'},
    HTTPRequest = {'createWithUrl'},
}
-- start is left out: a hostile URL could reach beyond loopback.
local methods = {'setRequestUrl', 'getRequestUrl', 'addRequestHeader', 'addPOSTValue', 'setPOSTData', 'addFormFile',
                 'addFormContents', 'setCookieString', 'getCookieString', 'setAcceptEncoding', 'setTimeout', 'cancel',
                 'getState', 'getResponseStatusCode', 'getResponseHeadersString', 'getResponseString',
                 'getResponseData', 'getResponseDataLength', 'saveResponseData', 'getErrorCode', 'getErrorMessage'}
local seed = 38
local function pick() seed = (seed * 1103515245 + 12345) % 2147483648 return seed % values.n + 1 end
local calls, refused = 0, {}
local function try(f, receiver, count)
    local args = {}
    for i = 1, count do args[i] = values[pick()] end
    calls = calls + 1
    return pcall(f, receiver, unpack(args, 1, count))
end
for class, names in pairs(statics) do
    for _, name in ipairs(names) do
        local f = cc[class][name]
        assert(type(f) == 'function', class .. '.' .. name)
        for round = 1, 60 do try(f, cc[class], round % 6) end
    end
end
for _, name in ipairs(methods) do
    local f = cc.HTTPRequest[name]
    assert(type(f) == 'function', name)
    for round = 1, 30 do try(f, live, round % 5) end
    -- Receivers that are not live requests raise.
    for _, receiver in ipairs({dead, cc.Node:create(), {}, 'x', 0}) do
        for round = 0, 3 do
            if try(f, receiver, round) then refused[#refused + 1] = name end
        end
    end
    if try(f, nil, 1) then refused[#refused + 1] = name end
end
collectgarbage()
assert(#refused == 0, 'accepted a bad receiver: ' .. table.concat(refused, ','))
assert(calls > 1000)
assert(live:getState() == 4 or live:getState() == 0)
live:release()
)";
    // Numbers read as names: whatever the calls write lands in the folder.
    char previous[4096];
    // The working directory belongs to the whole process, so it is remembered here and put back
    // below.
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    // EXPECT and not ASSERT, so a failing script still reaches the chdir back.
    EXPECT_EQ(run(script), "");
    ASSERT_EQ(chdir(previous), 0);
}

} // namespace
