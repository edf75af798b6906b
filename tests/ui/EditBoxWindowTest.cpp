// The edit box in a real GLFW window under Xvfb: xdotool clicks the box and
// types, the text arrives through the window's key events, and the window's
// own frame shows it where the field lies.
#include "support/DirectorClockSupport.h"
#include "support/TestSupport.h"

#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "linux/GLViewImpl.h"
#include "linux/HostView.h"
#include "ui/EditBox.h"
#include "ui/Scale9Sprite.h"
#include "ui/platform/EditBoxImpl.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace cc;
using namespace cc::ui;

namespace {

// Drives one edit box from outside the process and checks both its state and its pixels. The test
// starts a private X server, points DISPLAY at it, opens a window there and runs the director by
// hand, one frame per call. A shell command supplies the mouse and key input, which the box
// receives once frames poll the window. Pixel counts taken before typing, after typing and after
// Return are then compared. DISPLAY must be set before the window is created and is put back at
// the end.
bool editBoxOnPath(const char* program)
{
    // The shell's exit status is the answer: `command -v` gives 0 only when it finds the name.
    return corvid::test::run(std::string("command -v ") + program + " >/dev/null 2>&1") == 0;
}

// An Xvfb server on a display number it picks itself, stopped with the
// object.
class EditBoxXvfb {
public:
    // Blocks until the server writes its display number and a newline to the pipe. If the pipe,
    // the fork or the exec fails, display() stays empty, which callers must check.
    EditBoxXvfb()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        _pid = fork();
        if (_pid == 0) {
            close(fds[0]);
            // The descriptor keeps its number across exec, so it can be passed to the server as
            // text.
            std::string fd = std::to_string(fds[1]);
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                   (char*)nullptr);
            // Reached only when exec fails; _exit leaves without running the exit handlers copied
            // from the test process.
            _exit(127);
        }
        // The parent must drop its write end, or the read below would never see end of file if the
        // child died before writing.
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            _display = ":" + number;
    }
    ~EditBoxXvfb()
    {
        // A pid of -1 passed to kill would signal every process it may reach, so a failed start
        // must not get that far.
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            waitpid(_pid, nullptr, 0);
        }
    }
    const std::string& display() const { return _display; }

private:
    pid_t _pid = -1;
    std::string _display;
};

// Bright pixels of an RGBA picture (bottom row first) inside the rectangle
// given from the bottom-left; their leftmost column, or -1.
struct EditBoxInk {
    int count = 0;
    int left = -1;
};
EditBoxInk editBoxInk(const std::vector<uint8_t>& px, int width, int x0, int y0, int w, int h)
{
    EditBoxInk ink;
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            // Four bytes per pixel: in a 320-wide picture (40, 60) starts at byte (60 * 320 + 40)
            // * 4 = 76960.
            const size_t i = (size_t(y) * width + x) * 4;
            if (i + 3 < px.size() && px[i] > 128 && px[i + 1] > 128 && px[i + 2] > 128) {
                ++ink.count;
                // Rows are scanned one after another, so a later row can still hold a column
                // further left.
                if (ink.left < 0 || x < ink.left)
                    ink.left = x;
            }
        }
    }
    return ink;
}

TEST(EditBoxWindowTest, XdotoolTypingReachesTheBoxAndTheWindowShowsIt)
{
#ifndef CORVID_HAVE_GLFW
    GTEST_SKIP() << "built without GLFW: no windows";
#else
    if (!editBoxOnPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (apt-get install xvfb)";
    ASSERT_TRUE(editBoxOnPath("xdotool")) << "xdotool is needed to drive the window (apt-get install xdotool)";
    EditBoxXvfb server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const char* oldDisplay = getenv("DISPLAY");
    // Copied because the setenv below may invalidate the string getenv returned.
    const std::string savedDisplay = oldDisplay ? oldDisplay : "";
    setenv("DISPLAY", server.display().c_str(), 1);

    GLView::resetTouchSlots();
    GLContextAttrs previousAttrs = GLView::getGLContextAttrs();
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8};
    GLView::setGLContextAttrs(attrs);
    GLViewImpl* view = GLViewImpl::createWindowed("edit box window", Rect(0, 0, 320, 160));
    ASSERT_NE(view, nullptr);
    corvid::test::keepGraphicsDriversLoaded();
    view->setDesignResolutionSize(320, 160, ResolutionPolicy::EXACT_FIT);
    corvid::test::ManualClock clock;
    Director* director = Director::getInstance();
    director->setClock(corvid::test::readingClock(clock.micros));
    director->setOpenGLView(view);
    director->setProjection(Director::Projection::_2D);
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    auto frame = [&] {
        view->pollEvents();
        clock.advance(1.0 / 60);
        director->mainLoop();
    };

    // A 240 x 40 box from (40, 60) to (280, 100).
    EditBox* box = EditBox::create(Size(240, 40), static_cast<Scale9Sprite*>(nullptr));
    ASSERT_NE(box, nullptr);
    box->setPosition(Vec2(160, 80));
    scene->addChild(box);
    frame();
    frame();
    HostView* host = view->getHostView();
    // The baseline: an empty box draws no bright pixels, so ink found later comes from the typing.
    EXPECT_EQ(editBoxInk(host->readPixels(), 320, 0, 0, 320, 160).count, 0);

    // The window's y runs downwards: the box's centre is at (160, 80).
    const std::string command = "DISPLAY=" + server.display() +
        " xdotool search --sync --name '^edit box window$' mousemove --window %1 --sync 160 80"
        " click 1 sleep 0.2 type --delay 40 'Hi'";
    // No frame runs during this command; the click and keys wait in the window's queue until the
    // loop below polls them.
    ASSERT_EQ(corvid::test::run(command), 0) << command;
    // Gives up after 300 rounds of at least 10 ms, about three seconds, so lost input fails the
    // checks below instead of hanging.
    for (int i = 0; i < 300 && std::string(box->getText()) != "Hi"; ++i) {
        frame();
        usleep(10000);
    }
    EXPECT_STREQ(box->getText(), "Hi");
    EXPECT_TRUE(box->getImpl()->isEditing());

    // The window's frame: ink in the field's place, from its 5-point inset.
    frame();
    const EditBoxInk typed = editBoxInk(host->readPixels(), 320, 0, 0, 320, 160);
    EXPECT_GT(typed.count, 20);
    // The field alone holds as much ink as the whole window, so nothing is drawn outside it.
    EXPECT_EQ(editBoxInk(host->readPixels(), 320, 40, 60, 240, 40).count, typed.count);
    // The field starts at x = 40, plus the inset of 5 gives 45; the upper bound leaves room for
    // blank space before the first glyph.
    EXPECT_GE(typed.left, 45);
    EXPECT_LE(typed.left, 50);

    // Return ends the edit; the idle label keeps showing the text.
    ASSERT_EQ(corvid::test::run("DISPLAY=" + server.display() + " xdotool key Return"), 0);
    for (int i = 0; i < 300 && box->getImpl()->isEditing(); ++i) {
        frame();
        usleep(10000);
    }
    EXPECT_FALSE(box->getImpl()->isEditing());
    frame();
    EXPECT_EQ(editBoxInk(host->readPixels(), 320, 40, 60, 240, 40).count, typed.count);

    GLView::resetTouchSlots();
    Director::destroyInstance();
    PoolManager::getInstance()->getCurrentPool()->clear();
    GLView::setGLContextAttrs(previousAttrs);
    // Tests the pointer, not the copy, since the copy is empty both for an unset and for an empty
    // DISPLAY.
    if (oldDisplay)
        setenv("DISPLAY", savedDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");
#endif
}

} // namespace
