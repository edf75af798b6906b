/*
 * Maps class names to create functions and calls the matching one on request. A record built from
 * a plain function pointer adds itself to the map, while one built from a std::function waits for
 * registerType. The factory is made on demand, so the first such record brings it into being.
 */
#include "base/ObjectFactory.h"

namespace cc {

namespace {
ObjectFactory* s_objectFactory = nullptr;
} // namespace

ObjectFactory::TInfo::TInfo()
    : _fun(nullptr)
{
}

ObjectFactory::TInfo::TInfo(const std::string& type, Instance ins)
    : _class(type)
    , _fun(ins)
{
    // Both members are already set here, so the copy the factory takes is complete.
    ObjectFactory::getInstance()->registerType(*this);
}

ObjectFactory::TInfo::TInfo(const std::string& type, const InstanceFunc& ins)
    : _class(type)
    , _fun(nullptr)
    , _func(ins)
{
}

ObjectFactory::TInfo::TInfo(const TInfo& t) = default;

ObjectFactory::TInfo& ObjectFactory::TInfo::operator=(const TInfo& t) = default;

ObjectFactory::TInfo::~TInfo()
{
    _class.clear();
    _fun = nullptr;
    _func = nullptr;
}

ObjectFactory::ObjectFactory()
{
    _typeMap.max_load_factor(1.0f);
}

ObjectFactory::~ObjectFactory() = default;

ObjectFactory* ObjectFactory::getInstance()
{
    if (!s_objectFactory)
        s_objectFactory = new ObjectFactory();
    return s_objectFactory;
}

void ObjectFactory::destroyInstance()
{
    delete s_objectFactory;
    s_objectFactory = nullptr;
}

void ObjectFactory::registerType(const TInfo& t)
{
    _typeMap.emplace(t._class, t);
}

Ref* ObjectFactory::createObject(const std::string& name)
{
    auto it = _typeMap.find(name);
    if (it == _typeMap.end())
        return nullptr;
    const TInfo& info = it->second;
    // The plain pointer is tried first; _func counts only when it is null.
    if (info._fun)
        return info._fun();
    if (info._func)
        return info._func();
    return nullptr;
}

} // namespace cc
