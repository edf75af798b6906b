// The scene flow of an ordinary game, splash -> menu -> game -> pause ->
// game -> game over -> menu, played step by step in the real director on a
// GL context. Each step is asked for from a timer, from a tap, or from a
// node event handler of the scenes the step before it swapped (or of a
// layer inside them), with no transition and with one transition class of
// each family. A small model of the director computes, for every row, the
// trace it must give: which node gets which event in which frame, which
// scene runs and is drawn, and whose updates, timers, actions and touch
// listener run. A row whose outcome this project chose differently from the plain
// director rules names that choice in its label.
#include "renderer/RendererTestSupport.h"

#include "2d/actions/Action.h"
#include "2d/Layer.h"
#include "2d/Scene.h"
#include "2d/transitions/TransitionCrossFade.h"
#include "2d/transitions/TransitionGrid.h"
#include "2d/transitions/TransitionPageTurn.h"
#include "2d/transitions/TransitionProgress.h"
#include "2d/transitions/TransitionScene.h"
#include "base/AutoreleasePool.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "base/EventTouch.h"
#include "base/Touch.h"
#include "director/Director.h"
#include "support/DirectorClockSupport.h"
#include "support/NodeEventScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace cc;
using corvid::test::NodeEventScript;

// File-local names stay inside this namespace (the folder builds as one unit).
namespace scene_flow {
namespace {

// Frames of 1/64 s and transitions of 8 frames: both exact in binary, so
// every action ends in a known frame.
constexpr double kFrame = 1.0 / 64;
constexpr float kDuration = 0.125f;
constexpr int kTransitionFrames = 8;
// A transition entered in frame f first steps its actions in f + 1 (that
// step starts the clock at 0), calls finish in the step that reaches its
// duration, f + 1 + 8, and the hand-over it schedules runs at the next
// scheduler tick, where its in scene becomes the running scene.
constexpr int kHandOverAfter = kTransitionFrames + 2;

enum class Op { Replace, Push, Pop, PopToRoot };

struct FlowStep {
    const char* from;
    const char* to;
    Op op;
    const char* name;
};

const FlowStep kFlow[] = {
    {"splash", "menu", Op::Replace, "splash->menu (replace)"},
    {"menu", "game", Op::Push, "menu->game (push)"},
    {"game", "pause", Op::Push, "game->pause (push)"},
    {"pause", "game", Op::Pop, "pause->game (pop)"},
    {"game", "over", Op::Replace, "game->over (replace)"},
    {"over", "menu", Op::PopToRoot, "over->menu (popToRoot)"},
};
const char* const kScenes[] = {"splash", "menu", "game", "pause", "over"};

bool takesTransition(Op op)
{
    return op == Op::Replace || op == Op::Push;
}

struct Kind {
    const char* name;
    Scene* (*make)(float, Scene*);
};

// No transition, then one class of each family: moving and zooming (two),
// grid (two: tiles and page turn), progress, flip, fade (two).
const Kind kKinds[] = {
    {"none", nullptr},
    {"SlideInL", [](float d, Scene* s) -> Scene* { return TransitionSlideInL::create(d, s); }},
    {"RotoZoom", [](float d, Scene* s) -> Scene* { return TransitionRotoZoom::create(d, s); }},
    {"TurnOffTiles", [](float d, Scene* s) -> Scene* { return TransitionTurnOffTiles::create(d, s); }},
    {"PageTurn", [](float d, Scene* s) -> Scene* { return TransitionPageTurn::create(d, s, false); }},
    {"ProgressRadialCCW", [](float d, Scene* s) -> Scene* { return TransitionProgressRadialCCW::create(d, s); }},
    {"FlipX", [](float d, Scene* s) -> Scene* { return TransitionFlipX::create(d, s); }},
    {"Fade", [](float d, Scene* s) -> Scene* { return TransitionFade::create(d, s); }},
    {"CrossFade", [](float d, Scene* s) -> Scene* { return TransitionCrossFade::create(d, s); }},
};

enum class Source { Timer, Tap, Incoming, Outgoing };

// Incoming: the scene the step before brought in (the one that now asks);
// Outgoing: the scene that step took away.
struct Trigger {
    Source source;
    bool layer;
    const char* event;
};

const Trigger kTriggers[] = {
    {Source::Timer, true, ""},
    {Source::Tap, true, ""},
    {Source::Incoming, false, "enter"},
    {Source::Incoming, true, "enter"},
    {Source::Incoming, false, "enterTransitionFinish"},
    {Source::Incoming, true, "enterTransitionFinish"},
    {Source::Outgoing, false, "exitTransitionStart"},
    {Source::Outgoing, true, "exitTransitionStart"},
    {Source::Outgoing, false, "exit"},
    {Source::Outgoing, true, "exit"},
    {Source::Outgoing, false, "cleanup"},
    {Source::Outgoing, true, "cleanup"},
};

// This project's choices where the director rules alone give another
// outcome.
const char* const kInSwitch =
    "[departure: a request made by the outgoing scene's exitTransitionStart, exit or cleanup handler "
    "takes effect in that switch]";
const char* const kAtHandOver =
    "[departure: a request made during a transition's hand-over is carried out as a timer's in the next "
    "frame: the scene that asked exits, the next one enters once]";

struct Row {
    int step;
    const Trigger* trigger;
    const Kind* kind;
    std::string label;
    // The step before, which brings in the asking scene (-1: runWithScene).
    int prev() const { return step - 1; }
    bool isEvent() const { return trigger->source == Source::Incoming || trigger->source == Source::Outgoing; }
    const Kind* kindOf(int s) const { return s >= 0 && takesTransition(kFlow[s].op) ? kind : &kKinds[0]; }
    // The node whose handler asks, and its event.
    std::string asker() const
    {
        const char* scene = trigger->source == Source::Outgoing ? kFlow[prev()].from : kFlow[step].from;
        return std::string(scene) + (trigger->layer ? ".layer" : "");
    }
};

// Rows left out, by rule:
// - pop and popToRoot take no transition; a row whose transition would
//   touch neither switch repeats the row without one;
// - a request from the outgoing scene of the step before needs that step
//   (none before the first scene runs), and one from its cleanup needs a
//   step that cleans it up (a push keeps it on the stack);
// - with a transition, a request from the enter handler of the scene it
//   brings in cuts that transition short before its hand-over (not an
//   ordinary flow; the transition and sequence tests cover it), and one
//   from the outgoing scene's handlers comes at the transition's start or
//   inside its hand-over, where whether it takes effect in that switch or
//   in the next frame is still open; both triggers are played without
//   transitions only.
std::vector<Row> makeRows()
{
    std::vector<Row> rows;
    for (int s = 0; s < int(std::size(kFlow)); ++s)
        for (const Trigger& t : kTriggers)
            for (const Kind& k : kKinds) {
                Row row{s, &t, &k, ""};
                const bool event = row.isEvent();
                const bool prevTakes = event && s > 0 && takesTransition(kFlow[s - 1].op);
                const bool matters = takesTransition(kFlow[s].op) || prevTakes;
                if (k.make && !matters)
                    continue;
                if (t.source == Source::Outgoing) {
                    if (s == 0 || k.make)
                        continue;
                    if (std::string(t.event) == "cleanup" && kFlow[s - 1].op == Op::Push)
                        continue;
                }
                if (t.source == Source::Incoming && std::string(t.event) == "enter" && k.make && prevTakes)
                    continue;
                std::ostringstream label;
                label << kFlow[s].name << " asked from ";
                if (t.source == Source::Timer)
                    label << "a timer of " << kFlow[s].from << ".layer";
                else if (t.source == Source::Tap)
                    label << "a tap on " << kFlow[s].from << ".layer";
                else
                    label << "the " << t.event << " handler of " << row.asker();
                label << ", transition " << k.name;
                if (t.source == Source::Outgoing)
                    label << " " << kInSwitch;
                if (t.source == Source::Incoming && std::string(t.event) == "enterTransitionFinish" && k.make &&
                    prevTakes)
                    label << " " << kAtHandOver;
                row.label = label.str();
                rows.push_back(row);
            }
    return rows;
}

// The frame in which the row's scripted requests are made; the steps
// before it are made from the test one a frame from frame 3 on (the first
// scene enters in frame 2), plainly.
struct Script {
    int prefix;  // steps made plainly before
    int askAt;   // frame of the timer, the tap, or the request of the step before
    int frames;  // frames played
};

Script scriptOf(const Row& row)
{
    Script sc;
    sc.prefix = row.isEvent() ? std::max(0, row.step - 1) : row.step;
    sc.askAt = 3 + sc.prefix + 1;
    sc.frames = sc.askAt + 2 * (kHandOverAfter + 2) + 6;
    return sc;
}

std::string nameList(const std::set<std::string>& names)
{
    std::string out;
    for (const auto& n : names)
        out += (out.empty() ? "" : ",") + n;
    return out.empty() ? "-" : out;
}

// ---------------------------------------------------------------- model

// The director as the rules state it: a pending scene becomes the running
// one in the next frame's switch, after the update; a plain switch exits
// the running scene (and cleans it up when the stack no longer holds it)
// and enters the next; a transition's switch gives its out scene
// exitTransitionStart and its in scene enter, and its hand-over gives the
// out scene exit (and cleanup after a replace) and the in scene
// enterTransitionFinish. A node's events reach its layer before the scene,
// except cleanup, which reaches the scene first. After every frame only the
// running scene runs, or the two scenes of a running transition; a frame's
// update, timers and actions are those of the scenes that ran before its
// switch, and a tap before it reaches the running scene's layer unless a
// transition plays.
class Model {
public:
    Model(const Row& row, const Script& script) : _row(row), _script(script) {}

