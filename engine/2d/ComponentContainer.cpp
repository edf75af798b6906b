#include "2d/ComponentContainer.h"

#include "2d/Node.h"
#include "2d/Component.h"
#include "base/Map.h"

#include <utility>
#include <vector>

namespace cc {

ComponentContainer::ComponentContainer(Node* owner)
    : _components(nullptr)
    , _owner(owner)
{
}

ComponentContainer::~ComponentContainer()
{
    delete _components;
}

Component* ComponentContainer::get(const std::string& name) const
{
    return _components ? _components->at(name) : nullptr;
}

bool ComponentContainer::add(Component* com)
{
    if (!com)
        return false;
    if (!_components) {
        _components = new Map<std::string, Component*>();
        _components->reserve(1);
    }
    if (_components->at(com->getName()))
        return false;
    com->setOwner(_owner);
    _components->insert(com->getName(), com);
    com->onEnter();
    return true;
}

void ComponentContainer::detach(Component* com)
{
    com->onExit();
    com->setOwner(nullptr);
}

bool ComponentContainer::remove(const std::string& name)
{
    if (!_components)
        return false;
    auto it = _components->find(name);
    if (it == _components->end())
        return false;
    Component* com = it->second;
    // onExit may change the map; keep the component alive and erase by key.
    com->retain();
    detach(com);
    if (_components && _components->at(name) == com)
        _components->erase(name);
    com->release();
    return true;
}

bool ComponentContainer::remove(Component* com)
{
    if (!_components)
        return false;
    for (auto it = _components->begin(); it != _components->end(); ++it) {
        if (it->second == com) {
            std::string key = it->first;
            com->retain();
            detach(com);
            if (_components && _components->at(key) == com)
                _components->erase(key);
            com->release();
            break;
        }
    }
    return true;
}

void ComponentContainer::removeAll()
{
    if (!_components)
        return;
    // Take the map first, so that components reacting to onExit see an
    // empty container and nothing they do can invalidate this walk.
    Map<std::string, Component*>* components = _components;
    _components = nullptr;
    for (auto& entry : *components)
        detach(entry.second);
    delete components; // releases every component
    if (_owner)
        _owner->unscheduleUpdate();
}

template <class Fn>
void ComponentContainer::forEachComponent(Fn&& fn)
{
    if (!_components)
        return;
    // Walk a snapshot, so that components may add or remove components of
    // this container from the callback. A component removed during the pass
    // is skipped from then on; one added during it waits for the next pass.
    std::vector<std::pair<std::string, Component*>> snapshot;
    snapshot.reserve(size_t(_components->size()));
    for (auto& entry : *_components) {
        entry.second->retain();
        snapshot.emplace_back(entry.first, entry.second);
    }
    for (auto& entry : snapshot) {
        if (_components && _components->at(entry.first) == entry.second)
            fn(entry.second);
    }
    for (auto& entry : snapshot)
        entry.second->release();
}

void ComponentContainer::visit(float delta)
{
    if (!_components)
        return;
    // The owner (and with it this container) stays alive for the whole pass
    // even when a component removes it from the tree.
    Node* owner = _owner;
    if (owner)
        owner->retain();
    forEachComponent([delta](Component* com) { com->update(delta); });
    if (owner)
        owner->release();
}

void ComponentContainer::onEnter()
{
    forEachComponent([](Component* com) { com->onEnter(); });
}

void ComponentContainer::onExit()
{
    forEachComponent([](Component* com) { com->onExit(); });
}

bool ComponentContainer::isEmpty() const
{
    return !_components || _components->empty();
}

} // namespace cc
