#pragma once
// A named piece of behaviour attached to a node through its ComponentContainer.

#include "base/Ref.h"

#include <string>

namespace cc {

class Node;

class Component : public Ref {
public:
    static Component* create();

    Component();
    ~Component() override;

    virtual bool init();
    // The base versions report to script engines of kind kScriptTypeJavascript
    // only; subclasses override them.
    virtual void onEnter();
    virtual void onExit();
    virtual void update(float delta);
    // Reads nothing; answers true.
    virtual bool serialize(void* r);
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool b) { _enabled = b; }

    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    // The node the component is attached to (not retained), or null.
    Node* getOwner() const { return _owner; }
    void setOwner(Node* owner);
    // Changes with every setOwner, and is never the same for two calls in
    // the process: a script bridge that set the owner itself can tell
    // whether the owner was set again since (by a node's container).
    unsigned long long getOwnerSerial() const { return _ownerSerial; }

protected:
    void sendComponentEvent(int action);

    Node* _owner;
    std::string _name;
    bool _enabled;
    int _scriptType;
    unsigned long long _ownerSerial = 0;
};

} // namespace cc
