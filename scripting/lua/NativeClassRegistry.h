#pragma once
// The object runtime behind the platform class bridge: native classes and
// their static methods, registered by name, called with an optional map of
// named arguments and returning one value.

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace cc {

class NativeValue {
public:
    enum class Type { NONE, BOOLEAN, INTEGER, NUMBER, STRING, MAP };
    using Map = std::map<std::string, NativeValue>;

    NativeValue() = default;
    static NativeValue boolean(bool v);
    static NativeValue integer(int v);
    static NativeValue number(double v);
    static NativeValue string(const std::string& v);
    static NativeValue map(const Map& v);

    Type getType() const { return _type; }
    bool asBool() const { return _bool; }
    int asInt() const { return _int; }
    double asNumber() const { return _number; }
    const std::string& asString() const { return _string; }
    const Map& asMap() const { return *_map; }

private:
    Type _type = Type::NONE;
    bool _bool = false;
    int _int = 0;
    double _number = 0;
    std::string _string;
    std::shared_ptr<Map> _map;
};

using NativeArgs = NativeValue::Map;

class NativeClassRegistry {
public:
    // Called with the argument map (null for a call without arguments).
    // Throwing std::exception reports a failure of the call.
    using Method = std::function<NativeValue(const NativeArgs* args)>;

    static NativeClassRegistry* getInstance();

    // The selector is the method name, followed by ":" when the method takes
    // the argument map.
    void registerMethod(const std::string& className, const std::string& selector, Method method);
    void removeClass(const std::string& className);
    bool hasClass(const std::string& className) const;
    // Null when the class has no such method.
    const Method* findMethod(const std::string& className, const std::string& selector) const;

private:
    std::map<std::string, std::map<std::string, Method>> _classes;
};

} // namespace cc
