#pragma once
// Delivers touches to the nodes scripts made touchable: one all-at-once
// listener (fixed priority -1, never swallowing); each new gesture picks
// targets front-most first, runs a capture phase from the outermost
// touchable ancestor down and a target phase on the node, honouring
// swallowing; moves, added and removed fingers, ends and cancels follow
// the chosen targets.

#include "2d/Node.h"
#include "base/Vector.h"
#include "lua/LuaNodeManager.h"

#include <map>
#include <set>
#include <unordered_map>
#include <vector>

namespace cc {

class EventListenerTouchAllAtOnce;

class LuaTouchTargetNode : public Ref {
public:
    static LuaTouchTargetNode* create(LuaEventNode* node);
    ~LuaTouchTargetNode() override;
    LuaEventNode* getNode() const { return _node; }
    int getTouchMode() const { return _touchMode; }
    int getTouchId() const { return _touchId; }
    void setTouchId(int id) { _touchId = id; }
    Touch* findTouch(const std::vector<Touch*>& touches) const;

private:
    explicit LuaTouchTargetNode(LuaEventNode* node);
    LuaEventNode* _node;
    int _touchMode;
    int _touchId = 0;
};

class LuaTouchEventManager : public Node {
public:
    static LuaTouchEventManager* getInstance();
    // The instance without creating it.
    static LuaTouchEventManager* peekInstance();

    std::string getDescription() const;
    bool init() override;
    void cleanup() override;

    void addTouchableNode(LuaEventNode* node);
    void removeTouchableNode(LuaEventNode* node);
    const Vector<LuaEventNode*>& getTouchableNodes() const { return _touchableNodes; }

protected:
    LuaTouchEventManager();

    void startListening();
    void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);
    void orderTouchableNodes();
    void numberNodesInDrawOrder(Node* node, bool root);
    void deliverLaterPhase(int kind, const std::vector<Touch*>& touches, Event* event);
    void purgeDisabledNodes();
    // Destroys the manager once no callback of it is running.
    void destroyWhenIdle();

    std::set<int> _touchingIds;
    Vector<LuaEventNode*> _touchableNodes;
    Vector<LuaTouchTargetNode*> _touchTargets;
    bool _listening = false;
    EventListenerTouchAllAtOnce* _listener = nullptr;
    std::unordered_map<Node*, LuaEventNode*> _nodeMap;
    std::unordered_map<Node*, int> _nodeOrder;
    std::map<float, std::vector<Node*>> _globalZBuckets;
    int _orderCounter = 0;
    bool _dispatching = false;
    int _callbackDepth = 0;
    bool _destroyPending = false;
};

} // namespace cc
