// Text input dispatch: attaching and detaching delegates through their own
// answers, typed text and backspace to the attached one, keyboard
// notifications to every delegate.

#include "base/IMEDispatcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <string>
#include <vector>

using namespace cc;

namespace {

std::vector<std::string> g_log;

// A text field: keeps UTF-8 text and deletes whole characters backwards.
class Field : public IMEDelegate {
public:
    Field(std::string name, bool canAttach, bool canDetach)
        : name(std::move(name))
        , canAttach(canAttach)
        , canDetach(canDetach)
    {
    }

    std::string name;
    bool canAttach;
    bool canDetach;
    std::string text;
    float lastDuration = -1;

protected:
    bool canAttachWithIME() override
    {
        g_log.push_back(name + " canAttach");
        return canAttach;
    }
    void didAttachWithIME() override { g_log.push_back(name + " didAttach"); }
    bool canDetachWithIME() override
    {
        g_log.push_back(name + " canDetach");
        return canDetach;
    }
    void didDetachWithIME() override { g_log.push_back(name + " didDetach"); }
    void insertText(const char* bytes, size_t len) override { text.append(bytes, len); }
    void deleteBackward() override
    {
        // Drop continuation bytes (10xxxxxx), then the lead byte.
        while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
            text.pop_back();
        if (!text.empty())
            text.pop_back();
    }
    const std::string& getContentText() override { return text; }
    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override
    {
        lastDuration = info.duration;
        g_log.push_back(name + " willShow");
    }
    void keyboardDidHide(IMEKeyboardNotificationInfo&) override { g_log.push_back(name + " didHide"); }
};

class IMEDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override { g_log.clear(); }
    IMEDispatcher* ime = IMEDispatcher::sharedDispatcher();
};

TEST_F(IMEDispatcherTest, PlainDelegateCannotAttach)
{
    struct Plain : IMEDelegate {
        int inserts = 0;
        void insertText(const char*, size_t) override { ++inserts; }
    } plain;
    EXPECT_TRUE(ime->hasDelegate(&plain));
    EXPECT_FALSE(plain.attachWithIME());
    EXPECT_EQ(ime->getAttachedDelegate(), nullptr);
    ime->dispatchInsertText("x", 1);
    EXPECT_EQ(plain.inserts, 0);
    EXPECT_FALSE(plain.detachWithIME());
}

TEST_F(IMEDispatcherTest, TypedUtf8TextAndBackspaceGoToTheAttachedField)
{
    Field field("F", true, true);
    Field other("O", true, true);
    ASSERT_TRUE(field.attachWithIME());
    EXPECT_EQ(ime->getAttachedDelegate(), &field);

    const std::string typed = "h\xC3\xA9llo \xE4\xB8\xAD\xF0\x9F\x98\x80"; // "héllo 中😀"
    ime->dispatchInsertText(typed.data(), typed.size());
    EXPECT_EQ(field.text, typed);
    EXPECT_EQ(other.text, "");
    EXPECT_EQ(ime->getContentText(), typed);

    ime->dispatchDeleteBackward(); // the 4-byte emoji
    EXPECT_EQ(field.text, "h\xC3\xA9llo \xE4\xB8\xAD");
    ime->dispatchDeleteBackward(); // the 3-byte character
    ime->dispatchDeleteBackward(); // the space
    for (int i = 0; i < 3; ++i)
        ime->dispatchDeleteBackward(); // "llo"
    EXPECT_EQ(field.text, "h\xC3\xA9");
    ime->dispatchDeleteBackward(); // the 2-byte é
    EXPECT_EQ(field.text, "h");

    // Empty or null text is never delivered.
    ime->dispatchInsertText("", 0);
    ime->dispatchInsertText(nullptr, 3);
    ime->dispatchInsertText("abc", 0);
    EXPECT_EQ(field.text, "h");

    ASSERT_TRUE(field.detachWithIME());
    ime->dispatchInsertText("z", 1);
    ime->dispatchDeleteBackward();
    EXPECT_EQ(field.text, "h");
}

