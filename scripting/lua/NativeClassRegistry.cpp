/*
 * Keeps native methods in a map from class name to selector to callable, and builds the tagged
 * values that those methods take and return.
 */
#include "lua/NativeClassRegistry.h"

namespace cc {

NativeValue NativeValue::boolean(bool v)
{
    NativeValue r;
    r._type = Type::BOOLEAN;
    r._bool = v;
    return r;
}

NativeValue NativeValue::integer(int v)
{
    NativeValue r;
    r._type = Type::INTEGER;
    r._int = v;
    return r;
}

NativeValue NativeValue::number(double v)
{
    NativeValue r;
    r._type = Type::NUMBER;
    r._number = v;
    return r;
}

NativeValue NativeValue::string(const std::string& v)
{
    NativeValue r;
    r._type = Type::STRING;
    r._string = v;
    return r;
}

NativeValue NativeValue::map(const Map& v)
{
    NativeValue r;
    r._type = Type::MAP;
    // The argument is copied once here; copies of the resulting value then share that one map.
    r._map = std::make_shared<Map>(v);
    return r;
}

NativeClassRegistry* NativeClassRegistry::getInstance()
{
    static NativeClassRegistry s_registry;
    return &s_registry;
}

// Creates the class entry on first use; registering the same selector again replaces its method.
void NativeClassRegistry::registerMethod(const std::string& className, const std::string& selector, Method method)
{
    _classes[className][selector] = std::move(method);
}

void NativeClassRegistry::removeClass(const std::string& className) { _classes.erase(className); }

bool NativeClassRegistry::hasClass(const std::string& className) const { return _classes.count(className) != 0; }

// The pointer leads into the registry's own map, so it must not be used after removeClass drops
// the class. Looking up with find leaves unknown names out of the map.
const NativeClassRegistry::Method* NativeClassRegistry::findMethod(const std::string& className, const std::string& selector) const
{
    auto c = _classes.find(className);
    if (c == _classes.end())
        return nullptr;
    auto m = c->second.find(selector);
    return m == c->second.end() ? nullptr : &m->second;
}

} // namespace cc
