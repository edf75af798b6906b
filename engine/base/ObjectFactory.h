#pragma once
// Creates engine objects from the class names found in data files. Each
// creatable class registers a record pairing its name with a way to create
// an instance. Registration is by explicit call at start-up (static
// libraries drop objects nothing references, so self-registering statics
// cannot be relied on).

#include <functional>
#include <string>
#include <unordered_map>

namespace cc {

class Ref;

class ObjectFactory {
public:
    typedef Ref* (*Instance)();
    typedef std::function<Ref*()> InstanceFunc;

    struct TInfo {
        TInfo();
        // Stores both and registers a copy of itself with the factory.
        TInfo(const std::string& type, Instance ins);
        // Stores both; the caller registers it with registerType (the form
        // scripts use for readers they define).
        TInfo(const std::string& type, const InstanceFunc& ins);
        TInfo(const TInfo& t);
        TInfo& operator=(const TInfo& t);
        ~TInfo();

        std::string _class;
        Instance _fun;
        InstanceFunc _func;
    };
    using TypeInfo = TInfo;
    typedef std::unordered_map<std::string, TInfo> FactMap;

    static ObjectFactory* getInstance();
    // Forgets every registration; a later getInstance starts empty. For tests
    // and process teardown.
    static void destroyInstance();

    virtual ~ObjectFactory();

    // The first registration of a name wins; later ones are ignored.
    void registerType(const TInfo& t);
    // A new object of the registered class (as the create function returns
    // it, normally autoreleased), or null for unknown names and records
    // without a way to create.
    Ref* createObject(const std::string& name);

protected:
    ObjectFactory();

private:
    FactMap _typeMap;
};

} // namespace cc
