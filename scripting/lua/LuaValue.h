#pragma once
// A tagged native value (number, boolean, string, dictionary, list or
// engine object with its Lua type name) that the Lua stack pushes in one
// call, and the retain ids of Lua functions handed to platform code.

#include "base/Ref.h"

#include <map>
#include <string>
#include <vector>

struct lua_State;

namespace cc {

class LuaValue;
using LuaValueDict = std::map<std::string, LuaValue>;
using LuaValueArray = std::vector<LuaValue>;

enum LuaValueType {
    LuaValueTypeInt = 0,
    LuaValueTypeFloat,
    LuaValueTypeBoolean,
    LuaValueTypeString,
    LuaValueTypeDict,
    LuaValueTypeArray,
    LuaValueTypeObject,
};

class LuaValue {
public:
    static LuaValue intValue(int v);
    static LuaValue floatValue(float v);
    static LuaValue booleanValue(bool v);
    static LuaValue stringValue(const char* v);
    static LuaValue stringValue(const std::string& v);
    static LuaValue dictValue(const LuaValueDict& v);
    static LuaValue arrayValue(const LuaValueArray& v);
    static LuaValue ccobjectValue(Ref* object, const char* objectTypename);
    static LuaValue ccobjectValue(Ref* object, const std::string& objectTypename);

    LuaValue() = default;
    LuaValue(const LuaValue& rhs);
    LuaValue& operator=(const LuaValue& rhs);
    ~LuaValue();

    LuaValueType getType() const { return _type; }
    const std::string& getObjectTypename() const { return _objectTypename; }
    int intValue() const { return _int; }
    float floatValue() const { return _float; }
    bool booleanValue() const { return _bool; }
    const std::string& stringValue() const { return _string; }
    const LuaValueDict& dictValue() const { return *_dict; }
    const LuaValueArray& arrayValue() const { return *_array; }
    Ref* ccobjectValue() const { return _object; }

private:
    void copy(const LuaValue& rhs);
    void reset();

    int _int = 0;
    float _float = 0.0f;
    bool _bool = false;
    std::string _string;
    LuaValueDict* _dict = nullptr;
    LuaValueArray* _array = nullptr;
    Ref* _object = nullptr;
    LuaValueType _type = LuaValueTypeInt;
    std::string _objectTypename;
};

class LuaBridge {
public:
    // A stable id for the Lua function at `index` (relative to the top), its
    // retain count raised by one (stored through `retainCount` when given).
    static int retainLuaFunction(lua_State* L, int index, int* retainCount);
};

} // namespace cc
