// The text-field widget on the headless stage: taps and text come through the
// host's input path; limits in code points against Python's slicing, events
// polled once a frame, password masks, the touch area, and listeners that
// remove the field.

#include "ControlStage.h"

#include "base/IMEDispatcher.h"
#include "base/Touch.h"
#include "ui/UITextField.h"

#include <sstream>

using namespace cc;
using namespace cc::ui;
using corvid::test::ControlStageTest;

namespace {

using FieldEvent = TextField::EventType;

class TextFieldTest : public ControlStageTest {
protected:
    // A field of 200 x 40 centred at (256, 128), on stage, its events
    // recorded.
    TextField* field()
    {
        TextField* f = TextField::create("name", "DejaVu Sans", 20);
        f->ignoreContentAdaptWithSize(false);
        f->setContentSize(Size(200, 40));
        f->setPosition(Vec2(256, 128));
        f->addEventListener([this](Ref*, FieldEvent type) { events.push_back(int(type)); });
        stage.scene->addChild(f);
        stage.frame();
        return f;
    }
    void tap(float x, float y)
    {
        stage.down(x, y);
        stage.up(x, y);
    }
    std::vector<int> takeEvents()
    {
        std::vector<int> out;
        out.swap(events);
        return out;
    }

    std::vector<int> events;
};

std::pair<float, float> fieldWH(const Size& s) { return {s.width, s.height}; }

std::string fieldHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out.empty() ? "-" : out;
}

TEST_F(TextFieldTest, LimitsKeepWhatCodePointSlicingKeeps)
{
    // Present text, then what comes in; CJK, emoji (four bytes), a joined
    // emoji sequence and mixed widths.
    const std::vector<std::pair<std::string, std::string>> samples = {
        {"", "\xe6\xbc\xa2\xe5\xad\x97\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88"},
        {"", "\xf0\x9f\x98\x80\xf0\x9f\x98\x83\xf0\x9f\x98\x84\xf0\x9f\x98\x81\xf0\x9f\x98\x86\xf0\x9f\x98\x85"},
        {"", "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7x"},
        {"a", "\xf0\x9f\x98\x80\xe6\xbc\xa2" "b\xc3\xa9\xe5\xad\x97"},
        {"ab", "\xe6\xbc\xa2\xe5\xad\x97\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88"},
    };
    // Python keeps (present + incoming)[:limit] of code points.
    corvid::test::TempDir dir;
    std::string script = "import sys\nfor line in open(sys.argv[1]):\n"
                         "    limit, present, incoming = line.split()\n"
                         "    un = lambda h: b'' if h == '-' else bytes.fromhex(h)\n"
                         "    s = (un(present) + un(incoming)).decode('utf-8')\n"
                         "    print((s[:int(limit)].encode('utf-8').hex() or '-'))\n";
    std::string cases;
    for (int limit : {3, 5})
        for (const auto& s : samples)
            cases += std::to_string(limit) + " " + fieldHex(s.first) + " " + fieldHex(s.second) + "\n";
    corvid::test::writeFile(dir.file("slice.py"), script);
    corvid::test::writeFile(dir.file("cases.txt"), cases);
    ASSERT_EQ(corvid::test::run("/usr/bin/python3 " + dir.file("slice.py") + " " + dir.file("cases.txt") + " > " +
                                dir.file("want.txt")),
              0);
    std::istringstream want(corvid::test::readFile(dir.file("want.txt")));

    for (int limit : {3, 5}) {
        for (const auto& s : samples) {
            std::string kept;
            ASSERT_TRUE(want >> kept);
            // Typed one code point at a time, and committed whole by the
            // input method.
            for (bool whole : {false, true}) {
                TextField* f = field();
                f->setMaxLengthEnabled(true);
                f->setMaxLength(limit);
                f->setString(s.first);
                tap(256, 128);
                ASSERT_EQ(IMEDispatcher::sharedDispatcher()->getAttachedDelegate(),
                          static_cast<IMEDelegate*>(f->getTextFieldRenderer()));
                if (whole)
                    stage.view->getHostView()->insertText(s.second);
                else
                    ASSERT_TRUE(stage.input->typeText(s.second));
                stage.frame();
                EXPECT_EQ(fieldHex(f->getString()), kept)
                    << "limit " << limit << " present " << fieldHex(s.first) << " typed "
                    << fieldHex(s.second) << (whole ? " whole" : " by code point");
                // A newline never counts against the limit: it closes the
                // keyboard.
                stage.input->pressKey(HostView::Key::ENTER);
                EXPECT_EQ(IMEDispatcher::sharedDispatcher()->getAttachedDelegate(), nullptr);
                EXPECT_EQ(fieldHex(f->getString()), kept);
                f->removeFromParent();
            }
        }
    }
}