TEST_F(IMEDispatcherTest, SwitchingAsksTheOldFieldFirst)
{
    Field a("A", true, false);
    Field b("B", true, true);
    ASSERT_TRUE(a.attachWithIME());
    g_log.clear();

    // A refuses to let go: B is not even asked.
    EXPECT_FALSE(b.attachWithIME());
    EXPECT_EQ(g_log, (std::vector<std::string>{"A canDetach"}));
    EXPECT_EQ(ime->getAttachedDelegate(), &a);

    // A agrees, B refuses: A stays attached.
    a.canDetach = true;
    b.canAttach = false;
    g_log.clear();
    EXPECT_FALSE(b.attachWithIME());
    EXPECT_EQ(g_log, (std::vector<std::string>{"A canDetach", "B canAttach"}));
    EXPECT_EQ(ime->getAttachedDelegate(), &a);

    // Both agree: A is detached before B is attached.
    b.canAttach = true;
    g_log.clear();
    EXPECT_TRUE(b.attachWithIME());
    EXPECT_EQ(g_log, (std::vector<std::string>{"A canDetach", "B canAttach", "A didDetach", "B didAttach"}));
    EXPECT_EQ(ime->getAttachedDelegate(), &b);

    // Detaching a field that is not attached fails without asking it.
    g_log.clear();
    EXPECT_FALSE(a.detachWithIME());
    EXPECT_TRUE(g_log.empty());

    // Re-attaching the attached field runs the whole sequence on it.
    EXPECT_TRUE(b.attachWithIME());
    EXPECT_EQ(g_log, (std::vector<std::string>{"B canDetach", "B canAttach", "B didDetach", "B didAttach"}));

    // A field that refuses to detach stays attached.
    b.canDetach = false;
    EXPECT_FALSE(b.detachWithIME());
    EXPECT_EQ(ime->getAttachedDelegate(), &b);
    b.canDetach = true;
    EXPECT_TRUE(b.detachWithIME());
}

TEST_F(IMEDispatcherTest, DestroyingTheAttachedFieldDetachesSilently)
{
    auto field = std::make_unique<Field>("F", true, true);
    ASSERT_TRUE(field->attachWithIME());
    Field* raw = field.get();
    g_log.clear();
    field.reset();
    EXPECT_TRUE(g_log.empty()); // no didDetach
    EXPECT_FALSE(ime->hasDelegate(raw));
    EXPECT_EQ(ime->getAttachedDelegate(), nullptr);
    ime->dispatchInsertText("lost", 4); // goes nowhere
    ime->dispatchDeleteBackward();
}

TEST_F(IMEDispatcherTest, KeyboardNotificationsReachEveryFieldNewestFirst)
{
    Field first("1", false, false);
    Field second("2", false, false);
    Field third("3", false, false);
    IMEKeyboardNotificationInfo info{Rect(0, 0, 320, 0), Rect(0, 0, 320, 216), 0.25f};
    ime->dispatchKeyboardWillShow(info);
    ime->dispatchKeyboardDidShow(info);
    ime->dispatchKeyboardWillHide(info);
    ime->dispatchKeyboardDidHide(info);
    EXPECT_EQ(g_log, (std::vector<std::string>{"3 willShow", "2 willShow", "1 willShow", "3 didHide", "2 didHide", "1 didHide"}));
    EXPECT_EQ(first.lastDuration, 0.25f);
}

TEST_F(IMEDispatcherTest, FieldDestroyedByANotificationIsSkipped)
{
    // A notification handler that destroys another field (a form closing
    // when the keyboard hides) must not leave the walk on a dead delegate.
    auto victim = std::make_unique<Field>("victim", false, false);
    struct Closer : Field {
        using Field::Field;
        std::unique_ptr<Field>* target = nullptr;
        void keyboardDidHide(IMEKeyboardNotificationInfo& info) override
        {
            Field::keyboardDidHide(info);
            target->reset();
        }
    } closer("closer", false, false); // newest: notified first
    closer.target = &victim;
    IMEKeyboardNotificationInfo info{Rect(), Rect(), 0};
    ime->dispatchKeyboardDidHide(info);
    EXPECT_EQ(g_log, (std::vector<std::string>{"closer didHide"}));
    EXPECT_EQ(victim, nullptr);
}

TEST_F(IMEDispatcherTest, ListHasNoDuplicatesAndIgnoresNull)
{
    Field f("F", true, true);
    ime->addDelegate(&f);
    ime->addDelegate(nullptr);
    ime->removeDelegate(nullptr);
    EXPECT_FALSE(ime->attachDelegateWithIME(nullptr));
    EXPECT_FALSE(ime->detachDelegateWithIME(nullptr));
    IMEKeyboardNotificationInfo info{Rect(), Rect(), 0};
    ime->dispatchKeyboardWillShow(info);
    EXPECT_EQ(g_log, (std::vector<std::string>{"F willShow"}));

    // A removed delegate can no longer be attached.
    ime->removeDelegate(&f);
    EXPECT_FALSE(f.attachWithIME());
    ime->addDelegate(&f); // so that its destructor finds it again
}

} // namespace
