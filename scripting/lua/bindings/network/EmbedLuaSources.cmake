# Writes OUT, a C++ source defining kSocketLuaSources from the Lua files
# named in MODULES (module names; "socket.http" is DIR/socket/http.lua).
# Run with cmake -P at build time.
set(_body "")
set(_table "")
set(_count 0)
foreach(_module ${MODULES})
  string(REPLACE "." "/" _rel "${_module}")
  set(_file "${DIR}/${_rel}.lua")
  if(NOT EXISTS "${_file}")
    message(FATAL_ERROR "missing Lua source ${_file}")
  endif()
  file(READ "${_file}" _hex HEX)
  string(LENGTH "${_hex}" _hexlen)
  math(EXPR _size "${_hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n" _bytes "${_bytes}")
  string(APPEND _body "const unsigned char kSource${_count}[] = {\n${_bytes}0x00};\n")
  string(APPEND _table "    {\"${_module}\", \"@${_rel}.lua\", kSource${_count}, ${_size}},\n")
  math(EXPR _count "${_count} + 1")
endforeach()
set(_text "// Generated at build time from LuaSocket's installed Lua sources.
#include \"lua/bindings/network/LuaSocketModules.h\"

namespace cc {
namespace {
${_body}} // namespace

const EmbeddedLuaSource kSocketLuaSources[] = {
${_table}};
const size_t kSocketLuaSourceCount = ${_count};

} // namespace cc
")
file(WRITE "${OUT}.tmp" "${_text}")
file(RENAME "${OUT}.tmp" "${OUT}")