TEST_F(TextFieldTest, EventsArePolledOnceAFrameInOrder)
{
    TextField* f = field();
    tap(256, 128);
    ASSERT_TRUE(stage.input->typeText("abc"));
    EXPECT_TRUE(takeEvents().empty()) << "no listener runs inside the keyboard callbacks";
    stage.frame();
    EXPECT_EQ(takeEvents(), (std::vector<int>{0, 2}));
    EXPECT_EQ(f->getString(), "abc");
    stage.input->pressKey(HostView::Key::BACKSPACE);
    stage.input->pressKey(HostView::Key::BACKSPACE);
    stage.frame();
    EXPECT_EQ(takeEvents(), (std::vector<int>{3}));
    EXPECT_EQ(f->getString(), "a");
    // A touch elsewhere closes the keyboard; the event follows next frame.
    tap(20, 20);
    EXPECT_TRUE(takeEvents().empty());
    stage.frame();
    EXPECT_EQ(takeEvents(), (std::vector<int>{1}));
    stage.frame();
    EXPECT_TRUE(takeEvents().empty());

    // Setting text fires nothing on a plain field, an insert on a password
    // field (the text goes in through the renderer's insertion).
    f->setString("xyz");
    stage.frame();
    EXPECT_TRUE(takeEvents().empty());
    f->setPasswordEnabled(true);
    f->setString("xyz");
    stage.frame();
    EXPECT_EQ(takeEvents(), (std::vector<int>{2}));
}

TEST_F(TextFieldTest, PasswordMaskAndStyleText)
{
    TextField* f = field();
    EXPECT_EQ(f->getStringLength(), 4); // the place holder "name"
    EXPECT_EQ(TextField::create()->getStringLength(), 16);
    f->setPasswordEnabled(true);
    f->setMaxLengthEnabled(true);
    f->setMaxLength(4);
    f->setString("secret");
    EXPECT_EQ(f->getString(), "secr");
    EXPECT_EQ(f->getTextFieldRenderer()->Label::getString(), "****");
    // Only one printable ASCII character is a mask; the widget keeps what it
    // was given either way.
    struct {
        const char* style;
        const char* shown;
    } styles[] = {
        {"#", "####"}, {"ab", "####"}, {"", "####"}, {" ", "####"}, {"\x7f", "####"},
        {"\xc3\xa9", "####"}, {"~", "~~~~"},
    };
    for (const auto& s : styles) {
        f->setPasswordStyleText(s.style);
        EXPECT_STREQ(f->getPasswordStyleText(), s.style);
        EXPECT_EQ(f->getTextFieldRenderer()->Label::getString(), s.shown) << "style " << fieldHex(s.style);
    }
    // Typing past the limit is dropped and the mask shown again.
    tap(256, 128);
    ASSERT_TRUE(stage.input->typeText("zz"));
    EXPECT_EQ(f->getString(), "secr");
    stage.input->pressKey(HostView::Key::BACKSPACE);
    EXPECT_EQ(f->getString(), "sec");
    EXPECT_EQ(f->getTextFieldRenderer()->Label::getString(), "~~~");
}

