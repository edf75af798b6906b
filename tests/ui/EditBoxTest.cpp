// The edit box on the stage: tapping, typing and the keys through the host's
// input path, its script events, the UTF-16 limit, the idle labels, keyboard
// avoidance, the native field's frame, and handlers that remove the box.
#include "ControlStage.h"

#include "2d/text/Label.h"
#include "base/IMEDispatcher.h"
#include "base/ScriptSupport.h"
#include "linux/HostTextField.h"
#include "linux/HostView.h"
#include "ui/EditBox.h"
#include "ui/Scale9Sprite.h"
#include "ui/platform/EditBoxImplLinux.h"

#include <cstdio>
#include <functional>
#include <sstream>

using namespace cc;
using namespace cc::ui;

namespace {

// Records the edit box's common script events ("began 7") and the handlers
// removed; a hook may act on an event.
class EditBoxEventEngine : public ScriptEngineProtocol {
public:
    std::vector<std::string> events;
    std::vector<int> removed;
    // Kept for comparing addresses; a source may have been freed since its event, so do not
    // dereference these later.
    std::vector<Ref*> sources;
    std::function<void(const std::string&)> onEvent;

    void removeScriptObjectByObject(Ref*) override {}
    void removeScriptHandler(int handler) override { removed.push_back(handler); }
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    bool handleAssert(const char*) override { return false; }
    bool parseConfig(ConfigType, const std::string&) override { return false; }
    int sendEvent(ScriptEvent* evt) override
    {
        // The cast below holds for common events alone, so other types are turned away before
        // their data is touched.
        if (evt->type != kCommonEvent)
            return 0;
        auto* data = static_cast<CommonScriptData*>(evt->data);
        // Name, handler and source are all recorded before the hook runs, because the hook may
        // free the box that sent the event. Nothing is read from the event data after it.
        events.push_back(std::string(data->eventName) + " " + std::to_string(data->handler));
        sources.push_back(data->eventSource);
        if (onEvent)
            onEvent(data->eventName);
        return 1;
    }
};

// Output of tests/fixtures/ui/edit_box_model.py.
std::string editBoxModel(const std::string& args)
{
    corvid::test::TempDir dir;
    const std::string out = dir.file("out.txt");
    const std::string command =
        "/usr/bin/python3 " + corvid::test::fixture("ui/edit_box_model.py") + " " + args + " > " + out;
    // An ASSERT cannot be used in a function that returns a value. After a failure the caller gets
    // whatever the script wrote, and its own checks on the numbers fail in turn.
    EXPECT_EQ(corvid::test::run(command), 0) << command;
    return corvid::test::readFile(out);
}

std::string hex(const std::string& bytes)
{
    std::string out;
    // Two hex digits and the terminating zero.
    char b[3];
    // Unsigned, so that a byte such as 0xC3 prints as "c3"; a negative char would be widened to
    // ffffffc3 and cut to "ff".
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02x", c);
        out += b;
    }
    return out;
}

EditBoxImplLinux* linuxImpl(EditBox* box)
{
    // Gives null when the box runs on another implementation, such as the recording one further
    // down.
    return dynamic_cast<EditBoxImplLinux*>(box->getImpl());
}

class EditBoxStageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(stage.open());
        // Handed to the manager, and the fixture does not delete it; the pointer here is for
        // reading the records.
        engine = new EditBoxEventEngine();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
    }
    void TearDown() override
    {
        // The stage closes first, so that whatever is torn down with it still finds a script
        // engine to report to.
        stage.close();
        ScriptEngineManager::destroyInstance();
    }

    // A 200 x 40 box with its bottom-left corner at (x, y), handler 7.
    EditBox* addBox(float x, float y, const std::string& background = "no-such-image.png")
    {
        // The default background names no existing image, which leaves an empty nine-slice, so
        // these tests need no picture file.
        EditBox* box = EditBox::create(Size(200, 40), background);
        EXPECT_NE(box, nullptr);
        // With the anchor in the corner, a box added at (100, 100) covers x 100 to 300 and y 100
        // to 140. The taps at (150, 120) rely on that.
        box->setAnchorPoint(Vec2(0, 0));
        box->setPosition(Vec2(x, y));
        box->registerScriptEditBoxHandler(7);
        stage.scene->addChild(box);
        stage.frame();
        return box;
    }
    void tap(float x, float y)
    {
        // Both halves happen without a frame between them, so a test can look at the state before
        // queued events go out.
        stage.down(x, y);
        stage.up(x, y);
    }
    HostView* host() { return stage.view->getHostView(); }

    corvid::test::ControlStage stage;
    EditBoxEventEngine* engine = nullptr;
};