    std::vector<std::string> run()
    {
        _stack = {"splash"};
        _next = Pending{"splash", nullptr, false};
        if (_row.isEvent() && _row.step == 0)
            _hookArmed = true;
        for (_frame = 1; _frame <= _script.frames; ++_frame)
            frame();
        return _lines;
    }

private:
    struct Pending {
        std::string scene; // empty: nothing pending
        const Kind* kind;  // a transition to it
        bool handOver;     // the running transition's own hand-over
    };
    struct Running {
        std::string scene; // the scene, or the transition's in scene
        std::string out;   // the transition's out scene; empty: no transition
        bool cleansOut = false;
        int handOverAt = 0;
        bool isTransition() const { return !out.empty(); }
    };

    std::set<std::string> live(const Running& r) const
    {
        if (r.scene.empty())
            return {};
        if (r.isTransition())
            return {r.scene, r.out};
        return {r.scene};
    }

    void request(Op op, const std::string& target, const Kind* kind)
    {
        // Made outside a switch: the running scene leaves in the switch.
        switch (op) {
        case Op::Replace:
            _stack.back() = kind->make ? "T" : target;
            break;
        case Op::Push:
            _stack.push_back(kind->make ? "T" : target);
            break;
        case Op::Pop:
            _stack.pop_back();
            break;
        case Op::PopToRoot:
            _stack.resize(1);
            break;
        }
        _cleansOut = op != Op::Push;
        _next = Pending{target.empty() ? _stack.back() : target, kind->make ? kind : nullptr, false};
    }
    void request(int step, bool plain = false)
    {
        request(kFlow[step].op, kFlow[step].op == Op::Replace || kFlow[step].op == Op::Push ? kFlow[step].to : "",
                plain ? &kKinds[0] : _row.kindOf(step));
    }

