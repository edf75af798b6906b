#pragma once
// One named UI animation: the action nodes of the widgets it moves, played
// together, watched every frame until all are done, then looped or ended
// with an optional callback.

#include "2d/actions/ActionInstant.h"
#include "base/RapidJson.h"
#include "base/Ref.h"
#include "base/Vector.h"

#include <string>

namespace cc {
class Scheduler;
}

namespace ccs {

class ActionNode;
class CompactLoader;
struct stExpCompactNode;

class ActionObject : public cc::Ref {
public:
    ActionObject();
    // Stops a playing animation and takes its per-frame check off the
    // scheduler before the nodes go.
    ~ActionObject() override;
    static ActionObject* create();

    void setName(const char* name);
    const char* getName() const { return _name.c_str(); }
    void setLoop(bool loop) { _loop = loop; }
    bool getLoop() const { return _loop; }
    // Stores the unit time and hands it to every action node.
    void setUnitTime(float time);
    float getUnitTime() const { return _unitTime; }
    void setCurrentTime(float time) { _currentTime = time; }
    float getCurrentTime() const { return _currentTime; }
    float getTotalTime() const { return _totalTime; }
    bool isPlaying() const { return _playing; }

    void addActionNode(ActionNode* node);
    void removeActionNode(ActionNode* node);
    const cc::Vector<ActionNode*>& getActionNodes() const { return _actionNodeList; }

    void play();
    // play, then keeps `func` as the end callback.
    void play(cc::CallFunc* func);
    // Clears the playing flag only: the widgets go on moving.
    void pause();
    void stop();
    void updateToFrameByTime(float time);
    // The per-frame check: when every node is done, the end callback runs,
    // then the animation restarts (looping) or ends.
    void simulationActionUpdate(float dt);

    void initWithDictionary(const rapidjson::Value& dic, cc::Ref* root);
    void initWithBinary(CompactLoader* loader, stExpCompactNode* node, cc::Ref* root);

private:
    void updateTotalTime();

    cc::Vector<ActionNode*> _actionNodeList;
    std::string _name;
    bool _loop = false;
    bool _pause = false;
    bool _playing = false;
    float _unitTime = 0.1f;
    float _currentTime = 0.0f;
    cc::Scheduler* _scheduler = nullptr;
    cc::CallFunc* _callback = nullptr;
    float _totalTime = 0.0f;
};

} // namespace ccs