// Follows one whole edit: the tap changes the state at once, the script events come a frame later,
// and Enter hands everything back.
TEST_F(EditBoxStageTest, TapTypingBackspaceAndEnterReportTheEditInOrder)
{
    EditBox* box = addBox(100, 100);
    box->setPlaceHolder("name");
    EditBoxImplLinux* impl = linuxImpl(box);
    ASSERT_NE(impl, nullptr);
    EXPECT_TRUE(impl->getPlaceholderLabel()->isVisible());

    tap(150, 120);
    EXPECT_TRUE(impl->isEditing());
    EXPECT_TRUE(impl->getTextField()->isFirstResponder());
    EXPECT_FALSE(impl->getPlaceholderLabel()->isVisible());
    // Events wait for the next tick.
    EXPECT_TRUE(engine->events.empty());
    stage.frame();
    EXPECT_EQ(engine->events, std::vector<std::string>{"began 7"});

    // Each line starts with the frame it belongs to, and playFrame(0) plays these three in order:
    // "ab", then "a", then "ac".
    ASSERT_TRUE(stage.input->loadScript("0 text ab\n0 key backspace\n0 text c\n"));
    stage.input->playFrame(0);
    EXPECT_EQ(std::string(box->getText()), "ac");
    // While editing, the engine label shows the text in the field's place.
    EXPECT_TRUE(impl->getEditingLabel()->isVisible());
    EXPECT_EQ(impl->getEditingLabel()->getString(), "ac");
    stage.input->pressKey(HostView::Key::ENTER);
    stage.frame();

    // Four changes for a two-letter result: one each for a and b, one for the backspace and one
    // for c. The end of the edit is reported before the return.
    EXPECT_EQ(engine->events, (std::vector<std::string>{"began 7", "changed 7", "changed 7", "changed 7",
                                                        "changed 7", "ended 7", "return 7"}));
    for (Ref* source : engine->sources)
        EXPECT_EQ(source, box);
    EXPECT_FALSE(impl->isEditing());
    // Ending the edit must release both the host view's focus and the dispatcher's delegate; a
    // leftover in either would let later keys reach the box.
    EXPECT_FALSE(host()->isFirstResponder());
    EXPECT_EQ(IMEDispatcher::sharedDispatcher()->getAttachedDelegate(), nullptr);
    // Idle again: the label shows the text, the placeholder hides.
    EXPECT_FALSE(impl->getEditingLabel()->isVisible());
    EXPECT_TRUE(impl->getLabel()->isVisible());
    EXPECT_EQ(impl->getLabel()->getString(), "ac");
    EXPECT_FALSE(impl->getPlaceholderLabel()->isVisible());

    // Typing after the edit reaches nothing.
    stage.input->typeText("z");
    // Read from the box, so a stray key that arrived by any route would show here.
    EXPECT_EQ(std::string(box->getText()), "ac");
}

TEST_F(EditBoxStageTest, OnlyATouchEndingOnTheBoxOpensTheKeyboard)
{
    EditBox* box = addBox(100, 100);
    stage.down(150, 120);
    // A cancelled touch started on the box but has no proper end, so it must not open the
    // keyboard.
    stage.cancel(150, 120);
    EXPECT_FALSE(box->getImpl()->isEditing());
    stage.down(150, 120);
    // Starts inside and is lifted at (400, 20), beyond the box's right edge at 300 and below its
    // bottom at 100.
    stage.move(400, 20);
    stage.up(400, 20);
    EXPECT_FALSE(box->getImpl()->isEditing());
    tap(150, 120);
    EXPECT_TRUE(box->getImpl()->isEditing());

    // A touch inside the field keeps it; one outside resigns it.
    tap(160, 130);
    EXPECT_TRUE(box->getImpl()->isEditing());
    // Checked before the finger lifts: the touch going down is what ends the edit.
    stage.down(20, 20);
    EXPECT_FALSE(box->getImpl()->isEditing());
    stage.up(20, 20);
    stage.frame();
    // A single "began" shows that the second tap inside the box continued the running edit and did
    // not start a new one.
    EXPECT_EQ(engine->events, (std::vector<std::string>{"began 7", "ended 7", "return 7"}));
}