    // A request the outgoing scene's handler makes inside a plain switch:
    // the stack changes at once, a scene it takes off the stack that is not
    // the outgoing one is cleaned up (it does not run), and the switch goes
    // on to the scene it leaves next.
    void requestInSwitch(int step, const std::string& outgoing)
    {
        const FlowStep& f = kFlow[step];
        std::vector<std::string> left;
        if (f.op == Op::Replace) {
            left.push_back(_stack.back());
            _stack.back() = f.to;
        } else if (f.op == Op::Push) {
            _stack.push_back(f.to);
        } else {
            const size_t level = f.op == Op::Pop ? _stack.size() - 1 : 1;
            while (_stack.size() > level) {
                left.push_back(_stack.back());
                _stack.pop_back();
            }
        }
        _next = Pending{_stack.back(), nullptr, false};
        for (const auto& s : left)
            if (s != outgoing && s != _stack.back())
                emit(s, "cleanup");
    }

    void emit(const std::string& scene, const char* event)
    {
        const bool cleanup = std::string(event) == "cleanup";
        const std::string first = cleanup ? scene : scene + ".layer";
        const std::string second = cleanup ? scene + ".layer" : scene;
        for (const auto& node : {first, second}) {
            _lines.push_back("f" + std::to_string(_frame) + " " + node + ":" + event);
            if (_hookArmed && node == _row.asker() && event == std::string(_row.trigger->event)) {
                _hookArmed = false;
                if (_row.trigger->source == Source::Incoming)
                    _deferred = true; // carried out after the switch, for the next frame
                else
                    requestInSwitch(_row.step, _outgoing);
            }
        }
    }

