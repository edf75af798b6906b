// The lsqlite3 module (interface in LuaSqlite3.h). Written in the C style on
// purpose: every function here may raise a Lua error, which unwinds with
// longjmp, so no C++ object with a destructor lives in these frames.
#include "lua/bindings/extra/LuaSqlite3.h"

#include "lua/LuaHeaders.h"

#include <sqlite3.h>

#include <cmath>
#include <cstring>

namespace {

// Each name is the registry key of a metatable: makeMetatable creates it there, the push functions
// attach it to new userdata, and luaL_checkudata compares against it. The three uses must agree.
const char* const kDatabaseType = "corvid.sqlite3.database";
const char* const kStatementType = "corvid.sqlite3.statement";

struct Statement;

// Lives inside a Lua userdata, so Lua frees the memory while closeDatabase frees the connection. A
// null db means closed, or never opened because the open failed.
struct Database {
    sqlite3* db;
    // Head of a doubly linked list threaded through the statements' own prev and next; the list
    // does not keep them from being collected, so each one has to unlink itself first.
    Statement* statements; // the live statements, finalized on close
};

// Also a Lua userdata. A non-null owner means the statement is on that database's list, so owner,
// prev and next change together in pushStatement and unlink only.
struct Statement {
    sqlite3_stmt* stmt;
    Database* owner; // null once the database has finalized it
    Statement* prev;
    Statement* next;
    // Taken once when the statement is prepared; it bounds the column index check and the loops
    // that push a row.
    int columns;
};

// Takes the statement off its owner's list without touching the SQLite handle. A null owner marks
// one already removed, which makes a second call do nothing.
void unlink(Statement* s)
{
    if (!s->owner)
        return;
    // Without a previous entry the statement is the head, so the owner's pointer has to move on
    // instead.
    if (s->prev)
        s->prev->next = s->next;
    else
        s->owner->statements = s->next;
    if (s->next)
        s->next->prev = s->prev;
    s->owner = nullptr;
    s->prev = s->next = nullptr;
}

// The one place that finalizes a handle, shared by the finalize method, the collector, the owning
// iterators and closeDatabase. Clearing stmt and owner makes it repeatable: a second call finds
// nothing to do and returns SQLITE_OK.
int finalizeStatement(Statement* s)
{
    int rc = SQLITE_OK;
    if (s->stmt) {
        rc = sqlite3_finalize(s->stmt);
        s->stmt = nullptr;
    }
    unlink(s);
    return rc;
}

// Returns the result of sqlite3_close, or SQLITE_OK when the database is closed already, so an
// explicit close followed by collection is fine.
int closeDatabase(Database* d)
{
    if (!d->db)
        return SQLITE_OK;
    // Each round takes the current head, and finalizeStatement unlinks it, which is what ends the
    // loop. This comes before sqlite3_close because that call refuses with SQLITE_BUSY while
    // prepared statements remain. The script's handles survive with a null stmt and owner.
    while (d->statements)
        finalizeStatement(d->statements);
    int rc = sqlite3_close(d->db);
    d->db = nullptr;
    return rc;
}

// For methods that need an open connection: a wrong type or a closed database raises a Lua error,
// so a returned pointer has a non-null db. close, isopen and tostring check the type alone, since
// they must work on a closed one.
Database* checkDatabase(lua_State* L, int i)
{
    auto* d = static_cast<Database*>(luaL_checkudata(L, i, kDatabaseType));
    if (!d->db)
        luaL_argerror(L, i, "the database is closed");
    return d;
}

// The counterpart for statements. A statement prepared from text with no SQL in it, such as a lone
// comment, has a null stmt from the start and is refused here too.
Statement* checkStatement(lua_State* L, int i)
{
    auto* s = static_cast<Statement*>(luaL_checkudata(L, i, kStatementType));
    if (!s->stmt)
        luaL_argerror(L, i, "the statement is finalized (or its database closed)");
    return s;
}

// Pushes the three results nil, message, code; callers return 3. With a connection the message is
// its latest error, so this must run before another call on db replaces it; without one it is the
// generic text for rc.
void pushError(lua_State* L, sqlite3* db, int rc)
{
    lua_pushnil(L);
    lua_pushstring(L, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    lua_pushinteger(L, rc);
}

// ---- module ----

int pushNewDatabase(lua_State* L, const char* name)
{
    // The userdata is made and given its metatable before SQLite opens anything: if Lua runs out
    // of memory here, no connection is lost. Both fields are cleared first because the collector
    // may later run dbGc on a database that never opened.
    auto* d = static_cast<Database*>(lua_newuserdata(L, sizeof(Database)));
    d->db = nullptr;
    d->statements = nullptr;
    luaL_getmetatable(L, kDatabaseType);
    lua_setmetatable(L, -2);
    sqlite3* db = nullptr;
    // "file:..." is a plain name: the library may be built to read such
    // names as URIs whatever the open flags say, so a relative one is
    // given as "./file:...", which it never reads as a URI.
    char local[4096];
    if (strncmp(name, "file:", 5) == 0) {
        // The 3 covers the added "./" and the terminating zero: a name of 4093 bytes fills the
        // buffer exactly, and 4094 is refused as SQLITE_CANTOPEN.
        if (strlen(name) + 3 > sizeof local) {
            lua_pop(L, 1);
            pushError(L, nullptr, SQLITE_CANTOPEN);
            return 3;
        }
        local[0] = '.';
        local[1] = '/';
        strcpy(local + 2, name);
        name = local;
    }
    int rc = sqlite3_open_v2(name, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // Drops the unopened userdata, whose db is still null, leaving it to the collector.
        lua_pop(L, 1);
        // SQLite usually hands back a connection even when opening fails, and it holds the
        // message. The text is copied into Lua first, then the connection is closed; closing a
        // null one does nothing.
        pushError(L, db, rc);
        sqlite3_close(db);
        return 3;
    }
    // Turns extension loading off both for the C function and for the SQL function
    // load_extension().
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // Keeps results to the primary codes that the module table exports: a unique constraint
    // failure comes back as CONSTRAINT (19), not as the extended 2067.
    sqlite3_extended_result_codes(db, 0);
    d->db = db;
    return 1;
}

int moduleOpen(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    size_t size = 0;
    lua_tolstring(L, 1, &size);
    // SQLite reads the name up to its first zero byte, so "a\0b" would open a file called "a".
    // Comparing the C length (1) with the Lua length (3) catches that.
    if (strlen(name) != size)
        return luaL_argerror(L, 1, "a file name has no zero bytes");
    // SQLite takes an empty name as a request for a temporary database that vanishes on close, so
    // it is refused rather than passed on.
    if (strcmp(name, ":memory:") != 0 && name[0] == '\0')
        return luaL_argerror(L, 1, "the file name is empty");
    return pushNewDatabase(L, name);
}

int moduleOpenMemory(lua_State* L) { return pushNewDatabase(L, ":memory:"); }

int moduleVersion(lua_State* L)
{
    lua_pushstring(L, sqlite3_libversion());
    return 1;
}

// A lexical test only: it looks for a closing semicolon outside strings, comments and trigger
// bodies, and does not check that the SQL is valid.
int moduleComplete(lua_State* L)
{
    lua_pushboolean(L, sqlite3_complete(luaL_checkstring(L, 1)));
    return 1;
}

// ---- values ----

void pushColumn(lua_State* L, sqlite3_stmt* stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        // Lua numbers here are doubles, so integers beyond 2^53 may be rounded: 9007199254740993
        // arrives as 9007199254740992.
        lua_pushnumber(L, lua_Number(sqlite3_column_int64(stmt, i)));
        break;
    case SQLITE_FLOAT:
        lua_pushnumber(L, sqlite3_column_double(stmt, i));
        break;
    case SQLITE_TEXT: {
        // The text is fetched before its byte count, since fetching may convert the value to UTF-8
        // and change the count. Pushing with a length keeps embedded zero bytes.
        const unsigned char* text = sqlite3_column_text(stmt, i);
        lua_pushlstring(L, reinterpret_cast<const char*>(text), size_t(sqlite3_column_bytes(stmt, i)));
        break;
    }
    case SQLITE_BLOB: {
        const void* blob = sqlite3_column_blob(stmt, i);
        int n = sqlite3_column_bytes(stmt, i);
        // SQLite returns a null pointer for a blob of length zero, which becomes an empty Lua
        // string, distinct from the nil of a NULL column.
        lua_pushlstring(L, blob ? static_cast<const char*>(blob) : "", size_t(n));
        break;
    }
    default:
        lua_pushnil(L);
        break;
    }
}

// Binds the Lua value at `value` to parameter i; the SQLite result code.
int bindValue(lua_State* L, sqlite3_stmt* stmt, int i, int value)
{
    switch (lua_type(L, value)) {
    // LUA_TNONE covers a missing argument, so stmt:bind(1) binds NULL just as stmt:bind(1, nil)
    // does.
    case LUA_TNIL:
    case LUA_TNONE:
        return sqlite3_bind_null(stmt, i);
    case LUA_TBOOLEAN:
        return sqlite3_bind_int(stmt, i, lua_toboolean(L, value) ? 1 : 0);
    case LUA_TNUMBER: {
        lua_Number n = lua_tonumber(L, value);
        // Whole numbers within 64 bits are integers; the bounds are exact
        // powers of two, so the conversion below is always defined.
        if (std::floor(n) == n && n >= -9223372036854775808.0 && n < 9223372036854775808.0)
            return sqlite3_bind_int64(stmt, i, sqlite3_int64(n));
        return sqlite3_bind_double(stmt, i, n);
    }
    case LUA_TSTRING: {
        size_t size = 0;
        const char* s = lua_tolstring(L, value, &size);
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once; Lua may collect the string before
        // the statement is stepped.
        return sqlite3_bind_text64(stmt, i, s, sqlite3_uint64(size), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    default:
        return luaL_argerror(L, value, "nil, boolean, number or string expected");
    }
}

// ---- statements ----

int pushStatement(lua_State* L, Database* d, int dbIndex, const char* sql, size_t size)
{
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(d->db, sql, int(size), &stmt, &tail);
    if (rc != SQLITE_OK) {
        pushError(L, d->db, rc);
        return 3;
    }
    auto* s = static_cast<Statement*>(lua_newuserdata(L, sizeof(Statement)));
    s->stmt = stmt;
    s->owner = d;
    s->prev = nullptr;
    // Inserts at the head of the owner's list, so the cost does not depend on how many statements
    // are open.
    s->next = d->statements;
    if (d->statements)
        d->statements->prev = s;
    d->statements = s;
    s->columns = sqlite3_column_count(stmt);
    luaL_getmetatable(L, kStatementType);
    lua_setmetatable(L, -2);
    // The statement keeps its database alive.
    lua_newtable(L);
    // dbIndex must be an absolute stack index, because the userdata and the table are already
    // pushed above the arguments. The reference sits in a table because lua_setfenv accepts
    // nothing else as an environment.
    lua_pushvalue(L, dbIndex);
    lua_rawseti(L, -2, 1);
    lua_setfenv(L, -2);
    return 1;
}

int dbPrepare(lua_State* L)
{
    Database* d = checkDatabase(L, 1);
    size_t size = 0;
    const char* sql = luaL_checklstring(L, 2, &size);
    // sqlite3_prepare_v2 takes the length as an int, and a larger size would turn negative or wrap
    // in the cast.
    if (size > size_t(0x7fffffff))
        return luaL_argerror(L, 2, "the statement is too long");
    return pushStatement(L, d, 1, sql, size);
}

// Columns count from 0. The test is written as a negated range so that NaN fails it as well.
// Fractions are cut: with 3 columns, 2.9 gives column 2, while 3 and -0.5 raise.
int checkColumn(lua_State* L, Statement* s, int arg)
{
    lua_Number n = luaL_checknumber(L, arg);
    if (!(n >= 0 && n < s->columns))
        luaL_argerror(L, arg, "column index out of range");
    return int(n);
}

// Parameters count from 1, as in SQLite. The upper bound is inclusive and tested before
// truncation, so with 2 parameters 1.5 gives 1 but 2.5 raises.
int checkParameter(lua_State* L, Statement* s, int arg)
{
    lua_Number n = luaL_checknumber(L, arg);
    if (!(n >= 1 && n <= sqlite3_bind_parameter_count(s->stmt)))
        luaL_argerror(L, arg, "parameter index out of range");
    return int(n);
}

// Returns SQLite's code instead of raising. A statement that has been stepped and not reset
// answers MISUSE, so reset it before binding again; a reset keeps the earlier bindings.
int stmtBind(lua_State* L)
{
    Statement* s = checkStatement(L, 1);
    int i = checkParameter(L, s, 2);
    lua_pushinteger(L, bindValue(L, s->stmt, i, 3));
    return 1;
}

int stmtBindBlob(lua_State* L)
{
    Statement* s = checkStatement(L, 1);
    int i = checkParameter(L, s, 2);
    size_t size = 0;
    const char* bytes = luaL_checklstring(L, 3, &size);
    lua_pushinteger(L, sqlite3_bind_blob64(s->stmt, i, bytes, sqlite3_uint64(size), SQLITE_TRANSIENT));
    return 1;
}

int stmtBindValues(lua_State* L)
{
    Statement* s = checkStatement(L, 1);
    // Counts the arguments after the statement itself, explicit nils included, so a trailing NULL
    // has to be written out as nil.
    int n = lua_gettop(L) - 1;
    if (n != sqlite3_bind_parameter_count(s->stmt))
        return luaL_error(L, "bind_values: %d values for %d parameters", n, sqlite3_bind_parameter_count(s->stmt));
    for (int i = 1; i <= n; ++i) {
        // Parameter i sits at stack index i + 1, after the statement. The first failure ends the
        // loop, and parameters bound before it keep their new values.
        int rc = bindValue(L, s->stmt, i, i + 1);
        if (rc != SQLITE_OK) {
            lua_pushinteger(L, rc);
            return 1;
        }
    }
    lua_pushinteger(L, SQLITE_OK);
    return 1;
}

int stmtBindNames(lua_State* L)
{
    Statement* s = checkStatement(L, 1);
    luaL_checktype(L, 2, LUA_TTABLE);
    int count = sqlite3_bind_parameter_count(s->stmt);
    for (int i = 1; i <= count; ++i) {
        // Null for a plain "?". A numbered one such as "?5" has a name too, but its first
        // character is none of the three prefixes, so it is looked up as t[5].
        const char* name = sqlite3_bind_parameter_name(s->stmt, i);
        if (name && (name[0] == ':' || name[0] == '@' || name[0] == '$'))
            lua_getfield(L, 2, name + 1);
        else
            lua_rawgeti(L, 2, i);
        // The value just fetched is on top of the stack; an absent key gives nil and so binds
        // NULL. It is popped before the result is looked at, keeping the stack level from round to
        // round.
        int rc = bindValue(L, s->stmt, i, lua_gettop(L));
        lua_pop(L, 1);
        if (rc != SQLITE_OK) {
            lua_pushinteger(L, rc);
            return 1;
        }
    }
    lua_pushinteger(L, SQLITE_OK);
    return 1;
}

int stmtBindParameterCount(lua_State* L)
{
    lua_pushinteger(L, sqlite3_bind_parameter_count(checkStatement(L, 1)->stmt));
    return 1;
}

int stmtBindParameterName(lua_State* L)
{
    Statement* s = checkStatement(L, 1);
    const char* name = sqlite3_bind_parameter_name(s->stmt, checkParameter(L, s, 2));
    if (name)
        lua_pushstring(L, name);
    else
        lua_pushnil(L);
    return 1;
}

// Hands back the raw code, so the script has to compare it with ROW and DONE; errors are not
// raised here, unlike in the row iterators.
int stmtStep(lua_State* L)
{
    Statement* s = checkStatement(L, 1);
    lua_pushinteger(L, sqlite3_step(s->stmt));
    return 1;
}

// Rewinds the statement for another run. If the last step failed, SQLite returns that step's error
// here again, so a non-zero result need not mean the reset itself failed.
int stmtReset(lua_State* L)
{
    lua_pushinteger(L, sqlite3_reset(checkStatement(L, 1)->stmt));
    return 1;
}

// Checks the type only, so finalizing twice, or after the database was closed, returns OK instead
// of raising.
int stmtFinalize(lua_State* L)
{
    auto* s = static_cast<Statement*>(luaL_checkudata(L, 1, kStatementType));
    lua_pushinteger(L, finalizeStatement(s));
    return 1;
}

int stmtIsOpen(lua_State* L)
{
    auto* s = static_cast<Statement*>(luaL_checkudata(L, 1, kStatementType));
    lua_pushboolean(L, s->stmt != nullptr);
    return 1;
}

int stmtColumns(lua_State* L)
{
    lua_pushinteger(L, checkStatement(L, 1)->columns);
    return 1;
}

int stmtGetValue(lua_State* L)
{
    Statement* s = checkStatement(L, 1);
    pushColumn(L, s->stmt, checkColumn(L, s, 2));
    return 1;
}

int stmtGetName(lua_State* L)
{
    Statement* s = checkStatement(L, 1);
    lua_pushstring(L, sqlite3_column_name(s->stmt, checkColumn(L, s, 2)));
    return 1;
}

int stmtGetType(lua_State* L)
{
    Statement* s = checkStatement(L, 1);
    // Indexed by SQLite's type codes, integer 1 to null 5; slot 0 catches a code outside that
    // range.
    static const char* const names[] = {"null", "integer", "float", "text", "blob", "null"};
    int t = sqlite3_column_type(s->stmt, checkColumn(L, s, 2));
    lua_pushstring(L, names[t >= 1 && t <= 5 ? t : 0]);
    return 1;
}

// Column i goes to index i + 1. A NULL column leaves a hole in the array, so loop up to columns()
// rather than relying on the # operator.
void pushValues(lua_State* L, Statement* s)
{
    lua_createtable(L, s->columns, 0);
    for (int i = 0; i < s->columns; ++i) {
        pushColumn(L, s->stmt, i);
        lua_rawseti(L, -2, i + 1);
    }
}

// A NULL column leaves its key absent. When two columns share a name the later one wins, and a
// later NULL removes the earlier value.
void pushNamedValues(lua_State* L, Statement* s)
{
    lua_createtable(L, 0, s->columns);
    for (int i = 0; i < s->columns; ++i) {
        lua_pushstring(L, sqlite3_column_name(s->stmt, i));
        pushColumn(L, s->stmt, i);
        lua_rawset(L, -3);
    }
}

int stmtGetValues(lua_State* L)
{
    pushValues(L, checkStatement(L, 1));
    return 1;
}

int stmtGetNamedValues(lua_State* L)
{
    pushNamedValues(L, checkStatement(L, 1));
    return 1;
}

int stmtGetUValues(lua_State* L)
{
    Statement* s = checkStatement(L, 1);
    // Lua guarantees a C function only 20 free stack slots, and a result may have more columns
    // than that.
    luaL_checkstack(L, s->columns, "too many columns");
    for (int i = 0; i < s->columns; ++i)
        pushColumn(L, s->stmt, i);
    return s->columns;
}

int stmtGetNames(lua_State* L)
{
    Statement* s = checkStatement(L, 1);
    lua_createtable(L, s->columns, 0);
    for (int i = 0; i < s->columns; ++i) {
        lua_pushstring(L, sqlite3_column_name(s->stmt, i));
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

// The iterators: upvalue 1 the statement, upvalue 2 whether to finalize it
// at the end (the database's rows functions made it), upvalue 3 the kind.
enum RowKind { ROWS_ARRAY = 0, ROWS_NAMED = 1, ROWS_UNPACKED = 2 };

// Each call steps the statement once and returns one row in the shape given by kind. It ignores
// the arguments a generic for passes, since its state is in the upvalues.
int rowIterator(lua_State* L)
{
    auto* s = static_cast<Statement*>(lua_touserdata(L, lua_upvalueindex(1)));
    bool owned = lua_toboolean(L, lua_upvalueindex(2)) != 0;
    int kind = int(lua_tointeger(L, lua_upvalueindex(3)));
    // Tested on each call because the loop body may finalize the statement or close the database
    // between rows. An owned iterator called again after its end also stops here.
    if (!s || !s->stmt)
        return luaL_error(L, "the statement is finalized (or its database closed)");
    int rc = sqlite3_step(s->stmt);
    if (rc == SQLITE_ROW) {
        if (kind == ROWS_ARRAY) {
            pushValues(L, s);
            return 1;
        }
        if (kind == ROWS_NAMED) {
            pushNamedValues(L, s);
            return 1;
        }
        luaL_checkstack(L, s->columns, "too many columns");
        for (int i = 0; i < s->columns; ++i)
            pushColumn(L, s->stmt, i);
        return s->columns;
    }
    // Runs for both DONE and errors, and before the raise below, which does not return. A loop
    // left early by break does not get here: its statement stays open until collected or until the
    // database is closed.
    if (owned)
        finalizeStatement(s);
    else
        sqlite3_reset(s->stmt);
    if (rc != SQLITE_DONE) {
        sqlite3* db = s->owner ? s->owner->db : nullptr;
        return luaL_error(L, "sqlite3 step: %s", db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    }
    return 0;
}

// The closure holds the statement as an upvalue, and the statement's environment holds the
// database, so an iterator alone keeps both alive.
int pushIterator(lua_State* L, int statement, bool owned, int kind)
{
    lua_pushvalue(L, statement);
    lua_pushboolean(L, owned);
    lua_pushinteger(L, kind);
    lua_pushcclosure(L, rowIterator, 3);
    return 1;
}

template <int Kind>
int stmtRows(lua_State* L)
{
    checkStatement(L, 1);
    return pushIterator(L, 1, false, Kind);
}

template <int Kind>
int dbRows(lua_State* L)
{
    Database* d = checkDatabase(L, 1);
    size_t size = 0;
    const char* sql = luaL_checklstring(L, 2, &size);
    if (size > size_t(0x7fffffff))
        return luaL_argerror(L, 2, "the statement is too long");
    // On failure the stack ends with nil, message, code, which puts the message at -2.
    if (pushStatement(L, d, 1, sql, size) != 1)
        return luaL_error(L, "sqlite3 prepare: %s", lua_tostring(L, -2));
    return pushIterator(L, lua_gettop(L), true, Kind);
}

// Must cope with a statement already finalized by hand or by its database, which finalizeStatement
// does.
int stmtGc(lua_State* L)
{
    auto* s = static_cast<Statement*>(lua_touserdata(L, 1));
    if (s)
        finalizeStatement(s);
    return 0;
}

int stmtToString(lua_State* L)
{
    auto* s = static_cast<Statement*>(luaL_checkudata(L, 1, kStatementType));
    lua_pushfstring(L, "sqlite3 statement (%s)", s->stmt ? "open" : "finalized");
    return 1;
}

// ---- databases ----

int dbClose(lua_State* L)
{
    auto* d = static_cast<Database*>(luaL_checkudata(L, 1, kDatabaseType));
    lua_pushinteger(L, closeDatabase(d));
    return 1;
}

int dbIsOpen(lua_State* L)
{
    auto* d = static_cast<Database*>(luaL_checkudata(L, 1, kDatabaseType));
    lua_pushboolean(L, d->db != nullptr);
    return 1;
}

int dbErrcode(lua_State* L)
{
    lua_pushinteger(L, sqlite3_errcode(checkDatabase(L, 1)->db));
    return 1;
}

int dbErrmsg(lua_State* L)
{
    lua_pushstring(L, sqlite3_errmsg(checkDatabase(L, 1)->db));
    return 1;
}

// Passed as a double, so row ids above 2^53 may be rounded.
int dbLastInsertRowid(lua_State* L)
{
    lua_pushnumber(L, lua_Number(sqlite3_last_insert_rowid(checkDatabase(L, 1)->db)));
    return 1;
}

int dbChanges(lua_State* L)
{
    lua_pushinteger(L, sqlite3_changes(checkDatabase(L, 1)->db));
    return 1;
}

int dbTotalChanges(lua_State* L)
{
    lua_pushinteger(L, sqlite3_total_changes(checkDatabase(L, 1)->db));
    return 1;
}

// Milliseconds to keep retrying a locked database before BUSY is returned; zero or less turns the
// waiting off.
int dbBusyTimeout(lua_State* L)
{
    Database* d = checkDatabase(L, 1);
    lua_pushinteger(L, sqlite3_busy_timeout(d->db, int(luaL_checkinteger(L, 2))));
    return 1;
}

// exec's row callback: runs the Lua function under pcall, so that an error
// in it never unwinds through SQLite; the error is raised after exec.
struct ExecState {
    lua_State* L;
    // This and udata are absolute stack indices in dbExec's frame. They hold during the callback
    // because sqlite3_exec runs it inside that frame.
    int function;
    int udata;
    // Tells an error raised by the function from a deliberate stop; both reach dbExec as
    // SQLITE_ABORT.
    bool failed;
};

int execRow(void* context, int n, char** values, char** names)
{
    auto* e = static_cast<ExecState*>(context);
    lua_State* L = e->L;
    // SQLite calls this once per row in the same C frame, so space is requested explicitly. At
    // most six slots are in use at once: the function, four arguments and the string being stored.
    if (!lua_checkstack(L, 8))
        return 1;
    lua_pushvalue(L, e->function);
    lua_pushvalue(L, e->udata);
    lua_pushinteger(L, n);
    lua_createtable(L, n, 0);
    lua_createtable(L, n, 0);
    for (int i = 0; i < n; ++i) {
        if (values[i])
            lua_pushstring(L, values[i]);
        else
            lua_pushnil(L);
        // The values table is below the names table and the new item, hence -3; for the names it
        // is -2.
        lua_rawseti(L, -3, i + 1);
        lua_pushstring(L, names[i] ? names[i] : "");
        lua_rawseti(L, -2, i + 1);
    }
    if (lua_pcall(L, 4, 1, 0) != 0) {
        e->failed = true;
        return 1; // the error value stays on the stack
    }
    // A result that is not a number, nil included, counts as 0 and the run goes on.
    int stop = lua_isnumber(L, -1) ? int(lua_tointeger(L, -1)) : 0;
    lua_pop(L, 1);
    return stop;
}

int dbExec(lua_State* L)
{
    Database* d = checkDatabase(L, 1);
    const char* sql = luaL_checkstring(L, 2);
    int rc;
    if (lua_isnoneornil(L, 3)) {
        rc = sqlite3_exec(d->db, sql, nullptr, nullptr, nullptr);
    } else {
        luaL_checktype(L, 3, LUA_TFUNCTION);
        // Fixes the frame at four slots: a missing udata becomes nil and extra arguments are
        // dropped, so index 4 is valid for execRow.
        lua_settop(L, 4);
        ExecState e{L, 3, 4, false};
        rc = sqlite3_exec(d->db, sql, execRow, &e, nullptr);
        // The error value that execRow left is still on top of the stack, and lua_error raises it
        // now that sqlite3_exec has returned and cleaned up.
        if (e.failed)
            return lua_error(L);
    }
    lua_pushinteger(L, rc);
    return 1;
}

int dbGc(lua_State* L)
{
    auto* d = static_cast<Database*>(lua_touserdata(L, 1));
    if (d)
        closeDatabase(d);
    return 0;
}

int dbToString(lua_State* L)
{
    auto* d = static_cast<Database*>(luaL_checkudata(L, 1, kDatabaseType));
    lua_pushfstring(L, "sqlite3 database (%s)", d->db ? "open" : "closed");
    return 1;
}

const luaL_Reg kDatabaseMethods[] = {
    {"close", dbClose},
    {"isopen", dbIsOpen},
    {"exec", dbExec},
    {"execute", dbExec},
    {"prepare", dbPrepare},
    {"rows", dbRows<ROWS_ARRAY>},
    {"nrows", dbRows<ROWS_NAMED>},
    {"urows", dbRows<ROWS_UNPACKED>},
    {"errcode", dbErrcode},
    {"error_code", dbErrcode},
    {"errmsg", dbErrmsg},
    {"error_message", dbErrmsg},
    {"last_insert_rowid", dbLastInsertRowid},
    {"changes", dbChanges},
    {"total_changes", dbTotalChanges},
    {"busy_timeout", dbBusyTimeout},
    {nullptr, nullptr},
};

const luaL_Reg kStatementMethods[] = {
    {"bind", stmtBind},
    {"bind_blob", stmtBindBlob},
    {"bind_values", stmtBindValues},
    {"bind_names", stmtBindNames},
    {"bind_parameter_count", stmtBindParameterCount},
    {"bind_parameter_name", stmtBindParameterName},
    {"step", stmtStep},
    {"reset", stmtReset},
    {"finalize", stmtFinalize},
    {"isopen", stmtIsOpen},
    {"columns", stmtColumns},
    {"get_value", stmtGetValue},
    {"get_values", stmtGetValues},
    {"get_named_values", stmtGetNamedValues},
    {"get_uvalues", stmtGetUValues},
    {"get_names", stmtGetNames},
    {"get_name", stmtGetName},
    {"get_type", stmtGetType},
    {"rows", stmtRows<ROWS_ARRAY>},
    {"nrows", stmtRows<ROWS_NAMED>},
    {"urows", stmtRows<ROWS_UNPACKED>},
    {nullptr, nullptr},
};

// Fills the registry metatable for one type and leaves the stack as it was. If the name is
// registered already, luaL_newmetatable pushes the existing table and its fields are set again, so
// opening the module twice is fine.
void makeMetatable(lua_State* L, const char* type, const luaL_Reg* methods, lua_CFunction gc, lua_CFunction tostring)
{
    luaL_newmetatable(L, type);
    // The methods get a table of their own, so that indexing an object does not reach __gc or
    // __tostring.
    lua_newtable(L);
    luaL_register(L, nullptr, methods);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, gc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, tostring);
    lua_setfield(L, -2, "__tostring");
    lua_pop(L, 1);
}

} // namespace

// The metatables come first, since open and prepare look them up by name. The module table is
// returned without being stored in a global.
extern "C" int luaopen_lsqlite3(lua_State* L)
{
    makeMetatable(L, kDatabaseType, kDatabaseMethods, dbGc, dbToString);
    makeMetatable(L, kStatementType, kStatementMethods, stmtGc, stmtToString);
    static const luaL_Reg functions[] = {
        {"open", moduleOpen},
        {"open_memory", moduleOpenMemory},
        {"version", moduleVersion},
        {"complete", moduleComplete},
        {nullptr, nullptr},
    };
    lua_newtable(L);
    luaL_register(L, nullptr, functions);
    static const struct {
        const char* name;
        int value;
    } codes[] = {
        {"OK", SQLITE_OK},           {"ERROR", SQLITE_ERROR},     {"INTERNAL", SQLITE_INTERNAL}, {"PERM", SQLITE_PERM},
        {"ABORT", SQLITE_ABORT},     {"BUSY", SQLITE_BUSY},       {"LOCKED", SQLITE_LOCKED},     {"NOMEM", SQLITE_NOMEM},
        {"READONLY", SQLITE_READONLY}, {"INTERRUPT", SQLITE_INTERRUPT}, {"IOERR", SQLITE_IOERR}, {"CORRUPT", SQLITE_CORRUPT},
        {"NOTFOUND", SQLITE_NOTFOUND}, {"FULL", SQLITE_FULL},     {"CANTOPEN", SQLITE_CANTOPEN}, {"PROTOCOL", SQLITE_PROTOCOL},
        {"EMPTY", SQLITE_EMPTY},     {"SCHEMA", SQLITE_SCHEMA},   {"TOOBIG", SQLITE_TOOBIG},     {"CONSTRAINT", SQLITE_CONSTRAINT},
        {"MISMATCH", SQLITE_MISMATCH}, {"MISUSE", SQLITE_MISUSE}, {"NOLFS", SQLITE_NOLFS},       {"AUTH", SQLITE_AUTH},
        {"FORMAT", SQLITE_FORMAT},   {"RANGE", SQLITE_RANGE},     {"NOTADB", SQLITE_NOTADB},     {"ROW", SQLITE_ROW},
        {"DONE", SQLITE_DONE},
    };
    // Adds the result codes to the same table as the functions, so scripts compare with
    // sqlite3.ROW and the like.
    for (const auto& c : codes) {
        lua_pushinteger(L, c.value);
        lua_setfield(L, -2, c.name);
    }
    return 1;
}