TEST_F(EditBoxStageTest, MaxLengthCountsUtf16UnitsAsPythonDoes)
{
    // Mixed widths: ASCII, Latin-1, CJK, emoji outside the basic plane.
    const std::string texts[] = {"h\xC3\xA9llo", "\xE4\xB8\x96\xE7\x95\x8C", "a\xF0\x9F\x98\x80\xF0\x9F\x98\x81",
                                 "\xF0\x9F\x98\x80z\xE4\xB8\x96"};
    std::string args;
    for (const std::string& t : texts)
        args += " " + hex(t);
    // The texts travel as hex digits, so the shell command needs no quoting; the script answers
    // with one limit per text, in the same order.
    std::istringstream limits(editBoxModel("utf16" + args));

    EditBox* box = addBox(100, 100);
    // Unlimited until set, though the box reports 0.
    EXPECT_EQ(box->getMaxLength(), 0);
    // The implementation uses -1 for no limit, while the box keeps its own 0, so the two getters
    // differ until a limit is set.
    EXPECT_EQ(box->getImpl()->getMaxLength(), -1);
    // This one tap opens the edit for the whole test; the loop below types into the same running
    // edit.
    tap(150, 120);
    stage.input->typeText(std::string(300, 'x'));
    // Three hundred characters go in whole, which shows that the reported 0 is not applied as a
    // limit.
    EXPECT_EQ(std::string(box->getText()).size(), 300u);

    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        int limit = 0;
        ASSERT_TRUE(limits >> limit);
        // Emptied before the new limit is set, so the text of the previous round does not count
        // against it.
        box->setText("");
        box->setMaxLength(limit);
        EXPECT_EQ(box->getMaxLength(), limit);
        stage.input->typeText(text);
        EXPECT_EQ(std::string(box->getText()), text);
        // Full: one more unit is refused.
        stage.input->typeText("y");
        EXPECT_EQ(std::string(box->getText()), text);
        // One unit less: an emoji (two units) at the end cannot go in.
        box->setText("");
        box->setMaxLength(limit - 1);
        stage.input->typeText(text);
        // Sizes are in bytes here, and it is enough that something was refused. With a limit of 4
        // the third text cannot fit, as its last emoji would bring three units to five.
        EXPECT_LT(std::string(box->getText()).size(), text.size());
    }

    // The field's question itself: max 5 with four units in.
    box->setMaxLength(5);
    HostTextField* field = linuxImpl(box)->getTextField();
    box->setText("abcd");
    // Inserting two units at the end, with nothing replaced, would make 4 - 0 + 2 = 6, one over
    // the limit.
    EXPECT_FALSE(linuxImpl(box)->textFieldShouldChangeCharacters(field, 4, 0, u"ef"));
    // Replacing the last unit with two makes 4 - 1 + 2 = 5, which just fits. The replaced range
    // has to be taken off before the new text is counted.
    EXPECT_TRUE(linuxImpl(box)->textFieldShouldChangeCharacters(field, 3, 1, u"ef"));
}

TEST_F(EditBoxStageTest, ObjectReplacementCharactersAreDroppedFromTheText)
{
    EditBox* box = addBox(100, 100);
    tap(150, 120);
    // The three escaped bytes are U+FFFC. The literal is split before the b, because b is a hex
    // digit and would otherwise be read as part of the last escape.
    stage.input->typeText("a\xEF\xBF\xBC" "b");
    EXPECT_EQ(std::string(box->getText()), "ab");
    // The field still holds it: it counts against the limit.
    EXPECT_EQ(linuxImpl(box)->getTextField()->getText16().size(), 3u);
}