    void switchScenes()
    {
        Pending p = _next;
        _next = Pending{"", nullptr, false};
        if (p.handOver) {
            emit(_running.out, "exit");
            emit(_running.scene, "enterTransitionFinish");
            if (_running.cleansOut)
                emit(_running.out, "cleanup");
            _running = Running{_running.scene, "", false, 0};
            return;
        }
        if (p.kind) {
            const std::string out = _running.scene;
            emit(out, "exitTransitionStart");
            emit(p.scene, "enter");
            _running = Running{p.scene, out, _cleansOut, _frame + kHandOverAfter};
            return;
        }
        _outgoing = _running.scene;
        if (!_outgoing.empty()) {
            emit(_outgoing, "exitTransitionStart");
            emit(_outgoing, "exit");
            const bool held = std::find(_stack.begin(), _stack.end(), _outgoing) != _stack.end();
            if (!held)
                emit(_outgoing, "cleanup");
        }
        const std::string in = _next.scene.empty() ? p.scene : _next.scene;
        _next = Pending{"", nullptr, false};
        _running = Running{in, "", false, 0};
        emit(in, "enter");
        emit(in, "enterTransitionFinish");
        _outgoing.clear();
    }

    void frame()
    {
        const Running before = _running;
        // Requests the test makes between frames.
        if (_frame >= 3 && _frame < 3 + _script.prefix)
            request(_frame - 3, true);
        if (_frame == _script.askAt && _row.isEvent()) {
            _hookArmed = _row.step > 0;
            if (_row.step > 0)
                request(_row.prev());
        }
        // The tap, before the frame: heard by the running scene's layer
        // unless a transition plays (it turns the dispatcher off).
        std::set<std::string> heard;
        if (!before.scene.empty() && !before.isTransition())
            heard.insert(before.scene);
        if (_frame == _script.askAt && _row.trigger->source == Source::Tap)
            request(_row.step);
        std::set<std::string> ran, timed;
        if (_frame > 1) {
            ran = live(before);
            // A timer's first tick only starts its clock.
            for (const auto& scene : ran)
                if (!_timerStarted.insert(scene).second)
                    timed.insert(scene);
            if (_frame == _script.askAt && _row.trigger->source == Source::Timer)
                request(_row.step);
            if (before.isTransition() && before.handOverAt == _frame) {
                _stack.back() = before.scene;
                _next = Pending{before.scene, nullptr, true};
            }
            if (!_next.scene.empty())
                switchScenes();
            if (_deferred) {
                _deferred = false;
                request(_row.step);
            }
        }
        std::ostringstream line;
        line << "f" << _frame << " running="
             << (_running.isTransition() ? "T(" + _running.out + ">" + _running.scene + ")"
                                          : (_running.scene.empty() ? "-" : _running.scene))
             << " live=" << nameList(live(_running)) << " updates=" << nameList(ran) << " timers=" << nameList(timed)
             << " actions=" << nameList(ran)
             << " heard=" << nameList(heard)
             << " drawn=" << (_running.isTransition() ? "T" : nameList(live(_running)));
        _lines.push_back(line.str());
    }

    const Row& _row;
    const Script& _script;
    int _frame = 0;
    std::vector<std::string> _stack;
    Pending _next;
    Running _running;
    bool _cleansOut = false;
    bool _hookArmed = false;
    bool _deferred = false;
    std::string _outgoing;
    std::set<std::string> _timerStarted;
    std::vector<std::string> _lines;
};

// ---------------------------------------------------------------- engine

// What the engine did in the frame being played.
struct FrameLog {
    std::set<std::string> updated, timed, acted, drawn, heard;
};

// Steps every frame the action manager runs it, and never ends.
class Ticker : public Action {
public:
    Ticker(FrameLog* log, std::string owner) : _log(log), _owner(std::move(owner)) {}
    bool isDone() const override { return false; }
    void step(float) override { _log->acted.insert(_owner); }

private:
    FrameLog* _log;
    std::string _owner;
};

// A scene's layer: an update, an action, a timer and a touch listener of a
// game's layer, each noting in the frame log that it ran.
class ProbeLayer : public Layer {
public:
    static ProbeLayer* make(FrameLog* log, const std::string& owner)
    {
        auto* layer = new ProbeLayer();
        layer->init();
        layer->autorelease();
        layer->_log = log;
        layer->_owner = owner;
        layer->setName(owner + ".layer");
        layer->scheduleUpdate();
        layer->schedule(CC_SCHEDULE_SELECTOR(ProbeLayer::onTimer));
        auto* ticker = new Ticker(log, owner);
        layer->runAction(ticker);
        ticker->release();
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [layer](Touch*, Event*) {
            layer->_log->heard.insert(layer->_owner);
            if (layer->onTap) {
                auto fn = std::move(layer->onTap);
                layer->onTap = nullptr;
                fn();
            }
            return true;
        };
        layer->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, layer);
        return layer;
    }
    void update(float) override { _log->updated.insert(_owner); }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override
    {
        Layer::draw(renderer, transform, flags);
        _log->drawn.insert(_owner);
    }
    void onTimer(float)
    {
        _log->timed.insert(_owner);
        if (onTime) {
            auto fn = std::move(onTime);
            onTime = nullptr;
            fn();
        }
    }

