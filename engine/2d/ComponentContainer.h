#pragma once
// The components of one node, by name. Owned by the node; not reference
// counted.

#include <string>

namespace cc {

class Component;
class Node;
template <class K, class V>
class Map;

class ComponentContainer {
public:
    explicit ComponentContainer(Node* owner);
    // Releases every component still held; their owners are left as they were.
    virtual ~ComponentContainer();

    ComponentContainer(const ComponentContainer&) = delete;
    ComponentContainer& operator=(const ComponentContainer&) = delete;

    // The component stored under the name, or null.
    virtual Component* get(const std::string& name) const;
    // Refuses (false) a name that is already taken. Otherwise the component
    // gets this container's node as owner, is retained and receives onEnter.
    virtual bool add(Component* com);
    // False when the name is not present. Otherwise onExit, owner cleared,
    // released.
    virtual bool remove(const std::string& name);
    // As remove(name) for that very component; answers true whenever the
    // container holds a map, found or not.
    virtual bool remove(Component* com);
    // Removes every component and stops the owner's per-frame update.
    virtual void removeAll();
    // Calls update on every component. Components may add or remove
    // components of this container from their update.
    virtual void visit(float delta);

    // Forward the owner's entering and leaving the running scene.
    void onEnter();
    void onExit();

    bool isEmpty() const;
    Node* getOwner() const { return _owner; }

private:
    void detach(Component* com);
    template <class Fn>
    void forEachComponent(Fn&& fn);

    // Created on the first add, deleted by removeAll.
    Map<std::string, Component*>* _components;
    Node* _owner;
};

} // namespace cc