TEST_F(EditBoxStageTest, IdleLabelMasksOneDotPerByteAndClipsToTheBox)
{
    EditBox* box = addBox(100, 100);
    box->setInputFlag(EditBox::InputFlag::PASSWORD);
    Label* label = linuxImpl(box)->getLabel();
    // U+25CF, the black circle, in UTF-8.
    const std::string dot = "\xE2\x97\x8F";
    // The dots follow the UTF-8 length and not the characters shown: the second text is two
    // characters of three bytes each, so it gives six dots.
    const struct {
        const char* text;
        int dots;
    } cases[] = {{"abc", 3}, {"\xE4\xB8\x96\xE7\x95\x8C", 6}, {"", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        box->setText(c.text);
        std::string want;
        for (int i = 0; i < c.dots; ++i)
            want += dot;
        EXPECT_EQ(label->getString(), want);
        // The text label and the placeholder take turns: exactly one is visible, chosen by whether
        // the text is empty.
        EXPECT_EQ(label->isVisible(), c.dots > 0);
        EXPECT_EQ(linuxImpl(box)->getPlaceholderLabel()->isVisible(), c.dots == 0);
    }

    // A long text is clipped to the box's width less 10.
    EditBox* plain = addBox(10, 10);
    plain->setText("a text much longer than two hundred points of the box can show");
    // 200 - 10 = 190. The label keeps this width however long the text is.
    EXPECT_EQ(linuxImpl(plain)->getLabel()->getDimensions().width, 190);
    // A box narrower than 10 points gives no negative width.
    EditBox* narrow = EditBox::create(Size(6, 40), static_cast<Scale9Sprite*>(nullptr));
    ASSERT_NE(narrow, nullptr);
    narrow->setText("wide text");
    EXPECT_EQ(linuxImpl(narrow)->getLabel()->getDimensions().width, 0);
}

TEST_F(EditBoxStageTest, IdleLabelsOutliveRemovingTheBoxChildren)
{
    EditBox* box = addBox(100, 100);
    // Takes away whatever the box holds as children. The implementation goes on using its labels,
    // so they must not depend on being children to stay alive.
    box->removeAllChildren();
    box->setText("still here");
    EXPECT_EQ(linuxImpl(box)->getLabel()->getString(), "still here");
    // A full edit after the removal also exercises the switch from idle labels to editing and
    // back.
    tap(150, 120);
    stage.input->typeText("!");
    stage.input->pressKey(HostView::Key::ENTER);
    stage.frame();
    EXPECT_EQ(std::string(box->getText()), "still here!");
}

TEST_F(EditBoxStageTest, KeyboardOverTheBoxMovesTheViewAndBack)
{
    EditBox* box = addBox(50, 100);
    // The resting place is read and not assumed, so the checks below measure movement alone.
    const float restingY = host()->getFrame().origin.y;
    tap(100, 120);
    // The keyboard of the text input alone is zero-high: nothing moves.
    EXPECT_EQ(host()->getFrame().origin.y, restingY);

    // The two lines sit on different frames, so the shown state can be checked before the hide is
    // played.
    ASSERT_TRUE(stage.input->loadScript("1 keyboard show 216\n2 keyboard hide\n"));
    stage.input->playFrame(1);
    // Bottom 100 - 4 = 96 under a keyboard reaching 216.
    EXPECT_FLOAT_EQ(box->getAdjustHeight(), 120);
    // The view's origin goes down by the adjust height, the overlap of 216 - 96 = 120, and comes
    // back by the same amount.
    EXPECT_FLOAT_EQ(host()->getFrame().origin.y, restingY - 120);
    stage.input->playFrame(2);
    EXPECT_FLOAT_EQ(host()->getFrame().origin.y, restingY);

    // Shown again, then the edit ends with Enter: the view returns too.
    stage.input->keyboard(true, 216);
    EXPECT_FLOAT_EQ(host()->getFrame().origin.y, restingY - 120);
    stage.input->pressKey(HostView::Key::ENTER);
    // No hide was played here, so the end of the edit alone has to undo the shift.
    EXPECT_FLOAT_EQ(host()->getFrame().origin.y, restingY);

    // A box that is not being edited moves nothing; one clear of the
    // keyboard keeps its old adjust height.
    stage.input->keyboard(true, 216);
    EXPECT_FLOAT_EQ(host()->getFrame().origin.y, restingY);
    // Hides the keyboard again, so that the next part starts without one.
    stage.input->keyboard(false, 0);
    EditBox* high = addBox(50, 230);
    // Start frame, end frame and duration. The end frame's top, at 216, is what the box compares
    // itself with.
    IMEKeyboardNotificationInfo info{Rect::ZERO, Rect(0, 0, 512, 216), 0.25f};
    // Called directly, as this box is not being edited. Its bottom less 4 is 226, above 216, so
    // the height stays at its initial 0.
    high->keyboardWillShow(info);
    EXPECT_FLOAT_EQ(high->getAdjustHeight(), 0);
}

TEST_F(EditBoxStageTest, HandlersRemovingTheBoxRunClean)
{
    // The box is removed (and freed: nothing else holds it) by its handler
    // at each event in turn; the steps after the handler must not touch it.
    for (const char* at : {"began", "changed", "ended", "return"}) {
        SCOPED_TRACE(at);
        engine->events.clear();
        EditBox* box = addBox(100, 100);
        // The name at is captured by value and the box by reference, so that the handler can clear
        // the pointer the loop checks afterwards.
        engine->onEvent = [&, at](const std::string& name) {
            // The null check makes the removal happen once: "changed", for one, could come again
            // after the box is gone.
            if (name == at && box) {
                box->removeFromParent();
                box = nullptr;
            }
        };
        // The same input runs in each round, whichever event removes the box; once it is gone, the
        // remaining steps must find nothing to act on.
        tap(150, 120);
        stage.frame();
        stage.input->typeText("a");
        stage.frame();
        stage.input->pressKey(HostView::Key::ENTER);
        stage.frame();
        stage.frame();
        // Null proves that the awaited event really came; without this, a round in which the
        // handler did not fire would pass unnoticed.
        EXPECT_EQ(box, nullptr);
        EXPECT_EQ(IMEDispatcher::sharedDispatcher()->getAttachedDelegate(), nullptr);
        // The timer and later input find nothing freed.
        for (int i = 0; i < 8; ++i)
            stage.frame();
        stage.input->typeText("b");
        tap(150, 120);
        // The hook refers to this round's box variable, so it has to go before the variable does.
        engine->onEvent = nullptr;
    }
}

TEST_F(EditBoxStageTest, ABoxDestroyedWhileEditingEndsSilently)
{
    EditBox* box = EditBox::create(Size(200, 40), static_cast<Scale9Sprite*>(nullptr));
    ASSERT_NE(box, nullptr);
    // The box is not in the scene, so this reference is what keeps it alive once the frame below
    // drains the autorelease pool.
    box->retain();
    box->registerScriptEditBoxHandler(9);
    // With no place in the scene the box cannot be hit by a touch, so the end of one is passed to
    // it by hand.
    box->touchDownAction(box, Widget::TouchEventType::ENDED);
    ASSERT_TRUE(box->getImpl()->isEditing());
    stage.frame();
    EXPECT_EQ(engine->events, std::vector<std::string>{"began 9"});
    stage.input->keyboard(true, 300);

    const float movedY = host()->getFrame().origin.y;
    // Makes sure the keyboard did shift the view, or the return to 0 checked below would prove
    // nothing.
    EXPECT_LT(movedY, 0);

    // Drops the last reference in the middle of the edit, so the destructor has to do the cleaning
    // up.
    box->release();
    stage.frame();
    // Still just the "began": a box being destroyed must not send "ended" or "return", whose
    // source would be a dying object.
    EXPECT_EQ(engine->events, std::vector<std::string>{"began 9"});
    EXPECT_EQ(host()->getFrame().origin.y, 0);
    // The handler is given back to the script engine even though unregister was not called.
    EXPECT_EQ(engine->removed, std::vector<int>{9});
    EXPECT_FALSE(host()->isFirstResponder());
    EXPECT_EQ(IMEDispatcher::sharedDispatcher()->getAttachedDelegate(), nullptr);
    // Would reach freed memory if the box were still attached anywhere as the receiver of text.
    stage.input->typeText("x");
}

TEST_F(EditBoxStageTest, AMissingBackgroundIsAnEmptyNineSlice)
{
    // Covers both ways of looking up a background, by file and by sprite frame name.
    for (auto kind : {Widget::TextureResType::LOCAL, Widget::TextureResType::PLIST}) {
        EditBox* box = EditBox::create(Size(120, 30), "no-such-background", kind);
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->getBackgroundSprite(), nullptr);
        stage.scene->addChild(box);
        stage.frame();
        // The sprite takes the box's size even without a picture, so layout does not depend on the
        // image being found.
        EXPECT_TRUE(box->getBackgroundSprite()->getContentSize().equals(Size(120, 30)));
    }
}

