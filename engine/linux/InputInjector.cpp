/*
 * Drives a HostView with made-up input, either call by call or from a text script of commands
 * stamped with frame numbers. loadScript turns the whole script into a list sorted by frame,
 * playFrame runs the commands that have come due, and play hands each one to the same public
 * methods a caller would use directly. Those methods pass on to the view, so with a null view they
 * do nothing. Acceleration and D-pad presses need no view: they go to a shared sink or the
 * director, and to a static HostView function. attachTo ties playFrame to a caller's ticks.
 */
#include "linux/InputInjector.h"

#include "director/Director.h"
#include "base/EventAcceleration.h"
#include "base/EventDispatcher.h"
#include "base/Log.h"
#include "linux/DirectorCaller.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace cc {

namespace {

// Shared by all injectors. While it is empty, samples go to the director's event dispatcher.
InputInjector::AccelerometerSink s_accelerometerSink;

// Decodes UTF-8 into code points; false for malformed, overlong or
// surrogate sequences.
bool decodeUtf8(const std::string& text, std::vector<uint32_t>& out)
{
    // Code points decoded before a bad sequence stay in out, so callers must drop it when the
    // result is false.
    size_t i = 0, n = text.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t cp;
        size_t extra;
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            return false;
        }
        // i < n holds here, so the subtraction cannot wrap. This catches a sequence cut off by the
        // end of the text before the loop reads past it.
        if (n - i - 1 < extra)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            unsigned char byte = static_cast<unsigned char>(text[i + k]);
            if ((byte & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits. E2 82 AC starts as 2, becomes 2 * 64 + 2 =
            // 130, then 130 * 64 + 44 = 8364, which is U+20AC.
            cp = (cp << 6) | (byte & 0x3F);
        }
        // Indexed by the number of continuation bytes: the smallest value that needs that length.
        // C0 80 decodes to 0 with one extra byte, below 0x80, so it is refused as overlong.
        static const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        out.push_back(cp);
        i += extra + 1;
    }
    return true;
}

