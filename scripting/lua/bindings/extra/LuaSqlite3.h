#pragma once
// The `lsqlite3` Lua module: SQLite 3 databases for scripts.
//
//   local sqlite3 = require "lsqlite3"
//
// Module functions
//   sqlite3.open(filename)      a database object, or nil, message, code. The
//                               name is a plain file name: "file:..." names
//                               are not read as URIs, and extensions can never
//                               be loaded.
//   sqlite3.open_memory()       a new in-memory database (or nil, message, code)
//   sqlite3.version()           the SQLite library's version text
//   sqlite3.complete(sql)       whether the text ends a complete statement
//   sqlite3.OK, ERROR, ... ROW, DONE
//                               the result codes (OK 0, ERROR 1, BUSY 5,
//                               CONSTRAINT 19, MISUSE 21, NOTADB 26, ROW 100,
//                               DONE 101, and the rest of SQLite's primary codes)
//
// Database methods (db:name(...))
//   close()                     finalizes the database's statements, closes it;
//                               the result code. Closing twice is harmless.
//   isopen()
//   exec(sql [, fn [, udata]])  runs every statement of the text; fn, when
//                               given, is called per row as fn(udata, n, values,
//                               names) and stops the run by returning non-zero
//                               (a result code ABORT). The result code; an
//                               error raised by fn is raised again afterwards.
//   prepare(sql)                a statement object, or nil, message, code
//   rows(sql) nrows(sql) urows(sql)
//                               iterators over the rows as arrays, as tables
//                               keyed by column name, or as separate values;
//                               a statement that fails to prepare is an error
//   errcode() errmsg()          the last error (error_code, error_message too)
//   last_insert_rowid() changes() total_changes()
//   busy_timeout(ms)
//
// Statement methods (stmt:name(...))
//   bind(i, value)              parameter i (from 1): nil is NULL, a boolean
//                               1 or 0, a whole number within 64 bits an
//                               integer, any other number a real, a string text
//                               (its bytes as they are, zero bytes included)
//   bind_blob(i, bytes)         the string as a blob
//   bind_values(v1, v2, ...)    parameters 1, 2, ... in order
//   bind_names(t)               each named parameter (:name, @name, $name)
//                               from t.name, each nameless one i from t[i]
//   bind_parameter_count() bind_parameter_name(i)
//   step()                      ROW, DONE or an error code
//   reset() finalize()          the result code
//   isopen() columns()
//   get_value(i)                column i (from 0) of the current row: a
//                               number for integers and reals (integers exact
//                               to 2^53), a string for text and blobs, nil for NULL
//   get_values() get_named_values() get_uvalues() get_names() get_name(i)
//   get_type(i)                 "integer", "float", "text", "blob" or "null"
//   rows() nrows() urows()      iterators as above, from the statement's
//                               current position; the statement is reset at the end
//
// A database or statement used after it was closed or finalized raises a Lua
// error; so does a parameter or column index out of range. Objects are
// collected by Lua: a database outlives none of its statements' handles.

struct lua_State;

extern "C" int luaopen_lsqlite3(lua_State* L);