    std::function<void()> onTap, onTime;

private:
    FrameLog* _log = nullptr;
    std::string _owner;
};

class SceneFlowTableTest : public ::testing::Test {
protected:
    static constexpr int kSize = 32;

    void SetUp() override
    {
        fx = std::make_unique<corvid::test::RenderFixture>();
        ASSERT_TRUE(fx->ctx.ok());
    }
    void TearDown() override { fx.reset(); }

    // Plays the row in the engine and returns its trace.
    std::vector<std::string> play(const Row& row, const Script& sc)
    {
        NodeEventScript* script = NodeEventScript::install();
        Director* director = corvid::test::directorOverContext(kSize, clock.micros);
        director->getEventDispatcher()->setEnabled(true); // no view here to enable it
        FrameLog log;
        std::map<std::string, Scene*> scenes;
        std::map<std::string, ProbeLayer*> layers;
        for (const char* name : kScenes) {
            Scene* s = Scene::create();
            s->setName(name);
            ProbeLayer* layer = ProbeLayer::make(&log, name);
            s->addChild(layer);
            s->retain();
            scenes[name] = s;
            layers[name] = layer;
        }
        auto ask = [&, director](int step, bool plain = false) {
            const FlowStep& f = kFlow[step];
            const Kind* kind = plain ? &kKinds[0] : row.kindOf(step);
            Scene* to = scenes[f.to];
            Scene* s = kind->make ? kind->make(kDuration, to) : to;
            switch (f.op) {
            case Op::Replace:
                director->replaceScene(s);
                break;
            case Op::Push:
                director->pushScene(s);
                break;
            case Op::Pop:
                director->popScene();
                break;
            case Op::PopToRoot:
                director->popToRootScene();
                break;
            }
        };
        auto hook = [&] {
            const std::string asker = row.asker();
            const std::string scene = asker.substr(0, asker.find('.'));
            Node* node = row.trigger->layer ? static_cast<Node*>(layers[scene]) : scenes[scene];
            script->on(node, row.trigger->event, [&ask, &row] { ask(row.step); });
        };

        std::vector<std::string> lines;
        size_t seen = 0;
        if (row.isEvent() && row.step == 0)
            hook();
        director->runWithScene(scenes["splash"]);
        for (int frame = 1; frame <= sc.frames; ++frame) {
            if (frame >= 3 && frame < 3 + sc.prefix)
                ask(frame - 3, true);
            if (frame == sc.askAt) {
                if (row.isEvent() && row.step > 0) {
                    hook();
                    ask(row.prev());
                } else if (row.trigger->source == Source::Tap) {
                    layers[kFlow[row.step].from]->onTap = [&ask, &row] { ask(row.step); };
                } else if (row.trigger->source == Source::Timer) {
                    layers[kFlow[row.step].from]->onTime = [&ask, &row] { ask(row.step); };
                }
            }
            log = FrameLog();
            tap(director);
            clock.advance(kFrame);
            director->mainLoop();

            for (; seen < script->events.size(); ++seen) {
                const std::string& e = script->events[seen];
                const std::string node = e.substr(0, e.find(':'));
                const std::string scene = node.substr(0, node.find('.'));
                if (scenes.count(scene) && (node == scene || node == scene + ".layer"))
                    lines.push_back("f" + std::to_string(frame) + " " + e);
            }
            lines.push_back(stateLine(frame, director, scenes, layers, log));
        }
        for (auto& entry : layers)
            entry.second->onTap = entry.second->onTime = nullptr;
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
        NodeEventScript::uninstall();
        for (auto& entry : scenes)
            entry.second->release();
        return lines;
    }