// ---- what the box forwards to its implementation ----

std::vector<std::string> editBoxCalls;
// These live outside the class because the implementation is made inside EditBox::create, before a
// test could reach the object to set it up.
bool editBoxInitResult = true;
// Null stands for an implementation without text, which the box has to turn into an empty string.
const char* editBoxImplText = nullptr;

// Records every call the edit box makes.
class EditBoxRecordingImpl : public EditBoxImpl {
public:
    using EditBoxImpl::EditBoxImpl;
    void note(const std::string& call) { editBoxCalls.push_back(call); }
    // Building a std::string from a null pointer is undefined, so null gets a visible name in the
    // record.
    static std::string s(const char* text) { return text ? text : "(null)"; }

    bool initWithSize(const Size& size) override
    {
        // Sizes and positions are cut to whole numbers to keep the records short, so use whole
        // values in tests that compare them.
        note("initWithSize " + std::to_string(int(size.width)) + "x" + std::to_string(int(size.height)));
        return editBoxInitResult;
    }
    void setFont(const char* name, int size) override { note("setFont " + s(name) + " " + std::to_string(size)); }
    void setFontColor(const Color3B& c) override { note("setFontColor " + std::to_string(c.r)); }
    void setPlaceholderFont(const char* name, int size) override
    {
        note("setPlaceholderFont " + s(name) + " " + std::to_string(size));
    }
    void setPlaceholderFontColor(const Color3B& c) override { note("setPlaceholderFontColor " + std::to_string(c.r)); }
    void setInputMode(int mode) override { note("setInputMode " + std::to_string(mode)); }
    void setInputFlag(int flag) override { note("setInputFlag " + std::to_string(flag)); }
    void setMaxLength(int n) override { note("setMaxLength " + std::to_string(n)); }
    // Differs from the limit set below, so a box answering 4 must have taken it from its own
    // store.
    int getMaxLength() override { return -1; }
    void setReturnType(int type) override { note("setReturnType " + std::to_string(type)); }
    bool isEditing() override { return false; }
    void setText(const char* text) override { note("setText " + s(text)); }
    const char* getText() override { return editBoxImplText; }
    void setPlaceHolder(const char* text) override { note("setPlaceHolder " + s(text)); }
    void doAnimationWhenKeyboardMove(float, float distance) override
    {
        note("move " + std::to_string(int(distance)));
    }
    void openKeyboard() override { note("openKeyboard"); }
    void closeKeyboard() override { note("closeKeyboard"); }
    void setPosition(const Vec2& p) override { note("setPosition " + std::to_string(int(p.x))); }
    void setVisible(bool v) override { note(std::string("setVisible ") + (v ? "1" : "0")); }
    void setContentSize(const Size& size) override { note("setContentSize " + std::to_string(int(size.width))); }
    // std::to_string writes six decimals for a float, so an anchor of 1 is recorded as "1.000000".
    void setAnchorPoint(const Vec2& p) override { note("setAnchorPoint " + std::to_string(p.x)); }
    // This and the other empty overrides leave no record, so the exact lists compared below do not
    // depend on when or how often they run.
    void updatePosition(float) override {}
    void visit() override {}
    void onEnter() override { note("onEnter"); }
    void refreshIdleLabels() override {}
    void onEndEditing() override {}
};

