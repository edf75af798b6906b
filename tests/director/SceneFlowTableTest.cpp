// The scene flow of an ordinary game, splash -> menu -> game -> pause ->
// game -> game over -> menu, played step by step in the real director on a
// GL context. Each step is asked for from a timer, from a tap, or from a
// node event handler of the scenes the step before it swapped (or of a
// layer inside them), with no transition and with one transition class of
// each family. Beside it, the flows that table leaves out: a pop with a
// transition as a Lua game writes it, popToRootScene over covered scenes,
// a tap and a timer asking in one frame, requests made while a transition
// plays (once, and on every frame by a game that forgets its flag),
// requests made at a hand-over and overtaken by the outgoing scene's
// cleanup handler, and a scene made ahead and kept, shown again or given up
// while pending. A small model of the director computes, for every row,
// the trace it must give: which node gets which event in which frame, which
// scene runs and is drawn, and whose updates, timers, actions and touch
// listener run. A row whose outcome this project chose differently from the
// plain director rules names that choice in its label.
#include "renderer/RendererTestSupport.h"

#include "2d/actions/Action.h"
#include "2d/actions/ActionManager.h"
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
#include "base/Scheduler.h"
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

// A step's request; `to` names the scene of a replace or a push.
struct Step {
    Op op;
    const char* to;
};

struct FlowStep {
    const char* from;
    std::vector<Step> requests; // made together, in this order
    const char* name;
};
using Flow = std::vector<FlowStep>;

const Flow kFlow = {
    {"splash", {{Op::Replace, "menu"}}, "splash->menu (replace)"},
    {"menu", {{Op::Push, "game"}}, "menu->game (push)"},
    {"game", {{Op::Push, "pause"}}, "game->pause (push)"},
    {"pause", {{Op::Pop, nullptr}}, "pause->game (pop)"},
    {"game", {{Op::Replace, "over"}}, "game->over (replace)"},
    {"over", {{Op::PopToRoot, nullptr}}, "over->menu (popToRoot)"},
};
// The same game, its pause left as a Lua game leaves with a transition:
// popScene(), then replaceScene(Transition:create(d, game)).
const Flow kLuaPopFlow = {
    kFlow[0], kFlow[1], kFlow[2],
    {"pause", {{Op::Pop, nullptr}, {Op::Replace, "game"}}, "pause->game (popScene, then replaceScene)"},
};
// The score table opened from the pause, then back to the menu over the
// game and the pause it covers.
const Flow kDeepFlow = {
    kFlow[0], kFlow[1], kFlow[2],
    {"pause", {{Op::Push, "scores"}}, "pause->scores (push)"},
    {"scores", {{Op::PopToRoot, nullptr}}, "scores->menu (popToRoot over game and pause)"},
};
// In timer order: the layers are made, and start their timers, in this order.
const char* const kScenes[] = {"splash", "menu", "game", "pause", "over", "scores", "credits"};

bool takesTransition(Op op)
{
    return op == Op::Replace || op == Op::Push;
}