    void tap(Director* director)
    {
        Touch* touch = new Touch();
        touch->setTouchInfo(0, kSize / 2, kSize / 2);
        for (auto code : {EventTouch::EventCode::BEGAN, EventTouch::EventCode::ENDED}) {
            EventTouch event;
            event.setEventCode(code);
            event.setTouches({touch});
            director->getEventDispatcher()->dispatchEvent(&event);
        }
        touch->release();
    }

    static std::string stateLine(int frame, Director* director, const std::map<std::string, Scene*>& scenes,
                                 const std::map<std::string, ProbeLayer*>& layers, const FrameLog& log)
    {
        Scene* running = director->getRunningScene();
        auto nameOf = [](Scene* s) { return s ? (s->getName().empty() ? "?" : s->getName()) : "-"; };
        std::string runningName = nameOf(running);
        std::string drawn = nameList(log.drawn);
        if (auto* t = dynamic_cast<TransitionScene*>(running)) {
            runningName = "T(" + nameOf(t->getOutScene()) + ">" + nameOf(t->getInScene()) + ")";
            // While a transition plays, each family draws the two scenes
            // its own way; only they may be drawn.
            const bool onlyTheTwo = std::all_of(log.drawn.begin(), log.drawn.end(), [&](const std::string& n) {
                return n == nameOf(t->getOutScene()) || n == nameOf(t->getInScene());
            });
            drawn = onlyTheTwo ? "T" : drawn;
        }
        std::set<std::string> live;
        for (const auto& entry : scenes) {
            const bool scene = entry.second->isRunning();
            const bool layer = layers.at(entry.first)->isRunning();
            if (scene || layer)
                live.insert(entry.first + (scene == layer ? "" : layer ? "(layer only)" : "(scene only)"));
        }
        std::ostringstream line;
        line << "f" << frame << " running=" << runningName << " live=" << nameList(live)
             << " updates=" << nameList(log.updated) << " timers=" << nameList(log.timed)
             << " actions=" << nameList(log.acted)
             << " heard=" << nameList(log.heard) << " drawn=" << drawn;
        return line.str();
    }

    std::unique_ptr<corvid::test::RenderFixture> fx;
    corvid::test::ManualClock clock;
};

} // namespace

// Every row of the table against the model; a failure names the row and
// the first line where the engine's trace leaves the expected one.
TEST_F(SceneFlowTableTest, OrdinaryFlowsFollowTheDirectorRules)
{
    const std::vector<Row> rows = makeRows();
    std::vector<std::string> failures;
    for (const Row& row : rows) {
        const Script sc = scriptOf(row);
        const std::vector<std::string> expected = Model(row, sc).run();
        const std::vector<std::string> actual = play(row, sc);
        // CORVID_FLOW_ROW=<part of a row's label> prints that row's traces.
        const char* wanted = std::getenv("CORVID_FLOW_ROW");
        if (wanted && row.label.find(wanted) != std::string::npos) {
            std::cout << row.label << "\n";
            for (size_t i = 0; i < std::max(expected.size(), actual.size()); ++i) {
                const std::string e = i < expected.size() ? expected[i] : "";
                const std::string a = i < actual.size() ? actual[i] : "";
                std::cout << (e == a ? "  " : "! ") << e << (e == a ? "" : "\n     actual: " + a) << "\n";
            }
        }
        if (expected == actual)
            continue;
        // The first frame whose lines differ, both ways.
        auto frameOf = [](const std::string& line) { return std::stoi(line.substr(1)); };
        size_t i = 0;
        while (i < expected.size() && i < actual.size() && expected[i] == actual[i])
            ++i;
        const int frame = frameOf(i < expected.size() ? expected[i] : actual[i]);
        auto linesOf = [&](const std::vector<std::string>& trace) {
            std::string out;
            for (const auto& line : trace)
                if (frameOf(line) == frame)
                    out += "\n        " + line;
            return out;
        };
        std::ostringstream msg;
        msg << row.label << "\n    first difference in frame " << frame << ":\n    expected:" << linesOf(expected)
            << "\n    actual:" << linesOf(actual);
        failures.push_back(msg.str());
    }
    std::ostringstream all;
    for (const auto& f : failures)
        all << "\n" << f;
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << rows.size() << " rows differ:" << all.str();
}

} // namespace scene_flow