// The whole token must be a number: "1.5x" fails because parsing stops at the x. errno is cleared
// first since strtod sets it only on a range error, and isfinite turns away "inf" and "nan", which
// strtod accepts.
bool parseDouble(const std::string& token, double& value)
{
    if (token.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    value = strtod(token.c_str(), &end);
    return errno == 0 && end && *end == '\0' && std::isfinite(value);
}

// Base 10 only, so "0x10" stops at the x and fails, while "010" is ten. A number too large for
// long long is caught through errno.
bool parseInteger(const std::string& token, long long& value)
{
    if (token.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    value = strtoll(token.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}

// Leaves value untouched when the word is neither "on" nor "off".
bool parseOnOff(const std::string& token, bool& value)
{
    if (token == "on") {
        value = true;
        return true;
    }
    if (token == "off") {
        value = false;
        return true;
    }
    return false;
}

// Every command with its arguments, for the lines that report a malformed one.
const struct {
    // Used only for messages. loadScript matches the command words itself, so a new command needs
    // an entry here and a branch there.
    const char* name;
    const char* form;
} kCommandForms[] = {
    {"down", "FRAME down ID X Y [ID X Y ...]"},
    {"move", "FRAME move ID X Y [ID X Y ...]"},
    {"up", "FRAME up ID X Y [ID X Y ...]"},
    {"cancel", "FRAME cancel ID X Y [ID X Y ...]"},
    {"text", "FRAME text TEXT (valid UTF-8)"},
    {"key", "FRAME key backspace|enter|dpad-left|dpad-right|dpad-up|dpad-down"},
    {"accel", "FRAME accel X Y Z [TIME]"},
    {"focus", "FRAME focus on|off"},
    {"iconify", "FRAME iconify on|off"},
    {"keyboard", "FRAME keyboard show HEIGHT (points, 0 to 100000) or FRAME keyboard hide"},
};

const char* commandForm(const std::string& name)
{
    for (const auto& command : kCommandForms)
        if (name == command.name)
            return command.form;
    return "";
}

// "down, move, ... and keyboard".
std::string commandNames()
{
    std::string names;
    const size_t count = sizeof(kCommandForms) / sizeof(kCommandForms[0]);
    for (size_t i = 0; i < count; ++i) {
        if (i > 0)
            names += i + 1 == count ? " and " : ", ";
        names += kCommandForms[i].name;
    }
    return names;
}

} // namespace

// The view is retained for the injector's lifetime and released in the destructor.
InputInjector::InputInjector(HostView* view)
    : _view(view)
{
    if (_view)
        _view->retain();
}

InputInjector::~InputInjector()
{
    if (_view)
        _view->release();
}

void InputInjector::touchesBegan(const Touches& touches)
{
    if (_view)
        _view->touchesBegan(touches.data(), touches.size());
}

void InputInjector::touchesMoved(const Touches& touches)
{
    if (_view)
        _view->touchesMoved(touches.data(), touches.size());
}

void InputInjector::touchesEnded(const Touches& touches)
{
    if (_view)
        _view->touchesEnded(touches.data(), touches.size());
}

void InputInjector::touchesCancelled(const Touches& touches)
{
    if (_view)
        _view->touchesCancelled(touches.data(), touches.size());
}

bool InputInjector::typeText(const std::string& utf8)
{
    // Everything is decoded before the first character is typed, so malformed text types nothing.
    // Valid text returns true even without a view.
    std::vector<uint32_t> codepoints;
    if (!decodeUtf8(utf8, codepoints)) {
        log("InputInjector: the text to type is not valid UTF-8");
        return false;
    }
    if (_view) {
        for (uint32_t cp : codepoints)
            _view->typeCharacter(cp);
    }
    return true;
}

void InputInjector::pressKey(HostView::Key key)
{
    if (_view)
        _view->pressKey(key);
}

void InputInjector::acceleration(double x, double y, double z, double timestamp)
{
    // A sink takes the sample instead of the dispatcher, not in addition to it.
    if (s_accelerometerSink) {
        s_accelerometerSink(x, y, z, timestamp);
        return;
    }
    Acceleration sample;
    sample.x = x;
    sample.y = y;
    sample.z = z;
    sample.timestamp = timestamp;
    EventAcceleration event(sample);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

void InputInjector::focus(bool focused)
{
    if (_view)
        _view->windowFocusChanged(focused);
}

void InputInjector::iconify(bool iconified)
{
    if (_view)
        _view->windowIconified(iconified);
}

// The height matters only when showing.
void InputInjector::keyboard(bool show, float height)
{
    if (!_view)
        return;
    if (show)
        _view->showKeyboard(height);
    else
        _view->hideKeyboard();
}

// Passing an empty function brings back delivery through the director.
void InputInjector::setAccelerometerSink(AccelerometerSink sink)
{
    s_accelerometerSink = std::move(sink);
}

// ---- scripts ----

bool InputInjector::loadScript(const std::string& text)
{
    // Commands gather in a local list, so a script that fails part way leaves the loaded one and
    // its position as they were.
    std::vector<Command> commands;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        // Counts blank and comment lines too, so reported numbers match the script's own lines.
        ++lineNumber;
        // getline removes only the newline, so a script with CRLF line ends would otherwise keep a
        // carriage return in its typed text.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;

        std::istringstream words(line);
        std::string frameWord, opWord;
        words >> frameWord >> opWord;
        long long frame = 0;
        // The range is checked while the value is still a long long, before the cast to unsigned
        // could change it.
        if (!parseInteger(frameWord, frame) || frame < 0 || frame > 0x7fffffff) {
            log("InputInjector: line %d: the frame must be a number from 0, not \"%s\"", lineNumber, frameWord.c_str());
            return false;
        }
        Command command;
        command.frame = unsigned(frame);
        std::vector<std::string> args;
        bool ok = true;

        if (opWord == "text") {
            // The rest of the line after one separating space, kept as typed.
            size_t at = line.find("text", line.find(frameWord) + frameWord.size());
            // at + 4 is just past the word, and one more character is skipped as the separator. "5
            // text  hi", with two spaces, has at = 2 and takes from index 7, giving " hi". A bare
            // "5 text" gives an empty string, which is accepted.
            std::string rest = at + 4 < line.size() ? line.substr(at + 5) : std::string();
            std::vector<uint32_t> unused;
            command.op = Op::TEXT;
            command.text = rest;
            // Decoded only to check it, so bad UTF-8 is reported with its line number at load time
            // and not during play.
            ok = decodeUtf8(rest, unused);
        } else {
            std::string word;
            while (words >> word)
                args.push_back(word);
            if (opWord == "down" || opWord == "move" || opWord == "up" || opWord == "cancel") {
                command.op = opWord == "down" ? Op::DOWN : opWord == "move" ? Op::MOVE : opWord == "up" ? Op::UP : Op::CANCEL;
                // Arguments come in triples of ID, X and Y. The empty check is needed because 0 %
                // 3 is also 0.
                ok = !args.empty() && args.size() % 3 == 0;
                for (size_t i = 0; ok && i < args.size(); i += 3) {
                    long long id = 0;
                    double x = 0, y = 0;
                    ok = parseInteger(args[i], id) && parseDouble(args[i + 1], x) && parseDouble(args[i + 2], y);
                    if (ok)
                        command.touches.push_back({intptr_t(id), float(x), float(y)});
                }
            } else if (opWord == "key") {
                command.op = Op::KEY;
                static const struct {
                    const char* name;
                    HostView::DPad dpad;
                } dpads[] = {{"dpad-left", HostView::DPad::LEFT},
                             {"dpad-right", HostView::DPad::RIGHT},
                             {"dpad-up", HostView::DPad::UP},
                             {"dpad-down", HostView::DPad::DOWN}};
                // Editing keys are tried first. A match in the D-pad table below then changes the
                // op and sets ok again.
                ok = args.size() == 1 && (args[0] == "backspace" || args[0] == "enter");
                if (ok)
                    command.key = args[0] == "backspace" ? HostView::Key::BACKSPACE : HostView::Key::ENTER;
                for (const auto& d : dpads) {
                    if (args.size() == 1 && args[0] == d.name) {
                        command.op = Op::DPAD;
                        command.dpad = d.dpad;
                        ok = true;
                    }
                }
                // Returns here with its own message, so a bad key does not reach the general
                // report after the branches.
                if (!ok) {
                    // Says what was wrong and every name that is accepted.
                    log("InputInjector: line %d: bad arguments for \"key\": %s; the key names are backspace, enter, "
                        "dpad-left, dpad-right, dpad-up and dpad-down",
                        lineNumber,
                        args.empty() ? "no key named"
                                     : args.size() > 1 ? "one key name expected"
                                                       : ("unknown key \"" + args[0] + "\"").c_str());
                    return false;
                }
            } else if (opWord == "accel") {
                command.op = Op::ACCEL;
                // The fourth value is the timestamp. With three arguments the loop does not write
                // values[3].
                ok = args.size() == 3 || args.size() == 4;
                for (size_t i = 0; ok && i < args.size(); ++i)
                    ok = parseDouble(args[i], command.values[i]);
            } else if (opWord == "focus" || opWord == "iconify") {
                command.op = opWord == "focus" ? Op::FOCUS : Op::ICONIFY;
                ok = args.size() == 1 && parseOnOff(args[0], command.flag);
            } else if (opWord == "keyboard") {
                // show HEIGHT (points, 0 to 100 000) or hide.
                command.op = Op::KEYBOARD;
                // Any first word but "show" falls to the hide branch, which then insists on
                // exactly "hide", so a bare "keyboard" or "hide 5" is refused.
                command.flag = !args.empty() && args[0] == "show";
                if (command.flag)
                    ok = args.size() == 2 && parseDouble(args[1], command.values[0]) && command.values[0] >= 0 &&
                         command.values[0] <= 100000;
                else
                    ok = args.size() == 1 && args[0] == "hide";
            } else {
                // A line holding only a frame number ends up here with an empty word.
                if (opWord.empty())
                    log("InputInjector: line %d: no command after the frame; the commands are %s", lineNumber,
                        commandNames().c_str());
                else
                    log("InputInjector: line %d: unknown command \"%s\"; the commands are %s", lineNumber,
                        opWord.c_str(), commandNames().c_str());
                return false;
            }
        }
        if (!ok) {
            log("InputInjector: line %d: bad arguments for \"%s\"; the form is %s", lineNumber, opWord.c_str(),
                commandForm(opWord));
            return false;
        }
        commands.push_back(std::move(command));
    }
    // Lines may come in any frame order, but commands of one frame must keep their written order,
    // such as a down before its up. Frames 5, 2, 5 play as 2, then both 5s as written.
    std::stable_sort(commands.begin(), commands.end(), [](const Command& a, const Command& b) { return a.frame < b.frame; });
    _commands = std::move(commands);
    _next = 0;
    return true;
}

bool InputInjector::loadScriptFile(const std::string& path)
{
    // Read in binary so the bytes arrive unchanged; loadScript deals with CRLF itself.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        log("InputInjector: cannot read the input script %s", path.c_str());
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return loadScript(text.str());
}

void InputInjector::playFrame(unsigned int frame)
{
    // Using <= catches up on skipped frames: a call with 10 after one with 3 runs what is stamped
    // 4 to 10. _next moves on before the command plays, so if that command loads a script, the
    // reset to 0 holds and the loop goes on from the new script's first command.
    while (_next < _commands.size() && _commands[_next].frame <= frame) {
        // Copied: a command may load another script.
        Command command = _commands[_next++];
        play(command);
    }
}

void InputInjector::play(const Command& command)
{
    switch (command.op) {
    case Op::DOWN:
        touchesBegan(command.touches);
        break;
    case Op::MOVE:
        touchesMoved(command.touches);
        break;
    case Op::UP:
        touchesEnded(command.touches);
        break;
    case Op::CANCEL:
        touchesCancelled(command.touches);
        break;
    case Op::TEXT:
        typeText(command.text);
        break;
    case Op::KEY:
        pressKey(command.key);
        break;
    case Op::DPAD:
        // A D-pad press in one frame: pressed, then released.
        HostView::pressDPad(command.dpad, true);
        HostView::pressDPad(command.dpad, false);
        break;
    case Op::ACCEL:
        acceleration(command.values[0], command.values[1], command.values[2], command.values[3]);
        break;
    case Op::FOCUS:
        focus(command.flag);
        break;
    case Op::ICONIFY:
        iconify(command.flag);
        break;
    case Op::KEYBOARD:
        keyboard(command.flag, float(command.values[0]));
        break;
    }
}

void InputInjector::attachTo(DirectorCaller* caller)
{
    // The callback keeps a bare this pointer, so the injector must outlive the caller's use of it.
    // Script frames are therefore the caller's tick numbers.
    if (caller)
        caller->setBeforeTick([this](unsigned int tick) { playFrame(tick); });
}

} // namespace cc