// A plain function, in the form the factory setter takes.
EditBoxImpl* makeRecordingImpl(EditBox* box)
{
    return new EditBoxRecordingImpl(box);
}

class EditBoxForwardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The records and settings are globals, so each test has to start by putting them back.
        editBoxCalls.clear();
        editBoxInitResult = true;
        editBoxImplText = nullptr;
        // Must be in place before a box is created, since creation is when the implementation is
        // made.
        setEditBoxImplFactory(makeRecordingImpl);
        ScriptEngineManager::getInstance()->setScriptEngine(engine = new EditBoxEventEngine());
    }
    void TearDown() override
    {
        setEditBoxImplFactory(nullptr);
        ScriptEngineManager::destroyInstance();
        // These tests run no main loop that would drain the pool, so the boxes returned by create
        // are released here.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    EditBoxEventEngine* engine = nullptr;
};

TEST_F(EditBoxForwardTest, InitialisationReachesTheImplementationOnlyOnceItExists)
{
    EditBox* box = EditBox::create(Size(100, 20), static_cast<Scale9Sprite*>(nullptr));
    ASSERT_NE(box, nullptr);
    ASSERT_FALSE(editBoxCalls.empty());
    // The size comes first: a setter called earlier in the box's own set-up, before there is an
    // implementation, must not show up ahead of it. Later calls are not pinned down.
    EXPECT_EQ(editBoxCalls[0], "initWithSize 100x20");
    EXPECT_EQ(editBoxCalls[1], "setInputMode 0");
    EXPECT_EQ(editBoxCalls[2], "setContentSize 100");
    EXPECT_EQ(editBoxCalls[3], "setPosition 0");

    // A failing native field fails creation.
    editBoxInitResult = false;
    EXPECT_EQ(EditBox::create(Size(100, 20), "x.png"), nullptr);
}

