// The lsqlite3 module against Python's sqlite3 on one file both ways, and
// its refusals: closed objects, damaged files, URI names, extensions.
#include "LuaTestSupport.h"

#include "lua/bindings/extra/LuaExtraModule.h"

#include <cstdlib>
#include <fstream>

#include <unistd.h>

using namespace cc;

namespace {

// Drives the Lua sqlite module and Python's sqlite3 over the same database file and compares what
// each reads. SetUp leaves the module in the Lua global sqlite3, and globals such as db and stmt
// then carry state from one run or eval call to the next within a test. run gives an empty string
// on success and the error text otherwise, while eval gives the value of an expression as text.
// python starts a separate process on the path in db, so data passes between the two sides through
// the file alone.
class LxSvcSqliteTest : public corvid::test::LuaTest {
protected:
    void SetUp() override
    {
        corvid::test::LuaTest::SetUp();
        registerPreloadedModules(L);
        ASSERT_EQ("", run("sqlite3 = require 'lsqlite3'"));
    }
    // Runs a Python program with the database path as its argument; its
    // output, or "FAILED".
    std::string python(const std::string& program)
    {
        // The temporary stream is destroyed at the end of its statement, so the script is flushed
        // and closed before the interpreter starts.
        std::string script = dir.file("check.py");
        std::ofstream(script) << program;
        std::string out = dir.file("out.txt");
        // Both output streams go to out.txt, so a test that expects empty output also fails on a
        // Python warning or traceback.
        if (corvid::test::run("/usr/bin/python3 " + script + " " + db + " > " + out + " 2>&1") != 0)
            return "FAILED: " + slurp(out);
        return slurp(out);
    }
    static std::string slurp(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    corvid::test::TempDir dir;
    // Must stay below dir: members are initialised in declaration order and this one calls
    // dir.file.
    std::string db = dir.file("shared.db");
};

TEST_F(LxSvcSqliteTest, OneFileBothWaysWithPython)
{
    // The raw string hands the backslashes to Python, which decodes them itself. Without the
    // commit Python would drop the inserted rows when the connection goes away.
    ASSERT_EQ("", python(R"X(
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
c.execute("create table t (k integer primary key, i integer, r real, s text, b blob, n)")
c.execute("insert into t (i, r, s, b, n) values (?, ?, ?, ?, ?)", (2**53, 0.1, "h\u00e9llo \u2603", b"\x00\xff\x00", None))
c.execute("insert into t (i, r, s, b, n) values (?, ?, ?, ?, ?)", (-2**53, -1e300, "", b"", None))
c.commit()
)X"));
    ASSERT_EQ("", run("db = assert(sqlite3.open([[" + db + "]]))"));
    // 2^53 needs "%.17g", since Lua's tostring keeps 14 digits and would give 9.007199254741e+15.
    // The empty blob has to arrive as an empty string, not nil, or #b would raise an error.
    EXPECT_EQ("9007199254740992|0.1|h\xC3\xA9llo \xE2\x98\x83|3:0,255,0|nil;-9007199254740992|-1e+300||0:|nil;",
              eval(R"X((function()
        local out = {}
        for i, r, s, b, n in db:urows("select i, r, s, b, n from t order by k") do
            local bytes = {}
            for j = 1, #b do bytes[#bytes + 1] = b:byte(j) end
            out[#out + 1] = string.format("%.17g", i) .. "|" .. tostring(r) .. "|" .. s .. "|" .. #b .. ":" ..
                table.concat(bytes, ",") .. "|" .. tostring(n) .. ";"
        end
        return table.concat(out)
    end)())X"));
    // bind_values leaves parameter 4 nil and bind_blob then fills it, so that the bytes are stored
    // as a blob and not as text. A statement that has been stepped must be reset before it is
    // bound again.
    ASSERT_EQ("", run(R"X(
        local stmt = assert(db:prepare("insert into t (i, r, s, b, n) values (?, ?, ?, ?, ?)"))
        assert(stmt:bind_values(2^53 - 1, 3.25, "z\0ero \226\130\172", nil, nil) == sqlite3.OK)
        assert(stmt:bind_blob(4, "\0\1\0") == sqlite3.OK)
        assert(stmt:step() == sqlite3.DONE)
        assert(stmt:reset() == sqlite3.OK)
        assert(stmt:bind_names({1.5, 2^60, "plain", "", true}) == sqlite3.OK)
        assert(stmt:step() == sqlite3.DONE)
        assert(stmt:finalize() == sqlite3.OK)
        assert(db:close() == sqlite3.OK)
    )X"));
    // Python's rows took keys 1 and 2, so k > 2 picks those written from Lua. Column i keeps 1.5
    // because integer affinity converts a real only when nothing is lost, and Lua's true arrives
    // as 1.
    EXPECT_EQ("(9007199254740991, 3.25, 'z\\x00ero €', b'\\x00\\x01\\x00', None)\n"
              "(1.5, 1.152921504606847e+18, 'plain', '', 1)\n",
              python(R"X(
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
for row in c.execute("select i, r, s, b, n from t where k > 2 order by k"):
    print(repr(row))
)X"));
}

TEST_F(LxSvcSqliteTest, ClosedObjectsAndBadIndicesAreLuaErrors)
{
    ASSERT_EQ("", run(R"X(
        db = sqlite3.open_memory()
        db:exec("create table t (a); insert into t values (1); insert into t values (2)")
        stmt = db:prepare("select a from t")
        assert(stmt:step() == sqlite3.ROW)
    )X"));
    // The statement has one column, counted from 0, so 1 and -1 are both out of range; it has no
    // parameters, so the bind below fails too.
    EXPECT_NE("", run("stmt:get_value(1)"));
    EXPECT_NE("", run("stmt:get_value(-1)"));
    EXPECT_NE("", run("stmt:bind(1, 2)"));
    EXPECT_EQ("1", eval("stmt:get_value(0)"));
    // Closing succeeds with a statement still open and closes that statement as well, as the next
    // check shows.
    EXPECT_EQ("0", eval("db:close()"));
    EXPECT_EQ("false false", eval("tostring(db:isopen()) .. ' ' .. tostring(stmt:isopen())"));
    for (const char* code : {"stmt:step()", "stmt:get_value(0)", "db:exec('select 1')", "db:prepare('select 1')",
                             "for r in stmt:rows() do end", "sqlite3.open_memory().nrows(stmt, 'x')"})
        EXPECT_NE("", run(code)) << code;
    EXPECT_EQ("0", eval("db:close()"));

    // An error raised by exec's row function comes out of exec.
    ASSERT_EQ("", run("db = sqlite3.open_memory(); db:exec('create table t (a); insert into t values (1)')"));
    EXPECT_NE(std::string::npos, run("db:exec('select a from t', function() error('stop here') end)").find("stop here"));
    // A non-zero result from the row function stops exec, which then returns SQLite's abort code,
    // 4.
    EXPECT_EQ("4", eval("db:exec('select a from t', function(u, n, v, names) return 1 end)"));
    // The values and names handed to the row function count from 1, unlike the columns of
    // get_value.
    EXPECT_EQ("a=1", eval("(function() local s; db:exec('select a from t', function(u, n, v, names) s = names[1] .. '=' .. v[1]; return 0 end); return s end)()"));
}

TEST_F(LxSvcSqliteTest, DamagedFilesUriNamesAndExtensions)
{
    {
        std::ofstream damaged(db, std::ios::binary);
        // A real header has a zero byte after these 15 characters; here 0x7f follows, so SQLite
        // does not accept the file as a database.
        damaged << "SQLite format 3" << std::string(4096, '\x7f');
    }
    ASSERT_EQ("", run("db = sqlite3.open([[" + db + "]])"));
    // Opening succeeded because SQLite reads the header at first use, so the failure shows here as
    // code 26, not a database. The rows call below has no result to carry a code and raises
    // instead.
    EXPECT_EQ("nil 26", eval("(function() local s, msg, code = db:prepare('select * from sqlite_master'); return tostring(s) .. ' ' .. code end)()"));
    EXPECT_NE("", run("for r in db:rows('select * from sqlite_master') do end"));
    EXPECT_EQ("26", eval("db:exec('create table x (a)')"));

    // A URI name is a plain file name (relative to the working folder).
    char* cwd = getcwd(nullptr, 0);
    ASSERT_EQ(0, chdir(dir.path().c_str()));
    // The result is kept and compared after the working folder is restored, so a failure here
    // cannot leave later tests in the temporary folder.
    std::string opened = run("u = assert(sqlite3.open('file:u.db?mode=memory')); u:exec('create table a (b)'); u:close()");
    ASSERT_EQ(0, chdir(cwd));
    free(cwd);
    EXPECT_EQ("", opened);
    // Read as a URI, mode=memory would have left no file; a file under the whole name shows that
    // the text was taken literally.
    EXPECT_TRUE(std::ifstream(dir.file("file:u.db?mode=memory")).good());

    // No extension can be loaded.
    ASSERT_EQ("", run("m = sqlite3.open_memory()"));
    EXPECT_NE("0", eval("m:exec(\"select load_extension('/lib/x86_64-linux-gnu/libm.so.6')\")"));
    EXPECT_EQ("nil", eval("m.load_extension"));
}

} // namespace
