#pragma once
// Scripted input for the host view: multi-touch sequences, typed text,
// editing keys, accelerometer samples and window focus and iconify, fed
// through the same entry points as the window's own events. Used by tests
// and by input script files played back frame by frame.
//
// Script format, one command per line ('#' starts a comment line):
//   FRAME down ID X Y [ID X Y ...]     touches begin (points, y downwards)
//   FRAME move ID X Y [...]            touches move
//   FRAME up ID X Y [...]              touches end
//   FRAME cancel ID X Y [...]          touches are cancelled
//   FRAME text SOME TEXT               UTF-8 text typed (rest of the line)
//   FRAME key backspace|enter          an editing key
//   FRAME key dpad-left|dpad-right|dpad-up|dpad-down
//                                      a D-pad press and release
//   FRAME accel X Y Z [TIMESTAMP]      an accelerometer sample (in g)
//   FRAME focus on|off                 the window gains or loses focus
//   FRAME iconify on|off               the window is iconified or restored
//   FRAME keyboard show HEIGHT|hide    an on-screen keyboard HEIGHT points high
//                                      shows along the bottom, or hides
// FRAME is the number of display-link ticks run before the command plays.

#include "linux/HostView.h"

#include <functional>
#include <string>
#include <vector>

namespace cc {

class DirectorCaller;

class InputInjector {
public:
    using Touches = std::vector<HostView::PlatformTouch>;
    // Receives accelerometer samples. The device layer installs its
    // accelerometer dispatcher here; without one, each sample is dispatched
    // as an EventAcceleration through the director's event dispatcher.
    using AccelerometerSink = std::function<void(double x, double y, double z, double timestamp)>;

    // Keeps a reference to the view while it lives.
    explicit InputInjector(HostView* view);
    ~InputInjector();
    InputInjector(const InputInjector&) = delete;
    InputInjector& operator=(const InputInjector&) = delete;

    HostView* getView() const { return _view; }

    void touchesBegan(const Touches& touches);
    void touchesMoved(const Touches& touches);
    void touchesEnded(const Touches& touches);
    void touchesCancelled(const Touches& touches);
    // Each code point of the UTF-8 text as a typed character; false (and
    // nothing typed) for invalid UTF-8.
    bool typeText(const std::string& utf8);
    void pressKey(HostView::Key key);
    void acceleration(double x, double y, double z, double timestamp);
    void focus(bool focused);
    void iconify(bool iconified);
    // The on-screen keyboard shows `height` points high, or hides.
    void keyboard(bool show, float height);

    static void setAccelerometerSink(AccelerometerSink sink);

    // Replaces the queued script; false (with a log line naming the line) and
    // nothing queued when a line is malformed.
    bool loadScript(const std::string& text);
    bool loadScriptFile(const std::string& path);
    // Plays every queued command whose frame is at most `frame`.
    void playFrame(unsigned int frame);
    size_t pendingCommands() const { return _commands.size() - _next; }
    bool isFinished() const { return _next >= _commands.size(); }
    // Plays the script before each tick of the display link.
    void attachTo(DirectorCaller* caller);

private:
    enum class Op {
        DOWN,
        MOVE,
        UP,
        CANCEL,
        TEXT,
        KEY,
        DPAD,
        ACCEL,
        FOCUS,
        ICONIFY,
        KEYBOARD,
    };
    struct Command {
        unsigned int frame = 0;
        Op op = Op::DOWN;
        Touches touches;
        std::string text;
        HostView::Key key = HostView::Key::BACKSPACE;
        HostView::DPad dpad = HostView::DPad::LEFT;
        double values[4] = {0, 0, 0, 0};
        bool flag = false;
    };
    void play(const Command& command);

    HostView* _view;
    std::vector<Command> _commands;
    size_t _next = 0;
};

} // namespace cc