TEST_F(TextFieldTest, TouchAreaAndTruncatedSizes)
{
    TextField* f = field();
    f->setTouchAreaEnabled(true);
    f->setTouchSize(Size(100, 40));
    EXPECT_EQ(fieldWH(f->getTouchSize()), fieldWH(Size(100, 40)));
    EXPECT_TRUE(f->hitTest(f->convertToWorldSpace(Vec2(-50, -20))));
    EXPECT_TRUE(f->hitTest(f->convertToWorldSpace(Vec2(50, 20))));
    EXPECT_FALSE(f->hitTest(f->convertToWorldSpace(Vec2(-50.1f, 0))));
    EXPECT_FALSE(f->hitTest(f->convertToWorldSpace(Vec2(0, 20.1f))));

    // Sizes go to the label as unsigned pixel counts: negative ones are 0.
    f->setContentSize(Size(-30, 12.7f));
    stage.frame();
    EXPECT_EQ(fieldWH(f->getTextFieldRenderer()->getDimensions()), fieldWH(Size(0, 12)));
    EXPECT_EQ(f->getTextFieldRenderer()->getPosition(), Vec2(-15, 6.35f));
}

TEST_F(TextFieldTest, CloneCopiesLimitsMaskAndListener)
{
    TextField* f = field();
    f->setMaxLengthEnabled(true);
    f->setMaxLength(3);
    f->setPasswordEnabled(true);
    f->setPasswordStyleText("#");
    f->setString("hello");
    auto* copy = dynamic_cast<TextField*>(f->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDescription(), "TextField");
    EXPECT_EQ(copy->getString(), "hel");
    EXPECT_TRUE(copy->isPasswordEnabled());
    EXPECT_EQ(copy->getMaxLength(), 3);
    EXPECT_STREQ(copy->getPasswordStyleText(), "#");
    EXPECT_EQ(copy->getFontName(), "DejaVu Sans");
    EXPECT_EQ(copy->getFontSize(), 20);
    EXPECT_EQ(copy->getPlaceHolder(), "name");
}

// Listeners that remove the field and drop the last reference to it: every
// step after them must find it alive (AddressSanitizer reports otherwise).
TEST_F(TextFieldTest, ListenersRemovingTheFieldRunClean)
{
    // An event listener removing it while more flags wait in the frame.
    TextField* f = field();
    tap(256, 128);
    ASSERT_TRUE(stage.input->typeText("q"));
    stage.input->pressKey(HostView::Key::BACKSPACE);
    int seen = 0;
    f->addEventListener([&seen](Ref* sender, FieldEvent) {
        ++seen;
        static_cast<Node*>(sender)->removeFromParent();
    });
    stage.frame();
    EXPECT_EQ(seen, 3); // attach, insert, delete: the field lives to the end of its poll
    stage.frame();

    // A touch listener removing it at BEGAN, before the keyboard opens.
    TextField* g = field();
    g->addTouchEventListener([](Ref* sender, Widget::TouchEventType type) {
        if (type == Widget::TouchEventType::BEGAN)
            static_cast<Node*>(sender)->removeFromParent();
    });
    tap(256, 128);
    stage.frame();
    EXPECT_EQ(IMEDispatcher::sharedDispatcher()->getAttachedDelegate(), nullptr);

    // The same with the began handling entered directly, as a container
    // passing a touch on does.
    TextField* h = field();
    h->addTouchEventListener([](Ref* sender, Widget::TouchEventType type) {
        if (type == Widget::TouchEventType::BEGAN)
            static_cast<Node*>(sender)->removeFromParent();
    });
    Touch touch;
    touch.setTouchInfo(1, 256, float(corvid::test::ControlStage::kH) - 128);
    EXPECT_TRUE(h->onTouchBegan(&touch, nullptr));
    EXPECT_EQ(IMEDispatcher::sharedDispatcher()->getAttachedDelegate(), nullptr);
}

} // namespace