bool takesTransition(const FlowStep& step)
{
    return std::any_of(step.requests.begin(), step.requests.end(), [](const Step& s) { return takesTransition(s.op); });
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
const Kind* const kNone = &kKinds[0];

// ---------------------------------------------------------------- plans

// A request as played: a replace or a push goes to `to` through a
// transition of `kind` (none: plainly), or to the transition the test made
// ahead.
struct Request {
    Op op;
    std::string to;
    const Kind* kind = kNone;
    bool ahead = false;
};

// Who makes a set of requests: the test between frames, a tap, a layer's
// update or timer, or a node event handler.
enum class By { Test, Tap, Update, Timer, Handler };

struct Ask {
    By by;
    int frame;         // made (the test) or armed before this frame
    std::string node;  // the layer that is tapped or whose update or timer asks; the handler's node
    std::string event; // the handler's event
    bool everyFrame;   // an update or timer that asks on each of its ticks
    std::vector<Request> requests;
};

// What a row plays: the asks, and what it makes ahead.
struct Plan {
    std::string label;
    int frames = 0;
    std::vector<Ask> asks;
    // A transition the test makes before the asks of frame aheadAt.
    int aheadAt = 0;
    std::string aheadTo;
    const Kind* aheadKind = kNone;
    // Before the asks of frame keptAt, the kept scene (made ahead, already
    // cleaned up) gets off the stage a fresh child that starts a global
    // timer its cleanup handler stops, and its layer a new action.
    std::string kept;
    int keptAt = 0;
};

std::vector<Request> requestsOf(const FlowStep& step, const Kind* kind)
{
    std::vector<Request> out;
    for (const Step& s : step.requests)
        out.push_back(Request{s.op, s.to ? s.to : "", takesTransition(s.op) ? kind : kNone, false});
    return out;
}

Ask testAsk(int frame, std::vector<Request> requests)
{
    return Ask{By::Test, frame, "", "", false, std::move(requests)};
}

// The first steps of a flow, one a frame from frame 3 on (the first scene
// enters in frame 2), made plainly by the test.
void addPrefix(Plan& plan, const Flow& flow, int steps)
{
    for (int i = 0; i < steps; ++i)
        plan.asks.push_back(testAsk(3 + i, requestsOf(flow[size_t(i)], kNone)));
}

// ---------------------------------------------------------------- labels

// What a row shows of the director's own order.
const char* const kInSwitch =
    "[the director's order: a request made by the outgoing scene's exitTransitionStart, exit or cleanup "
    "handler takes effect in that switch]";
// This project's choices where the director rules alone give another
// outcome.
const char* const kByStack =
    "[departure: at a switch the outgoing scene is cleaned up when the stack no longer holds it, and only "
    "then, whatever the last request]";
const char* const kPopCleans = "[departure: a scene popped before it ran is cleaned up at once]";
const char* const kOnceOff =
    "[departure: the outgoing scene that a request made in its own handler takes off the stack exits and is "
    "cleaned up once, by the switch]";
const char* const kAtHandOver =
    "[departure: a request made during a transition's hand-over is carried out as a timer's in the next "
    "frame: the scene that asked exits, the next one enters once]";
const char* const kLastWins =
    "[departure: requests the in scene made at the hand-over are dropped when the out scene's cleanup handler "
    "then replaces, pops or covers it: the request made last wins]";
const char* const kFromInScene =
    "[departure: a transition asked for while another plays starts from that one's in scene, and the one "
    "playing ends at once when it comes in; one toward that same scene is a request for the scene]";
const char* const kShownKept =
    "[departure: a pending scene given up for a transition that is to show it is not cleaned up]";
const char* const kGivenUpTransition =
    "[departure: a transition given up before it ran cleans up the scenes it was to show that the director "
    "no longer holds]";
const char* const kPushPop =
    "[departure: a scene pushed and popped in one frame is cleaned up, and the running scene goes on without "
    "a switch]";
const char* const kOtherOut =
    "[departure: the running scene that a transition made over an earlier scene replaces is exited and "
    "cleaned up by the director]";

// ---------------------------------------------------------------- the flow table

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

struct Row {
    const Flow* flow;
    int step;
    const Trigger* trigger;
    const Kind* kind;
    std::string label;
    const FlowStep& at(int s) const { return (*flow)[size_t(s)]; }
    // The step before, which brings in the asking scene (-1: runWithScene).
    int prev() const { return step - 1; }
    bool isEvent() const { return trigger->source == Source::Incoming || trigger->source == Source::Outgoing; }
    const Kind* kindOf(int s) const { return s >= 0 && takesTransition(at(s)) ? kind : kNone; }
    // The node whose handler asks, and its event.
    std::string asker() const
    {
        const char* scene = trigger->source == Source::Outgoing ? at(prev()).from : at(step).from;
        return std::string(scene) + (trigger->layer ? ".layer" : "");
    }
};

// What the outgoing scene's handler asking for the step inside the switch
// gives, beside taking effect in that switch.
std::string inSwitchNotes(const Row& row)
{
    const Op before = row.at(row.prev()).requests.back().op;
    const Op now = row.at(row.step).requests.back().op;
    std::string notes = kInSwitch;
    if (now == Op::PopToRoot && before == Op::Push) {
        // It takes the outgoing scene off the stack while it leaves.
        notes += std::string(" ") + kOnceOff;
    } else if (std::string(row.trigger->event) != "cleanup" && (before == Op::Push) != (now == Op::Push)) {
        // Before its cleanup, the request flips the director's cleanup
        // flag: a scene the stack still holds would be cleaned up, or one
        // it left would not.
        notes += std::string(" ") + kByStack;
    }
    if (now == Op::Pop)
        notes += std::string(" ") + kPopCleans;
    return notes;
}

// Rows left out, by rule:
// - pop and popToRoot take no transition; a row whose transition would
//   touch neither switch repeats the row without one (and a step that is a
//   pop with a transition has no row without one: it repeats the pop);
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
void addFlowRows(std::vector<Row>& rows, const Flow& flow, int firstStep)
{
    for (int s = firstStep; s < int(flow.size()); ++s)
        for (const Trigger& t : kTriggers)
            for (const Kind& k : kKinds) {
                Row row{&flow, s, &t, &k, ""};
                const bool event = row.isEvent();
                const bool prevTakes = event && s > 0 && takesTransition(flow[size_t(s - 1)]);
                const bool takes = takesTransition(flow[size_t(s)]);
                const bool matters = takes || prevTakes;
                if (k.make && !matters)
                    continue;
                if (!k.make && flow[size_t(s)].requests.size() > 1)
                    continue;
                if (t.source == Source::Outgoing) {
                    if (s == 0 || k.make)
                        continue;
                    if (std::string(t.event) == "cleanup" && flow[size_t(s - 1)].requests.back().op == Op::Push)
                        continue;
                }
                if (t.source == Source::Incoming && std::string(t.event) == "enter" && k.make && prevTakes)
                    continue;
                std::ostringstream label;
                label << flow[size_t(s)].name << " asked from ";
                if (t.source == Source::Timer)
                    label << "a timer of " << flow[size_t(s)].from << ".layer";
                else if (t.source == Source::Tap)
                    label << "a tap on " << flow[size_t(s)].from << ".layer";
                else
                    label << "the " << t.event << " handler of " << row.asker();
                label << ", transition " << k.name;
                if (t.source == Source::Outgoing)
                    label << " " << inSwitchNotes(row);
                if (t.source == Source::Incoming && std::string(t.event) == "enterTransitionFinish" && k.make &&
                    prevTakes)
                    label << " " << kAtHandOver;
                if (k.make && flow[size_t(s)].requests.size() > 1)
                    label << " " << kShownKept;
                row.label = label.str();
                rows.push_back(row);
            }
}

// The frame in which the row's scripted requests are made; the steps
// before it are made from the test one a frame from frame 3 on, plainly.
Plan planOf(const Row& row)
{
    Plan plan;
    plan.label = row.label;
    const int prefix = row.isEvent() ? std::max(0, row.step - 1) : row.step;
    const int askAt = 3 + prefix + 1;
    plan.frames = askAt + 2 * (kHandOverAfter + 2) + 6;
    addPrefix(plan, *row.flow, prefix);
    const std::vector<Request> requests = requestsOf(row.at(row.step), row.kindOf(row.step));
    const std::string layer = std::string(row.at(row.step).from) + ".layer";
    if (row.isEvent()) {
        // The handler is armed before the step before it is asked for
        // (before runWithScene for the first step).
        const int armAt = row.step == 0 ? 0 : askAt;
        if (row.step > 0)
            plan.asks.push_back(testAsk(askAt, requestsOf(row.at(row.prev()), row.kindOf(row.prev()))));
        plan.asks.push_back(Ask{By::Handler, armAt, row.asker(), row.trigger->event, false, requests});
    } else {
        const By by = row.trigger->source == Source::Tap ? By::Tap : By::Timer;
        plan.asks.push_back(Ask{by, askAt, layer, "", false, requests});
    }
    return plan;
}

// ---------------------------------------------------------------- the other flows

Request req(Op op, const char* to = "", const Kind* kind = kNone)
{
    return Request{op, to, takesTransition(op) ? kind : kNone, false};
}

std::string withKind(std::string label, const Kind& k, std::initializer_list<const char*> notes = {})
{
    label += std::string(", transition ") + k.name;
    for (const char* n : notes)
        if (*n)
            label += std::string(" ") + n;
    return label;
}

// The game running (splash -> menu -> game pushed), asked from frame 6.
constexpr int kGameAskAt = 6;
void gameRuns(Plan& plan)
{
    addPrefix(plan, kFlow, 2);
}

// A tap and a timer of the game asking in one frame: the tap's request is
// made before the frame, the timer's in its update; the last one wins.
void addTapAndTimerRows(std::vector<Plan>& plans)
{
    struct Pair {
        const char* name;
        Request tap, timer;
        bool byStackPlain, byStackTransition, givenUp;
    };
    for (const Kind& k : kKinds) {
        const Pair pairs[] = {
            {"a tap asks game->pause (push), a timer game->over (replace)", req(Op::Push, "pause", &k),
             req(Op::Replace, "over", &k), true, true, true},
            {"a tap and a timer both ask game->over (replace)", req(Op::Replace, "over", &k),
             req(Op::Replace, "over", &k), false, false, false},
            {"a tap asks game->over (replace), a timer game->pause (push)", req(Op::Replace, "over", &k),
             req(Op::Push, "pause", &k), true, false, false},
        };
        for (const Pair& p : pairs) {
            Plan plan;
            gameRuns(plan);
            plan.asks.push_back(Ask{By::Tap, kGameAskAt, "game.layer", "", false, {p.tap}});
            plan.asks.push_back(Ask{By::Timer, kGameAskAt, "game.layer", "", false, {p.timer}});
            plan.frames = kGameAskAt + 2 * (kHandOverAfter + 2) + 6;
            std::string label = withKind(std::string("in one frame, ") + p.name, k);
            if (k.make ? p.byStackTransition : p.byStackPlain)
                label += std::string(" ") + kByStack;
            if (k.make && p.givenUp)
                label += std::string(" ") + kGivenUpTransition;
            plan.label = label;
            plans.push_back(plan);
        }
    }
}

// Requests made while a transition plays. The game asks for the game over
// through a transition; then, while it plays, a layer's update or timer
// asks, once or on every frame, for the game over again or for the score
// table. The careless game asks from its update or timer on every frame
// from the start, forgetting to note that it asked (its push form: the
// menu asking for the game).
void addWhilePlayingRows(std::vector<Plan>& plans)
{
    const int during = kGameAskAt + 3;
    const By sources[] = {By::Update, By::Timer};
    auto sourceName = [](By by) { return by == By::Update ? "the update" : "the timer"; };
    for (const Kind& k : kKinds) {
        if (!k.make)
            continue;
        for (By by : sources) {
            // The careless game, replace and push.
            {
                Plan plan;
                gameRuns(plan);
                plan.asks.push_back(
                    Ask{by, kGameAskAt, "game.layer", "", true, {req(Op::Replace, "over", &k)}});
                plan.frames = kGameAskAt + 2 * (kHandOverAfter + 2) + 6;
                plan.label = withKind(std::string("while a transition plays: ") + sourceName(by) +
                                          " of game.layer asks game->over (replace) on every frame",
                                      k, {kFromInScene});
                plans.push_back(plan);
            }
            {
                Plan plan;
                addPrefix(plan, kFlow, 1);
                plan.asks.push_back(Ask{by, 5, "menu.layer", "", true, {req(Op::Push, "game", &k)}});
                plan.frames = 5 + 2 * (kHandOverAfter + 2) + 6;
                plan.label = withKind(std::string("while a transition plays: ") + sourceName(by) +
                                          " of menu.layer asks menu->game (push) on every frame",
                                      k, {kFromInScene});
                plans.push_back(plan);
            }
            // Asked once while the transition a tap asked for plays, for
            // the scene it goes to.
            {
                Plan plan;
                gameRuns(plan);
                plan.asks.push_back(Ask{By::Tap, kGameAskAt, "game.layer", "", false, {req(Op::Replace, "over", &k)}});
                plan.asks.push_back(Ask{by, during, "game.layer", "", false, {req(Op::Replace, "over", &k)}});
                plan.frames = kGameAskAt + 2 * (kHandOverAfter + 2) + 6;
                plan.label = withKind(std::string("while a transition plays: after a tap on game.layer asks "
                                                  "game->over (replace), ") +
                                          sourceName(by) + " of game.layer asks it again once",
                                      k, {kFromInScene});
                plans.push_back(plan);
            }
            // For another scene, from the out or the in scene, once or on
            // every frame.
            for (const char* asker : {"game.layer", "over.layer"})
                for (bool every : {false, true}) {
                    Plan plan;
                    gameRuns(plan);
                    plan.asks.push_back(
                        Ask{By::Tap, kGameAskAt, "game.layer", "", false, {req(Op::Replace, "over", &k)}});
                    plan.asks.push_back(Ask{by, during, asker, "", every, {req(Op::Replace, "scores", &k)}});
                    plan.frames = kGameAskAt + 3 * (kHandOverAfter + 2) + 6;
                    plan.label = withKind(std::string("while a transition plays: after a tap on game.layer asks "
                                                      "game->over (replace), ") +
                                              sourceName(by) + " of " + asker + " asks over->scores (replace) " +
                                              (every ? "on every frame" : "once"),
                                          k, {kFromInScene});
                    plans.push_back(plan);
                }
        }
    }
}

// At the hand-over of game -> over (replace, with a transition), the game
// over's layer asks at its enterTransitionFinish for the score table, and
// then the game's cleanup handler asks for the credits (or pops): the
// request made last wins.
void addHandOverRows(std::vector<Plan>& plans)
{
    struct Pair {
        const char* name;
        Request first, second;
    };
    const Pair pairs[] = {
        {"replace/replace", req(Op::Replace, "scores"), req(Op::Replace, "credits")},
        {"push/replace", req(Op::Push, "scores"), req(Op::Replace, "credits")},
        {"replace/pop", req(Op::Replace, "scores"), req(Op::Pop)},
        {"push/push", req(Op::Push, "scores"), req(Op::Push, "credits")},
    };
    auto describe = [](const Request& r) {
        switch (r.op) {
        case Op::Replace:
            return "replaceScene(" + r.to + ")";
        case Op::Push:
            return "pushScene(" + r.to + ")";
        case Op::Pop:
            return std::string("popScene()");
        case Op::PopToRoot:
            break;
        }
        return std::string("popToRootScene()");
    };
    for (const Kind& k : kKinds) {
        if (!k.make)
            continue;
        for (const Pair& p : pairs) {
            Plan plan;
            gameRuns(plan);
            plan.asks.push_back(testAsk(kGameAskAt, {req(Op::Replace, "over", &k)}));
            plan.asks.push_back(Ask{By::Handler, kGameAskAt, "over.layer", "enterTransitionFinish", false, {p.first}});
            plan.asks.push_back(Ask{By::Handler, kGameAskAt, "game", "cleanup", false, {p.second}});
            plan.frames = kGameAskAt + 2 * (kHandOverAfter + 2) + 6;
            plan.label = withKind(std::string("at the hand-over of game->over (replace), ") + p.name +
                                      ": over.layer's enterTransitionFinish handler asks " + describe(p.first) +
                                      ", then game's cleanup handler " + describe(p.second),
                                  k, {kAtHandOver, kLastWins});
            plans.push_back(plan);
        }
    }
}

// The splash, made ahead and kept, ran first and was replaced by the menu
// (so it was cleaned up). Off the stage it gets a fresh child that starts a
// global timer its cleanup handler stops, and its layer a new action; then
// the menu's timer shows it again, or asks for it and gives it up in the
// same frame, or plays a transition made while it ran.
void addKeptSceneRows(std::vector<Plan>& plans)
{
    const int askAt = 5;
    for (const Kind& k : kKinds) {
        auto base = [&](const std::string& label) {
            Plan plan;
            addPrefix(plan, kFlow, 1);
            plan.kept = "splash";
            plan.keptAt = askAt;
            plan.frames = askAt + 2 * (kHandOverAfter + 2) + 6;
            plan.label = label;
            return plan;
        };
        {
            Plan plan = base(withKind("a kept splash given up while pending: a timer of menu.layer asks "
                                      "replaceScene(splash), then replaceScene(game)",
                                      k, {k.make ? kGivenUpTransition : ""}));
            plan.asks.push_back(Ask{By::Timer, askAt, "menu.layer", "", false,
                                    {req(Op::Replace, "splash", &k), req(Op::Replace, "game", &k)}});
            plans.push_back(plan);
        }
        {
            Plan plan = base(withKind("a kept splash given up while pending: a timer of menu.layer asks "
                                      "pushScene(splash), then popScene()",
                                      k, {kPushPop}));
            plan.asks.push_back(
                Ask{By::Timer, askAt, "menu.layer", "", false, {req(Op::Push, "splash", &k), req(Op::Pop)}});
            plans.push_back(plan);
        }
        if (k.make) {
            Plan plan = base(withKind("a kept splash shown by a transition to game made while it ran: a timer of "
                                      "menu.layer asks replaceScene of it",
                                      k, {kOtherOut}));
            plan.aheadAt = 3;
            plan.aheadTo = "game";
            plan.aheadKind = &k;
            Request r = req(Op::Replace, "game", &k);
            r.ahead = true;
            plan.asks.push_back(Ask{By::Timer, askAt, "menu.layer", "", false, {r}});
            plans.push_back(plan);
        }
        {
            Plan plan = base(withKind("a kept splash shown again: a timer of menu.layer asks menu->splash "
                                      "(replace), then the test splash->game (replace)",
                                      k));
            plan.asks.push_back(Ask{By::Timer, askAt, "menu.layer", "", false, {req(Op::Replace, "splash", &k)}});
            plan.asks.push_back(testAsk(askAt + kHandOverAfter + 3, {req(Op::Replace, "game", &k)}));
            plan.frames = askAt + 3 * (kHandOverAfter + 2) + 6;
            plans.push_back(plan);
        }
    }
}

std::vector<Plan> makePlans()
{
    std::vector<Row> rows;
    addFlowRows(rows, kFlow, 0);
    addFlowRows(rows, kLuaPopFlow, 3);
    addFlowRows(rows, kDeepFlow, 4);
    std::vector<Plan> plans;
    for (const Row& row : rows)
        plans.push_back(planOf(row));
    addTapAndTimerRows(plans);
    addWhilePlayingRows(plans);
    addHandOverRows(plans);
    addKeptSceneRows(plans);
    return plans;
}

std::string nameList(const std::set<std::string>& names)
{
    std::string out;
    for (const auto& n : names)
        out += (out.empty() ? "" : ",") + n;
    return out.empty() ? "-" : out;
}

// ---------------------------------------------------------------- model

// The director as the rules state it. A pending scene becomes the running
// one in the next frame's switch, after the update. A plain switch exits
// the running scene (and cleans it up when the stack, or a transition it
// holds, no longer holds it) and enters the next. A transition's switch
// gives its out scene exitTransitionStart and its in scene enter, and its
// hand-over gives the out scene exit (and cleanup, the same way) and the in
// scene enterTransitionFinish. A node's events reach its children before
// the node, except cleanup, which reaches the node first.
//
// Requests made outside a switch, and those of the outgoing scene's exit
// handlers inside one, are carried out at once: a replace or a pop takes
// the top scene (and a pending one) off the stack, and each scene the
// director then holds no more is cleaned up (a transition: the scenes it
// was to show that it alone held). Those of the incoming scene's handlers
// wait for the switch to end, and are carried out only if that scene still
// runs. Every cleanup walk reaches every node of its scene, whatever
// earlier walks did, and stops what they run.
//
// A transition asked for while another, T1, plays starts from T1's in
// scene; one toward that very scene is a request for the scene. When the
// new one comes in, T1 ends at once as at its hand-over; a request for
// T1's in scene hands T1 over.
//
// After every frame only the running scene runs, or the scenes a running
// transition shows that run. A frame's update, timers and actions are those
// of the scenes that ran before its switch (a layer's stop once its scene
// was cleaned up), and a tap before it reaches the running scene's layer
// unless a transition plays.
class Model {
public:
    explicit Model(const Plan& plan) : _plan(plan), _fired(plan.asks.size(), false) {}

    std::vector<std::string> run()
    {
        _stack = {"splash"};
        _next = "splash";
        for (_frame = 1; _frame <= _plan.frames; ++_frame)
            frame();
        return _lines;
    }

private:
    enum class Ctx { Now, Queued };
    struct Transition {
        std::string out, in;
        int handOverAt = 0;
    };

    static bool isTransition(const std::string& e) { return !e.empty() && e[0] == '#'; }
    static std::string sceneOf(const std::string& node) { return node.substr(0, node.find('.')); }
    bool runs(const std::string& scene) const { return _runs.count(scene) != 0; }

    std::string describe(const std::string& e) const
    {
        if (e.empty())
            return "-";
        if (!isTransition(e))
            return e;
        const Transition& t = _transitions.at(e);
        return "T(" + describe(t.out) + ">" + describe(t.in) + ")";
    }

    // Whether the director holds the scene: it runs or is next (unless it
    // is `except`), it is on the stack, or a transition it holds (other
    // than `except`) shows it.
    bool held(const std::string& scene, const std::string& except = "") const
    {
        auto holds = [&](const std::string& e, bool onStack) {
            if (e.empty())
                return false;
            if (e == scene)
                return onStack || e != except;
            if (!isTransition(e) || e == except)
                return false;
            const Transition& t = _transitions.at(e);
            return t.out == scene || t.in == scene;
        };
        if (holds(_running, false) || holds(_next, false))
            return true;
        return std::any_of(_stack.begin(), _stack.end(), [&](const std::string& e) { return holds(e, true); });
    }

    void emit(const std::string& scene, const std::string& event, Ctx ctx)
    {
        const bool cleanup = event == "cleanup";
        std::vector<std::string> nodes{scene + ".layer"};
        if (_childIn == scene)
            nodes.push_back(scene + ".child");
        if (cleanup)
            nodes.insert(nodes.begin(), scene);
        else
            nodes.push_back(scene);
        if (event == "enter")
            _runs.insert(scene);
        else if (event == "exit")
            _runs.erase(scene);
        if (cleanup) {
            _stopped.insert(scene);
            if (scene == _plan.kept)
                _keptActionHeld = false;
        }
        for (const auto& node : nodes) {
            _lines.push_back("f" + std::to_string(_frame) + " " + node + ":" + event);
            if (cleanup && node == _plan.kept + ".child")
                _childTimer = false; // its cleanup handler stops it
            for (size_t i = 0; i < _plan.asks.size(); ++i) {
                const Ask& a = _plan.asks[i];
                if (a.by != By::Handler || _fired[i] || a.frame > _frame || a.node != node || a.event != event)
                    continue;
                _fired[i] = true;
                if (ctx == Ctx::Now)
                    perform(a);
                else
                    _queued.push_back(i);
            }
        }
    }
    void exitTransitionStart(const std::string& s, Ctx ctx)
    {
        if (runs(s))
            emit(s, "exitTransitionStart", ctx);
    }
    void exit(const std::string& s, Ctx ctx)
    {
        if (runs(s))
            emit(s, "exit", ctx);
    }

    std::string newTransition(const std::string& out, const std::string& in)
    {
        const std::string id = "#" + std::to_string(_transitions.size() + 1);
        _transitions[id] = Transition{out, in};
        return id;
    }
    // The scene a transition made now starts from.
    std::string startsFrom() const
    {
        return isTransition(_running) ? _transitions.at(_running).in : _running;
    }

    void perform(const Ask& ask)
    {
        for (const Request& r : ask.requests)
            request(r);
    }

    void request(const Request& r)
    {
        std::string entry = r.to;
        if (r.ahead)
            entry = _ahead;
        else if (takesTransition(r.op) && r.kind->make && startsFrom() != r.to)
            entry = newTransition(startsFrom(), r.to);
        std::vector<std::string> left;
        switch (r.op) {
        case Op::Replace:
            if (entry == _next)
                return;
            left.push_back(_stack.back());
            if (!_next.empty() && _next != _stack.back())
                left.push_back(_next);
            _stack.back() = entry;
            _next = entry;
            break;
        case Op::Push:
            _stack.push_back(entry);
            _next = entry;
            break;
        case Op::Pop:
            left.push_back(_stack.back());
            _stack.pop_back();
            _next = _stack.back();
            break;
        case Op::PopToRoot:
            while (_stack.size() > 1) {
                left.push_back(_stack.back());
                _stack.pop_back();
            }
            _next = _stack.back();
            break;
        }
        retire(left);
    }

    // Scenes a request took off the stack or gave up: each the director no
    // longer holds is cleaned up (a transition: the scenes it was to show).
    void retire(const std::vector<std::string>& left)
    {
        for (const auto& e : left) {
            if (held(e))
                continue;
            if (!isTransition(e)) {
                exit(e, Ctx::Now);
                emit(e, "cleanup", Ctx::Now);
                continue;
            }
            const Transition& t = _transitions[e];
            if (!held(t.out, e))
                emit(t.out, "cleanup", Ctx::Now);
            if (t.in != t.out && !held(t.in, e))
                emit(t.in, "cleanup", Ctx::Now);
        }
    }

    void replaceOnStack(const std::string& e, const std::string& by)
    {
        auto it = std::find(_stack.begin(), _stack.end(), e);
        if (it == _stack.end())
            return;
        if (std::find(_stack.begin(), _stack.end(), by) != _stack.end())
            _stack.erase(it);
        else
            *it = by;
    }

    // The running transition's end: its out scene exits, its in scene
    // finishes its transition (or, given up, exits), and the transition's
    // cleanup cleans up each of them that does not run and that the
    // director no longer holds. Until the switch is over the transition is
    // still the running scene: a request its scenes' handlers make meanwhile
    // leaves the scenes it shows to the switch.
    void endTransition(const std::string& id, bool finishes)
    {
        const Transition& t = _transitions[id];
        replaceOnStack(id, t.in);
        exit(t.out, Ctx::Now);
        if (finishes && runs(t.in))
            emit(t.in, "enterTransitionFinish", Ctx::Queued);
        else
            exit(t.in, Ctx::Now);
        if (!held(t.out, id))
            emit(t.out, "cleanup", Ctx::Now);
        if (t.in != t.out && !runs(t.in) && !held(t.in, id))
            emit(t.in, "cleanup", Ctx::Now);
    }

    void enterTransition(const std::string& id)
    {
        Transition& t = _transitions[id];
        _running = id;
        _next.clear();
        exitTransitionStart(t.out, Ctx::Queued);
        if (!runs(t.in))
            emit(t.in, "enter", Ctx::Queued);
        t.handOverAt = _frame + kHandOverAfter;
    }

    // What the next entry keeps running: a scene, or a transition's scenes.
    bool keeps(const std::string& next, const std::string& scene) const
    {
        if (next == scene)
            return true;
        if (!isTransition(next))
            return false;
        const Transition& t = _transitions.at(next);
        return t.out == scene || t.in == scene;
    }

    void enterNext(const std::string& old)
    {
        const std::string next = _next;
        // A scene the handlers left behind that still runs leaves now.
        for (const auto& s : std::vector<std::string>(_runs.begin(), _runs.end()))
            if (!keeps(next, s)) {
                exitTransitionStart(s, Ctx::Now);
                exit(s, Ctx::Now);
                if (!held(s, old))
                    emit(s, "cleanup", Ctx::Now);
            }
        if (isTransition(next)) {
            enterTransition(next);
            return;
        }
        _running = next;
        _next.clear();
        if (!runs(next)) {
            emit(next, "enter", Ctx::Queued);
            emit(next, "enterTransitionFinish", Ctx::Queued);
        }
    }

    void switchScenes()
    {
        if (_next == _running) {
            _next.clear();
            return;
        }
        const std::string old = _running;
        if (isTransition(old)) {
            const Transition& t = _transitions[old];
            if (_next == t.in) {
                endTransition(old, true);
            } else if (isTransition(_next) && _transitions[_next].out == t.in) {
                endTransition(old, true);
            } else {
                endTransition(old, false);
            }
        } else if (!old.empty() && !(isTransition(_next) && _transitions[_next].out == old)) {
            exitTransitionStart(old, Ctx::Now);
            exit(old, Ctx::Now);
            if (!held(old, old))
                emit(old, "cleanup", Ctx::Now);
        }
        if (!_next.empty())
            enterNext(old);
        // Requests the incoming scene's handlers made, for the next frame.
        std::vector<size_t> queued;
        queued.swap(_queued);
        for (size_t i : queued)
            if (runs(sceneOf(_plan.asks[i].node)))
                perform(_plan.asks[i]);
    }

    bool armed(size_t i, By by, const std::string& node) const
    {
        const Ask& a = _plan.asks[i];
        return a.by == by && a.node == node && a.frame <= _frame && (a.everyFrame || !_fired[i]);
    }
    void fire(By by, const std::string& node)
    {
        for (size_t i = 0; i < _plan.asks.size(); ++i)
            if (armed(i, by, node)) {
                _fired[i] = true;
                perform(_plan.asks[i]);
            }
    }

    void frame()
    {
        const std::set<std::string> before = _runs;
        const bool playing = isTransition(_running);
        // Made between frames.
        if (_frame == _plan.aheadAt)
            _ahead = newTransition(startsFrom(), _plan.aheadTo);
        if (!_plan.kept.empty() && _frame == _plan.keptAt) {
            _childIn = _plan.kept;
            _childTimer = true;
            _keptActionHeld = true;
        }
        for (size_t i = 0; i < _plan.asks.size(); ++i)
            if (_plan.asks[i].by == By::Test && _plan.asks[i].frame == _frame)
                perform(_plan.asks[i]);
        // The tap, before the frame: heard by the running scene's layer
        // unless a transition plays (it turns the dispatcher off).
        std::set<std::string> heard;
        if (!_running.empty() && !playing) {
            heard.insert(_running);
            fire(By::Tap, _running + ".layer");
        }
        std::set<std::string> ran, timed, extras;
        if (_frame > 1) {
            for (const auto& s : before)
                if (!_stopped.count(s))
                    ran.insert(s);
            // Actions first, then per-frame updates in the order they were
            // scheduled (the child's global timer last), then timers; a
            // timer's first tick only starts its clock.
            if (_keptActionHeld && before.count(_plan.kept))
                extras.insert("K.action");
            for (const char* s : kScenes)
                if (ran.count(s))
                    fire(By::Update, std::string(s) + ".layer");
            if (_childTimer)
                extras.insert("C.timer");
            for (const char* s : kScenes)
                if (ran.count(s) && !_timerStarted.insert(s).second) {
                    timed.insert(s);
                    fire(By::Timer, std::string(s) + ".layer");
                }
            // The hand-over the running transition scheduled, unless a
            // request since decided its place.
            if (isTransition(_running) && _transitions[_running].handOverAt == _frame && _next.empty()) {
                const std::string in = _transitions[_running].in;
                replaceOnStack(_running, in);
                _next = in;
            }
            if (!_next.empty())
                switchScenes();
        }
        if (_keptActionHeld)
            extras.insert("K.held");
        std::ostringstream line;
        line << "f" << _frame << " running=" << describe(_running) << " live=" << nameList(_runs)
             << " updates=" << nameList(ran) << " timers=" << nameList(timed) << " actions=" << nameList(ran)
             << " heard=" << nameList(heard) << " drawn=" << (isTransition(_running) ? "T" : nameList(_runs));
        if (!_plan.kept.empty())
            line << " extras=" << nameList(extras);
        _lines.push_back(line.str());
    }

    const Plan& _plan;
    std::vector<bool> _fired;
    int _frame = 0;
    std::vector<std::string> _stack;
    std::string _running, _next, _ahead;
    std::map<std::string, Transition> _transitions;
    std::set<std::string> _runs;
    std::set<std::string> _stopped;
    std::set<std::string> _timerStarted;
    std::vector<size_t> _queued;
    std::string _childIn;
    bool _childTimer = false;
    bool _keptActionHeld = false;
    std::vector<std::string> _lines;
};

// ---------------------------------------------------------------- engine

// What the engine did in the frame being played.
struct FrameLog {
    std::set<std::string> updated, timed, acted, drawn, heard, extras;
};

// Steps every frame the action manager runs it, and never ends.
class Ticker : public Action {
public:
    Ticker(std::set<std::string>* log, std::string owner) : _log(log), _owner(std::move(owner)) {}
    bool isDone() const override { return false; }
    void step(float) override { _log->insert(_owner); }

private:
    std::set<std::string>* _log;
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
        auto* ticker = new Ticker(&log->acted, owner);
        layer->runAction(ticker);
        ticker->release();
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [layer](Touch*, Event*) {
            layer->_log->heard.insert(layer->_owner);
            call(layer->onTap, false);
            return true;
        };
        layer->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, layer);
        return layer;
    }
    void update(float) override
    {
        _log->updated.insert(_owner);
        call(onUpdate, everyUpdate);
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override
    {
        Layer::draw(renderer, transform, flags);
        _log->drawn.insert(_owner);
    }
    void onTimer(float)
    {
        _log->timed.insert(_owner);
        call(onTime, everyTime);
    }

    // Asks made through the layer; once unless `every...` is set.
    std::function<void()> onTap, onTime, onUpdate;
    bool everyTime = false, everyUpdate = false;

private:
    static void call(std::function<void()>& fn, bool keep)
    {
        if (!fn)
            return;
        auto f = fn;
        if (!keep)
            fn = nullptr;
        f();
    }

    FrameLog* _log = nullptr;
    std::string _owner;
};

