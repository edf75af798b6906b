#pragma once
// The `pack` Lua module: binary strings from values and back.
//
//   require 'pack'   adds string.pack and string.unpack (and returns the
//                    string table)
//   string.pack(format, v1, v2, ...)         -> packed string
//   string.unpack(s, format [, init])        -> next position, v1, v2, ...
//
// `init` is the 1-based position to start reading (default 1). The next
// position is one past the last byte read. Format letters, each may be
// followed by a repeat count (digits):
//   <  >  =    little, big, native byte order from here on
//   c b        signed, unsigned 8-bit integer
//   h H        signed, unsigned 16-bit integer
//   i I        signed, unsigned int (32-bit)
//   l L        signed, unsigned long (64-bit)
//   f d n      float, double, Lua number (double)
//   z          zero-terminated text (the count repeats it)
//   p P a      text preceded by its length as an unsigned 8-, 16-bit
//              integer or a size_t (64-bit) in the byte order in force;
//              pack refuses a text too long for its length field
//   A          text; unpack reads `count` bytes (the rest when no count),
//              pack writes the whole text (the count repeats it)
// Other characters (spaces included) are skipped. Numbers are converted
// to the field's type by truncation toward zero: values beyond its range
// or NaN wrap modulo 2^bits through a 64-bit integer (NaN gives 0), so no
// conversion is undefined. unpack stops at the first value that does not
// fit in the bytes left: the values read so far are returned after the
// position of the first unread byte.

struct lua_State;

extern "C" int luaopen_pack(lua_State* L);
