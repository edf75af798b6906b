#pragma once
// Touch settings for any node, made touchable from Lua without subclassing:
// each touchable node gets a LuaEventNode companion kept by the
// LuaNodeManager; the companion turns the touch manager's calls into calls
// of the Lua function stored under "EventDispatcher" in the cc.Node
// metatable.

#include "base/Ref.h"
#include "base/Vector.h"
#include "lua/LuaHeaders.h"

#include <vector>

namespace cc {

class Node;
class Touch;
class Event;

class LuaEventNode : public Ref {
public:
    enum TouchKind { BEGAN = 0, MOVED = 1, ENDED = 2, CANCELLED = 3, ADDED = 4, REMOVED = 5 };
    enum Phase { CAPTURING = 0, TARGETING = 1 };
    enum Mode { ALL_AT_ONCE = 0, ONE_BY_ONE = 1 };

    static LuaEventNode* create(Node* node);

    Node* getNode() const { return _node; }
    // The node, or the node it served before it was detached.
    Node* getServedNode() const { return _node ? _node : _detachedNode; }
    void forgetNode();

    virtual LuaEventNode* getParent();
    virtual bool isVisible() const;
    virtual bool isRunning() const;
    virtual void addToTouchManager();
    virtual void removeFromTouchManager();
    virtual bool isTouchCaptureEnabled() const { return _touchCaptureEnabled; }
    virtual void setTouchCaptureEnabled(bool value) { _touchCaptureEnabled = value; }
    virtual bool isTouchSwallowEnabled() const { return _touchSwallowEnabled; }
    virtual void setTouchSwallowEnabled(bool value) { _touchSwallowEnabled = value; }
    virtual bool captureTouchBegan(Touch* touch, LuaEventNode* target);
    virtual bool captureTouchMoved(Touch* touch, LuaEventNode* target);
    virtual void captureTouchEnded(Touch* touch, LuaEventNode* target);
    virtual void captureTouchCancelled(Touch* touch, LuaEventNode* target);
    virtual void captureTouchesBegan(const std::vector<Touch*>& touches, LuaEventNode* target);
    virtual void captureTouchesMoved(const std::vector<Touch*>& touches, LuaEventNode* target);
    virtual void captureTouchesEnded(const std::vector<Touch*>& touches, LuaEventNode* target);
    virtual void captureTouchesCancelled(const std::vector<Touch*>& touches, LuaEventNode* target);
    virtual void captureTouchesAdded(const std::vector<Touch*>& touches, LuaEventNode* target);
    virtual void captureTouchesRemoved(const std::vector<Touch*>& touches, LuaEventNode* target);
    virtual bool isTouchEnabled() const { return _node && _touchEnabled; }
    virtual void setTouchEnabled(bool enabled);
    virtual void setTouchMode(int mode);
    virtual int getTouchMode() const { return _touchMode; }
    virtual bool touchBegan(Touch* touch, Event* event);
    virtual void touchMoved(Touch* touch, Event* event);
    virtual void touchEnded(Touch* touch, Event* event);
    virtual void touchCancelled(Touch* touch, Event* event);
    virtual void touchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void touchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void touchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void touchesCancelled(const std::vector<Touch*>& touches, Event* event);
    virtual void touchesAdded(const std::vector<Touch*>& touches, Event* event);
    virtual void touchesRemoved(const std::vector<Touch*>& touches, Event* event);
    virtual bool dispatchTouchEvent(int kind, Touch* touch, int phase);
    virtual bool dispatchTouchesEvent(int kind, const std::vector<Touch*>& touches, int phase);

protected:
    explicit LuaEventNode(Node* node);

    Node* _node;
    Node* _detachedNode = nullptr;
    bool _touchCaptureEnabled = true;
    bool _touchSwallowEnabled = true;
    bool _touchEnabled = false;
    int _touchMode = ONE_BY_ONE;
};

class LuaNodeManager : public Ref {
public:
    static LuaNodeManager* getInstance();
    // The instance without creating it.
    static LuaNodeManager* peekInstance();
    LuaEventNode* getLuaNodeByNode(Node* node, bool create);
    // Destroys the manager when it becomes empty.
    void removeLuaNode(LuaEventNode* node);
    // A node is being destroyed: its event node stops serving it.
    static void nodeDestroyed(void* node);

private:
    LuaNodeManager();
    Vector<LuaEventNode*> _nodes;
};

// Adds cc.LuaLoadChunksFromZIP (the application's launch step).
int registerExtraNodeBindings(lua_State* L);

// The touch methods of cc.Node, as bodies of hand-written rows of its
// declaration (receiver checked by the binder; arguments read from 2).
namespace luanode {
int isTouchEnabled(lua_State* L, Node* node, int argc);
int setTouchEnabled(lua_State* L, Node* node, int argc);
int isTouchSwallowEnabled(lua_State* L, Node* node, int argc);
int setTouchSwallowEnabled(lua_State* L, Node* node, int argc);
int isTouchCaptureEnabled(lua_State* L, Node* node, int argc);
int setTouchCaptureEnabled(lua_State* L, Node* node, int argc);
int setTouchMode(lua_State* L, Node* node, int argc);
int getTouchMode(lua_State* L, Node* node, int argc);
int removeTouchEvent(lua_State* L, Node* node, int argc);
int getCascadeBoundingBox(lua_State* L, Node* node, int argc);
} // namespace luanode

} // namespace cc