class SceneFlowTableTest : public ::testing::Test {
protected:
    static constexpr int kSize = 32;
    static constexpr int kKeptActionTag = 7;

    void SetUp() override
    {
        fx = std::make_unique<corvid::test::RenderFixture>();
        ASSERT_TRUE(fx->ctx.ok());
    }
    void TearDown() override { fx.reset(); }

    // Plays the plan in the engine and returns its trace.
    std::vector<std::string> play(const Plan& plan)
    {
        NodeEventScript* script = NodeEventScript::install();
        Director* director = corvid::test::directorOverContext(kSize, clock.micros);
        director->getEventDispatcher()->setEnabled(true); // no view here to enable it
        FrameLog log;
        std::map<std::string, Scene*> scenes;
        std::map<std::string, ProbeLayer*> layers;
        std::map<std::string, Node*> nodes;
        for (const char* name : kScenes) {
            Scene* s = Scene::create();
            s->setName(name);
            ProbeLayer* layer = ProbeLayer::make(&log, name);
            s->addChild(layer);
            s->retain();
            scenes[name] = s;
            layers[name] = layer;
            nodes[name] = s;
            nodes[layer->getName()] = layer;
        }
        Scene* ahead = nullptr;
        int globalTimer = 0; // the target of the kept scene's child's global timer
        std::vector<std::string> lines;
        int frame = 0;

        auto perform = [&, director](const Ask& ask) {
            for (const Request& r : ask.requests) {
                Scene* s = nullptr;
                if (takesTransition(r.op)) {
                    s = r.ahead ? ahead : r.kind->make ? r.kind->make(kDuration, scenes[r.to]) : scenes[r.to];
                    if (!s) {
                        lines.push_back("f" + std::to_string(frame) + " no transition to " + r.to);
                        continue;
                    }
                }
                switch (r.op) {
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
            }
        };
        auto arm = [&](const Ask& ask) {
            const bool byLayer = ask.by != By::Test && ask.by != By::Handler;
            ProbeLayer* layer = byLayer ? layers.at(ask.node.substr(0, ask.node.find('.'))) : nullptr;
            auto fn = [&perform, &ask] { perform(ask); };
            switch (ask.by) {
            case By::Test:
                perform(ask);
                break;
            case By::Tap:
                layer->onTap = fn;
                break;
            case By::Update:
                layer->onUpdate = fn;
                layer->everyUpdate = ask.everyFrame;
                break;
            case By::Timer:
                layer->onTime = fn;
                layer->everyTime = ask.everyFrame;
                break;
            case By::Handler:
                script->on(nodes.at(ask.node), ask.event, fn);
                break;
            }
        };

        size_t seen = 0;
        for (const Ask& ask : plan.asks)
            if (ask.frame <= 0)
                arm(ask);
        director->runWithScene(scenes["splash"]);
        for (frame = 1; frame <= plan.frames; ++frame) {
            if (frame == plan.aheadAt) {
                ahead = plan.aheadKind->make(kDuration, scenes[plan.aheadTo]);
                if (ahead)
                    ahead->retain();
            }
            if (!plan.kept.empty() && frame == plan.keptAt) {
                Node* child = Node::create();
                child->setName(plan.kept + ".child");
                scenes[plan.kept]->addChild(child);
                nodes[child->getName()] = child;
                Scheduler* scheduler = director->getScheduler();
                scheduler->schedulePerFrame([&log](float) { log.extras.insert("C.timer"); }, &globalTimer, 0, false);
                script->on(child, "cleanup", [scheduler, &globalTimer] { scheduler->unscheduleUpdate(&globalTimer); });
                auto* action = new Ticker(&log.extras, "K.action");
                action->setTag(kKeptActionTag);
                layers[plan.kept]->runAction(action);
                action->release();
            }
            for (const Ask& ask : plan.asks)
                if (ask.frame == frame)
                    arm(ask);
            log = FrameLog();
            tap(director);
            clock.advance(kFrame);
            director->mainLoop();

            for (; seen < script->events.size(); ++seen) {
                const std::string& e = script->events[seen];
                const std::string node = e.substr(0, e.find(':'));
                const std::string scene = node.substr(0, node.find('.'));
                if (scenes.count(scene) && (node == scene || node == scene + ".layer" || node == scene + ".child"))
                    lines.push_back("f" + std::to_string(frame) + " " + e);
            }
            if (!plan.kept.empty() &&
                director->getActionManager()->getActionByTag(kKeptActionTag, layers[plan.kept]) != nullptr)
                log.extras.insert("K.held");
            lines.push_back(stateLine(frame, director, scenes, layers, log, !plan.kept.empty()));
        }
        for (auto& entry : layers)
            entry.second->onTap = entry.second->onTime = entry.second->onUpdate = nullptr;
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
        NodeEventScript::uninstall();
        if (ahead)
            ahead->release();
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

    static std::string nameOf(Scene* s)
    {
        if (auto* t = dynamic_cast<TransitionScene*>(s))
            return "T(" + nameOf(t->getOutScene()) + ">" + nameOf(t->getInScene()) + ")";
        return s ? (s->getName().empty() ? "?" : s->getName()) : "-";
    }

    static std::string stateLine(int frame, Director* director, const std::map<std::string, Scene*>& scenes,
                                 const std::map<std::string, ProbeLayer*>& layers, const FrameLog& log, bool extras)
    {
        Scene* running = director->getRunningScene();
        std::string drawn = nameList(log.drawn);
        if (auto* t = dynamic_cast<TransitionScene*>(running)) {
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
        line << "f" << frame << " running=" << nameOf(running) << " live=" << nameList(live)
             << " updates=" << nameList(log.updated) << " timers=" << nameList(log.timed)
             << " actions=" << nameList(log.acted) << " heard=" << nameList(log.heard) << " drawn=" << drawn;
        if (extras)
            line << " extras=" << nameList(log.extras);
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
    const std::vector<Plan> plans = makePlans();
    std::vector<std::string> failures;
    for (const Plan& plan : plans) {
        const std::vector<std::string> expected = Model(plan).run();
        const std::vector<std::string> actual = play(plan);
        // CORVID_FLOW_ROW=<part of a row's label> prints that row's traces.
        const char* wanted = std::getenv("CORVID_FLOW_ROW");
        if (wanted && plan.label.find(wanted) != std::string::npos) {
            std::cout << plan.label << "\n";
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
        msg << plan.label << "\n    first difference in frame " << frame << ":\n    expected:" << linesOf(expected)
            << "\n    actual:" << linesOf(actual);
        failures.push_back(msg.str());
    }
    std::ostringstream all;
    for (const auto& f : failures)
        all << "\n" << f;
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << plans.size() << " rows differ:" << all.str();
}

} // namespace scene_flow