TEST_F(EditBoxForwardTest, SettingsAreStoredAndForwardedByTheirRules)
{
    EditBox* box = EditBox::create(Size(100, 20), static_cast<Scale9Sprite*>(nullptr));
    ASSERT_NE(box, nullptr);
    using Calls = std::vector<std::string>;
    // The steps run in order on one box and build on each other: "then size" gets its call because
    // "name first" left Serif behind. Keep the order when adding a step.
    const struct {
        const char* what;
        std::function<void()> act;
        Calls calls;
    } steps[] = {
        // A font name alone waits for a size, and the other way round.
        {"name first", [&] { box->setFontName("Serif"); }, {}},
        {"then size", [&] { box->setFontSize(12); }, {"setFont Serif 12"}},
        {"both", [&] { box->setFont("Mono", 14); }, {"setFont Mono 14"}},
        {"placeholder size first", [&] { box->setPlaceholderFontSize(18); }, {}},
        {"then its name", [&] { box->setPlaceholderFontName("Sans"); }, {"setPlaceholderFont Sans 18"}},
        {"colours", [&] { box->setFontColor(Color3B(9, 0, 0)); box->setPlaceholderFontColor(Color3B(8, 0, 0)); },
         {"setFontColor 9", "setPlaceholderFontColor 8"}},
        {"null texts", [&] { box->setText(nullptr); box->setPlaceHolder(nullptr); }, {}},
        {"texts", [&] { box->setText("t"); box->setPlaceHolder("p"); }, {"setText t", "setPlaceHolder p"}},
        {"keyboard", [&] {
             // The enum values reach the implementation as plain ints, which is why the expected
             // calls carry numbers.
             box->setInputMode(EditBox::InputMode::URL);
             box->setInputFlag(EditBox::InputFlag::SENSITIVE);
             box->setReturnType(EditBox::KeyboardReturnType::GO);
             box->setMaxLength(4);
         }, {"setInputMode 4", "setInputFlag 1", "setReturnType 4", "setMaxLength 4"}},
        {"touches other than an end", [&] {
             // Only the end of a touch may open the keyboard; the next step sends that one by
             // itself.
             for (auto t : {Widget::TouchEventType::BEGAN, Widget::TouchEventType::MOVED, Widget::TouchEventType::CANCELED})
                 box->touchDownAction(box, t);
         }, {}},
        {"a touch end", [&] { box->touchDownAction(box, Widget::TouchEventType::ENDED); }, {"openKeyboard"}},
        {"node changes", [&] {
             box->setVisible(false);
             box->setAnchorPoint(Vec2(1, 0));
             box->setPosition(Vec2(30, 0));
         }, {"setVisible 0", "setAnchorPoint 1.000000", "setPosition 30"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // Emptied for each step, so creation and the earlier steps do not leak into the
        // comparison.
        editBoxCalls.clear();
        step.act();
        EXPECT_EQ(editBoxCalls, step.calls);
    }
    // The placeholder and the limit are read from what the box stored, as the recorder keeps
    // neither.
    EXPECT_STREQ(box->getPlaceHolder(), "p");
    EXPECT_EQ(box->getMaxLength(), 4);
    // Although "t" was set above, the box asks the implementation, which still has null, and so
    // gives an empty string. The next two lines show the same path with a real text.
    EXPECT_STREQ(box->getText(), "");
    editBoxImplText = "typed";
    EXPECT_STREQ(box->getText(), "typed");

    // Keyboard avoidance: the box's bottom 100 up, a keyboard reaching 216.
    box->setPosition(Vec2(0, 100));
    editBoxCalls.clear();
    IMEKeyboardNotificationInfo info{Rect::ZERO, Rect(0, 0, 320, 216), 0.25f};
    // The anchor's y is 0 from the steps above, so y 100 is the bottom edge: 216 - (100 - 4) =
    // 120. Hiding moves by the negative of the same distance.
    box->keyboardWillShow(info);
    box->keyboardWillHide(info);
    EXPECT_EQ(editBoxCalls, (Calls{"move 120", "move -120"}));

    // A second handler removes the first from the script engine.
    box->registerScriptEditBoxHandler(3);
    box->registerScriptEditBoxHandler(4);
    // Registering 3 removed nothing, as no handler was set before it; registering 4 removed 3.
    EXPECT_EQ(engine->removed, std::vector<int>{3});
    box->unregisterScriptEditBoxHandler();
    EXPECT_EQ(engine->removed, (std::vector<int>{3, 4}));
    // 0 means that no handler is set.
    EXPECT_EQ(box->getScriptEditBoxHandler(), 0);
}

// ---- the native field's frame on a scaled view ----

TEST(EditBoxFrameTest, FieldFrameFollowsTheScreenPlacementFormula)
{
    // 320 x 480 points at 2 pixels a point, a 300 x 400 design shown whole:
    // 2.133 pixels a unit and a viewport 53.3 pixels up.
    cc::GLView::resetTouchSlots();
    corvid::test::ManualClock clock;
    GLViewImpl* view = GLViewImpl::createHeadless("edit box frame", Rect(0, 0, 320, 480), 2.0f);
    ASSERT_NE(view, nullptr);
    Director* director = Director::getInstance();
    // The director reads time from this clock, so time passes by exactly what step adds.
    director->setClock(corvid::test::readingClock(clock.micros));
    director->setOpenGLView(view);
    // The surface is 640 x 960 pixels. 640 / 300 = 2.133 is smaller than 960 / 400 = 2.4 and wins;
    // the design is then 853.3 pixels high, and half of the 106.7 left over gives the 53.3.
    view->setDesignResolutionSize(300, 400, ResolutionPolicy::SHOW_ALL);
    // Guards the set-up: without an offset viewport, a formula that forgot the offset would pass
    // as well.
    ASSERT_GT(view->getViewPortRect().origin.y, 50);
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    auto step = [&] {
        // One step is the 0.1 s within which the field has to catch up with its box.
        clock.advance(0.1);
        director->mainLoop();
    };
    step();

    Node* parent = Node::create();
    // An offset and a scale on the parent make the box's own position differ from its place on
    // screen, so the whole chain of transforms is put to use.
    parent->setPosition(Vec2(10, 20));
    parent->setScale(1.5f);
    scene->addChild(parent);
    EditBox* box = EditBox::create(Size(100, 30), static_cast<Scale9Sprite*>(nullptr));
    ASSERT_NE(box, nullptr);
    box->setPosition(Vec2(60, 70));
    parent->addChild(box);
    step();
    step();

    // In order: view size, pixels a point, design size, parent position and scale, then the box's
    // position, anchor and size. The anchor is the default middle, as the code above sets none.
    std::istringstream want(editBoxModel("frame 320 480 2 300 400 10 20 1.5 60 70 0.5 0.5 100 30"));
    float x, y, w, h;
    ASSERT_TRUE(want >> x >> y >> w >> h);
    const Rect frame = linuxImpl(box)->getTextField()->getFrame();
    EXPECT_NEAR(frame.origin.x, x, 1e-3);
    EXPECT_NEAR(frame.origin.y, y, 1e-3);
    EXPECT_NEAR(frame.size.width, w, 1e-3);
    EXPECT_NEAR(frame.size.height, h, 1e-3);

    // Moving an ancestor is followed within 0.1 s.
    parent->setPosition(Vec2(30, 20));
    step();
    // The parent moved 20 design units, at 2.133 pixels each and 2 pixels a point, which makes
    // 21.33 points. Its own scale does not enter, as it does not affect its own position.
    EXPECT_NEAR(linuxImpl(box)->getTextField()->getFrame().origin.x, x + 20 * view->getScaleX() / 2, 1e-3);

    cc::GLView::resetTouchSlots();
    // This test has no fixture, so it takes down the director itself, then drains the pool for
    // whatever was still waiting there.
    Director::destroyInstance();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
