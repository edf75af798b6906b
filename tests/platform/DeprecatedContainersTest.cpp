// The older reference-counted containers (__String, __Array, __Dictionary)
// and the km matrix-stack calls over the director's model-view stack.

#include "base/AutoreleasePool.h"
#include "platform/DeprecatedArray.h"
#include "platform/DeprecatedDictionary.h"
#include "renderer/DeprecatedMatrixStack.h"
#include "platform/DeprecatedString.h"
#include "director/Director.h"
#include "platform/FileUtils.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cc;
using corvid::test::LogCapture;
using corvid::test::TempDir;
using corvid::test::writeFile;

namespace {

// Records its id in a shared list when destroyed.
class Tracked : public Ref {
public:
    // A Tracked starts with one reference, which belongs to the code that called new. Each test
    // that creates one must release it, or its id never reaches the list.
    Tracked(std::vector<int>* deaths, int id) : _deaths(deaths), _id(id) {}
    ~Tracked() override { _deaths->push_back(_id); }

private:
    // Not owned. Ids are appended as objects die, so comparing the whole vector checks the order
    // of destruction as well as who died.
    std::vector<int>* _deaths;
    int _id;
};

class DeprecatedContainersTest : public ::testing::Test {
protected:
    // Autoreleased containers die in TearDown, after the test body: the
    // list their objects report to must outlive it.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
    // googletest builds a new fixture for each test, so this starts out empty. As a member it is
    // destroyed after TearDown has run, which keeps the pointer inside a late-dying Tracked valid.
    std::vector<int> deaths;
};

// Collects the text of the elements in index order. The cast is unchecked, so the array must hold
// nothing but __String objects; one with a Tracked in it must not be passed here.
std::vector<std::string> texts(__Array* array)
{
    std::vector<std::string> out;
    for (ssize_t i = 0; i < array->count(); ++i) {
        out.push_back(static_cast<__String*>(array->getObjectAtIndex(i))->getCString());
    }
    return out;
}

// Lists the keys in the order the loop macro visits them, which the tests expect to be insertion
// order. It suits string-keyed dictionaries: elements with integer keys report an empty string
// key.
std::vector<std::string> keysInOrder(__Dictionary* dict)
{
    std::vector<std::string> out;
    CCDICT_FOREACH(dict, element)
    {
        out.push_back(element->getStrKey());
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// __String

TEST_F(DeprecatedContainersTest, StringConversions)
{
    // The boolean is false just for the empty string, "0" and the exact lowercase "false", so
    // "False", "no" and "00" count as true. The integer is the leading number: "12abc" gives 12,
    // leading space is skipped, and text without digits gives 0.
    struct Case {
        const char* text;
        bool boolValue;
        int intValue;
    };
    const Case cases[] = {
        {"", false, 0},     {"0", false, 0},     {"false", false, 0}, {"False", true, 0},
        {"no", true, 0},    {"00", true, 0},     {"12abc", true, 12}, {"-7", true, -7},
        {" 42", true, 42},
    };
    for (const Case& c : cases) {
        __String* s = __String::create(c.text);
        EXPECT_EQ(c.boolValue, s->boolValue()) << '"' << c.text << '"';
        EXPECT_EQ(c.intValue, s->intValue()) << '"' << c.text << '"';
    }
    EXPECT_EQ(0u, __String::create("")->uintValue());
    // The negative value wraps round in 32 unsigned bits: 2^32 - 1 = 4294967295.
    EXPECT_EQ(4294967295u, __String::create("-1")->uintValue());
    EXPECT_FLOAT_EQ(1.5f, __String::create("1.5")->floatValue());
    EXPECT_DOUBLE_EQ(0.0, __String::create("")->doubleValue());
    EXPECT_DOUBLE_EQ(-2.25, __String::create("-2.25e0")->doubleValue());

    __String* s = __String::create("abc");
    EXPECT_EQ(3, s->length());
    EXPECT_EQ(0, s->compare("abc"));
    // As with strcmp, the sign carries the meaning, so the tests do not pin a magnitude. "abc"
    // sorts before "abd" and after its own prefix "ab".
    EXPECT_LT(s->compare("abd"), 0);
    EXPECT_GT(s->compare("ab"), 0);
}

TEST_F(DeprecatedContainersTest, StringCreationEqualityAndClone)
{
    // The text stops at the first zero byte: three bytes go in, but the C string is "a" and the
    // length is 1.
    const unsigned char bytes[] = {'a', 0, 'b'};
    __String* fromData = __String::createWithData(bytes, sizeof bytes);
    ASSERT_NE(nullptr, fromData);
    EXPECT_STREQ("a", fromData->getCString());
    EXPECT_EQ(1, fromData->length());
    EXPECT_EQ(nullptr, __String::createWithData(nullptr, 4));
    // This source has no terminating zero, so the string must supply its own; otherwise getCString
    // would run on past the two bytes.
    const unsigned char unterminated[] = {'x', 'y'};
    EXPECT_STREQ("xy", __String::createWithData(unterminated, 2)->getCString());

    __String* a = __String::create("same");
    // Strings are equal by text, not by address, and case matters. Null and a Ref of another class
    // compare unequal instead of failing.
    EXPECT_TRUE(a->isEqual(__String::create("same")));
    EXPECT_FALSE(a->isEqual(__String::create("Same")));
    EXPECT_FALSE(a->isEqual(nullptr));
    EXPECT_FALSE(a->isEqual(__Array::create()));

    // The clone is a separate object that already sits in the current pool, so the caller must not
    // release it without a retain of its own.
    __String* copy = a->clone();
    EXPECT_NE(a, copy);
    EXPECT_STREQ("same", copy->getCString());
    EXPECT_TRUE(PoolManager::getInstance()->getCurrentPool()->contains(copy));

    TempDir dir;
    // The count of 17 is 8 + 1 + 8 characters and leaves out the literal's terminator, so the file
    // holds the text alone and the loaded string has to end correctly by itself.
    writeFile(dir.file("text.txt"), std::string("line one\nline two", 17));
    EXPECT_STREQ("line one\nline two", __String::createWithContentsOfFile(dir.file("text.txt"))->getCString());
    // A file that cannot be found gives an empty string, not null, so the result can be
    // dereferenced directly.
    EXPECT_STREQ("", __String::createWithContentsOfFile(dir.file("missing.txt"))->getCString());
}

// ---------------------------------------------------------------------------
// __Array

TEST_F(DeprecatedContainersTest, ArrayCapacityRetainAndRelease)
{
    // A requested capacity of 0 falls back to the same 7 that create uses; other sizes, such as 3,
    // are taken as given.
    EXPECT_EQ(7, __Array::create()->capacity());
    EXPECT_EQ(7, __Array::createWithCapacity(0)->capacity());
    EXPECT_EQ(3, __Array::createWithCapacity(3)->capacity());

    // The object's count runs 1 from new, 2 in the array, 3 when added a second time, 2 after
    // removeLastObject, and still 2 after the removal that does not release. The array is empty by
    // then, so its own end cannot touch the object.
    auto* object = new Tracked(&deaths, 1);
    {
        __Array* array = __Array::createWithObject(object);
        // Balanced by the release further down. The pool's reference to the array remains and goes
        // in TearDown.
        array->retain();
        EXPECT_EQ(1, array->count());
        EXPECT_EQ(2u, object->getReferenceCount());
        array->addObject(object);
        EXPECT_EQ(3u, object->getReferenceCount());
        array->removeLastObject();
        array->removeObject(object, false); // not released: the caller keeps that reference
        EXPECT_EQ(2u, object->getReferenceCount());
        array->release();
        object->release(); // the reference removeObject handed over
    }
    EXPECT_EQ(1u, object->getReferenceCount());
    object->release();
    EXPECT_EQ((std::vector<int>{1}), deaths);
}

TEST_F(DeprecatedContainersTest, ArrayIndexOperations)
{
    __Array* array = __Array::create();
    for (const char* t : {"a", "b", "c", "d", "e"}) {
        array->addObject(__String::create(t));
    }
    array->reverseObjects();
    EXPECT_EQ((std::vector<std::string>{"e", "d", "c", "b", "a"}), texts(array));

    array->exchangeObjectAtIndex(0, 4);
    EXPECT_EQ((std::vector<std::string>{"a", "d", "c", "b", "e"}), texts(array));
    // One of the two objects is not in the array, so nothing is swapped and nothing is inserted.
    array->exchangeObject(array->getObjectAtIndex(1), __String::create("absent"));
    EXPECT_EQ((std::vector<std::string>{"a", "d", "c", "b", "e"}), texts(array));
    array->exchangeObject(array->getObjectAtIndex(1), array->getObjectAtIndex(3));
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d", "e"}), texts(array));

    // An index equal to the count is valid for insertion and appends: 5 on five elements. Compare
    // the refused index 8 on six elements below.
    array->insertObject(__String::create("x"), 5);
    array->insertObject(__String::create("y"), 0);
    EXPECT_EQ((std::vector<std::string>{"y", "a", "b", "c", "d", "e", "x"}), texts(array));
    array->fastRemoveObjectAtIndex(0); // the last element moves into the hole
    EXPECT_EQ((std::vector<std::string>{"x", "a", "b", "c", "d", "e"}), texts(array));
    EXPECT_STREQ("e", static_cast<__String*>(array->getLastObject())->getCString());
    EXPECT_EQ(2, array->getIndexOfObject(array->getObjectAtIndex(2)));
    // The search compares object addresses, so a new string with the text "a" is not found
    // although an element reads the same.
    EXPECT_EQ(-1, array->getIndexOfObject(__String::create("a")));

    // Indexes out of range are refused, not written through.
    LogCapture log;
    // Six elements are left, so valid indexes run from 0 to 5, and 6 is the first one past the
    // end.
    EXPECT_EQ(nullptr, array->getObjectAtIndex(6));
    EXPECT_EQ(nullptr, array->getObjectAtIndex(-1));
    array->removeObjectAtIndex(6);
    array->insertObject(__String::create("z"), 8);
    array->exchangeObjectAtIndex(0, 9);
    array->replaceObjectAtIndex(6, __String::create("z"));
    EXPECT_EQ((std::vector<std::string>{"x", "a", "b", "c", "d", "e"}), texts(array));
    // This is met by a single matching message; it does not show that each refused call logged
    // one.
    EXPECT_TRUE(log.contains("out of range"));

    // The smallest sizes: reversing one element keeps it, and an empty array tolerates a removal
    // and answers null for its last and random objects.
    __Array* one = __Array::create();
    one->addObject(__String::create("only"));
    one->reverseObjects();
    EXPECT_EQ(1, one->count());
    __Array* empty = __Array::create();
    empty->removeLastObject();
    EXPECT_EQ(nullptr, empty->getLastObject());
    EXPECT_EQ(nullptr, empty->getRandomObject());
}

TEST_F(DeprecatedContainersTest, ArrayReplaceReleasesTheOldObjectWhateverTheFlag)
{
    for (bool flag : {true, false}) {
        // The first pass's array stays alive in the pool until TearDown, so its replacement has
        // not reported yet. Clearing is still needed to drop the id that the first pass's old
        // object left.
        deaths.clear();
        __Array* array = __Array::create();
        auto* old = new Tracked(&deaths, 1);
        array->addObject(old);
        old->release(); // the array holds the only reference
        auto* replacement = new Tracked(&deaths, 2);
        // Here false does not hand the old reference to the caller, unlike the flag of
        // removeObject. If it did, the old object would survive with a count of 1 and the list
        // would stay empty.
        array->replaceObjectAtIndex(0, replacement, flag);
        EXPECT_EQ((std::vector<int>{1}), deaths) << flag;
        EXPECT_EQ(replacement, array->getObjectAtIndex(0));
        EXPECT_EQ(1, array->count());
        replacement->release();
    }
}

TEST_F(DeprecatedContainersTest, ArrayEqualityNeedsEqualLengths)
{
    // Array equality depends on the element objects themselves, so these two are shared between
    // the arrays instead of being created anew for each.
    Ref* a = __String::create("a");
    Ref* b = __String::create("b");
    __Array* ab = __Array::create();
    ab->addObject(a);
    ab->addObject(b);
    __Array* abCopy = __Array::create();
    abCopy->addObject(a);
    abCopy->addObject(b);
    __Array* abc = __Array::create();
    abc->addObjectsFromArray(ab);
    abc->addObject(__String::create("c"));
    __Array* ba = __Array::create();
    ba->addObject(b);
    ba->addObject(a);
    __Array* empty = __Array::create();

    EXPECT_TRUE(ab->isEqualToArray(abCopy));
    EXPECT_TRUE(ab->isEqualToArray(ab));
    EXPECT_TRUE(empty->isEqualToArray(__Array::create()));
    EXPECT_FALSE(ab->isEqualToArray(ba));
    // Both directions are checked because a comparison running over one array's length alone could
    // accept a prefix or read past the shorter array.
    EXPECT_FALSE(ab->isEqualToArray(abc)); // a prefix of the other
    EXPECT_FALSE(abc->isEqualToArray(ab)); // the other is shorter
    EXPECT_FALSE(empty->isEqualToArray(ab));
    EXPECT_FALSE(ab->isEqualToArray(nullptr));
    // Same text, different objects.
    __Array* lookalike = __Array::create();
    lookalike->addObject(__String::create("a"));
    lookalike->addObject(__String::create("b"));
    EXPECT_FALSE(ab->isEqualToArray(lookalike));
}

TEST_F(DeprecatedContainersTest, ArrayRandomObjectCloneAndFile)
{
    __Array* array = __Array::create();
    for (int i = 0; i < 5; ++i) {
        array->addObject(__String::create(std::to_string(i)));
    }
    std::vector<bool> seen(5, false);
    // The fixed seed makes the rand() sequence repeat from run to run. With 200 even draws from
    // five elements, the chance of missing a given one is 0.8^200, about 4e-20.
    srand(7);
    for (int i = 0; i < 200; ++i) {
        Ref* r = array->getRandomObject();
        ssize_t index = array->getIndexOfObject(r);
        // This has to be an ASSERT: an index of -1 cast to size_t would write far outside the
        // vector on the next line.
        ASSERT_GE(index, 0);
        seen[static_cast<size_t>(index)] = true;
    }
    EXPECT_EQ(std::vector<bool>(5, true), seen);

    // Clone: clonable elements are cloned (new objects, same text), others
    // skipped.
    auto* plain = new Tracked(&deaths, 1);
    // The object goes in the middle, so the clone must close the gap: six elements in the source,
    // five in the copy. Tracked derives from Ref alone and offers no clone.
    array->insertObject(plain, 2);
    plain->release();
    __Array* copy = __Array::createWithArray(array);
    EXPECT_EQ(5, copy->count());
    EXPECT_EQ(6, copy->capacity()); // the source count, skipped element included
    EXPECT_EQ((std::vector<std::string>{"0", "1", "2", "3", "4"}), texts(copy));
    EXPECT_FALSE(copy->containsObject(array->getObjectAtIndex(0)));
    // Cloning an empty array gives capacity 1, not the 7 that create gives.
    EXPECT_EQ(1, __Array::create()->clone()->capacity());

    // A property-list array read through the file utilities: each value's
    // string form.
    TempDir dir;
    writeFile(dir.file("list.plist"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>"
              "<string>first</string><integer>42</integer><true/></array></plist>\n");
    __Array* fromFile = __Array::createWithContentsOfFile(dir.file("list.plist"));
    ASSERT_NE(nullptr, fromFile);
    EXPECT_EQ((std::vector<std::string>{"first", "42", "true"}), texts(fromFile));
    // Handed to the pool once: one reference, released at the next drain.
    EXPECT_EQ(1u, fromFile->getReferenceCount());
    // The extra reference carries the array through the clear: 2, then 1. Had the pool held it
    // twice, the count would reach zero and the next check would read a destroyed object. The
    // clear also ends the arrays made above, so they must not be used from here on.
    fromFile->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(1u, fromFile->getReferenceCount());
    fromFile->release();
    // A missing file gives an empty array, not null.
    EXPECT_EQ(0, __Array::createWithContentsOfFile(dir.file("missing.plist"))->count());
}

// ---------------------------------------------------------------------------
// __Dictionary

TEST_F(DeprecatedContainersTest, DictionarySetReplaceAndOrder)
{
    __Dictionary* dict = __Dictionary::create();
    // A new dictionary has no key type; the first key set decides between string and integer keys.
    EXPECT_EQ(__Dictionary::DictType::kDictUnknown, dict->getDictType());
    EXPECT_EQ(nullptr, dict->objectForKey("anything"));

    auto* one = new Tracked(&deaths, 1);
    auto* two = new Tracked(&deaths, 2);
    auto* three = new Tracked(&deaths, 3);
    dict->setObject(one, "a");
    dict->setObject(two, "b");
    dict->setObject(three, "c");
    EXPECT_EQ(__Dictionary::DictType::kDictStr, dict->getDictType());
    EXPECT_EQ(2u, one->getReferenceCount());

    // The same object again: nothing changes.
    dict->setObject(one, "a");
    EXPECT_EQ(2u, one->getReferenceCount());
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), keysInOrder(dict));

    // Another object: the old one is released once and the key moves last.
    dict->setObject(three, "a");
    // The object first stored under "a" is back to the test's own reference, while the third has
    // three: the test's, the one under "c" and the one under "a".
    EXPECT_EQ(1u, one->getReferenceCount());
    EXPECT_EQ(3u, three->getReferenceCount());
    EXPECT_EQ((std::vector<std::string>{"b", "c", "a"}), keysInOrder(dict));
    EXPECT_EQ(three, dict->objectForKey("a"));
    EXPECT_EQ(3u, dict->count());

    dict->removeObjectForKey("b");
    dict->removeObjectForKey("missing");
    EXPECT_EQ(1u, two->getReferenceCount());
    EXPECT_EQ(nullptr, dict->objectForKey("b"));

    // The first two die here, as the dictionary no longer holds them. The third drops from 3 to 2
    // and lives on, so its id is not in the list yet.
    one->release();
    two->release();
    three->release();
    EXPECT_EQ((std::vector<int>{1, 2}), deaths);
    // Elements are released in insertion order: "c" then "a", both `three`.
    dict->removeAllObjects();
    EXPECT_EQ((std::vector<int>{1, 2, 3}), deaths);
    EXPECT_EQ(0u, dict->count());
    // Emptying the dictionary does not reset its key type.
    EXPECT_EQ(__Dictionary::DictType::kDictStr, dict->getDictType());
}

TEST_F(DeprecatedContainersTest, DictionaryLongKeysAreKeptWhole)
{
    __Dictionary* dict = __Dictionary::create();
    const std::string longKey = std::string(44, 'h') + std::string(256, 't'); // 300 bytes
    // The final 256 bytes of the key. Looking them up must find nothing, which shows that the
    // stored key has not been cut down to its tail.
    const std::string lastBytes = longKey.substr(44);
    __String* first = __String::create("first");
    __String* second = __String::create("second");
    dict->setObject(first, longKey);
    EXPECT_EQ(first, dict->objectForKey(longKey));
    EXPECT_EQ(nullptr, dict->objectForKey(lastBytes));
    EXPECT_STREQ(longKey.c_str(), dict->getFirstElement()->getStrKey());

    // Setting it again replaces the one element.
    dict->setObject(second, longKey);
    EXPECT_EQ(1u, dict->count());
    EXPECT_EQ(second, dict->objectForKey(longKey));

    // Keys that differ only beyond the 256th byte stay apart.
    const std::string otherKey = std::string(44, 'x') + std::string(256, 't');
    // The two keys share their last 256 bytes and differ in the first 44, so a comparison of the
    // tails alone would overwrite the existing entry and leave the count at 1.
    dict->setObject(first, otherKey);
    EXPECT_EQ(2u, dict->count());
    EXPECT_EQ(second, dict->objectForKey(longKey));
    EXPECT_EQ(first, dict->objectForKey(otherKey));
}

TEST_F(DeprecatedContainersTest, DictionaryIntegerKeysCloneAndIteration)
{
    __Dictionary* dict = __Dictionary::create();
    dict->setObject(__String::create("ten"), intptr_t{10});
    dict->setObject(__String::create("minus"), intptr_t{-1});
    // The shift is done in intptr_t because 40 is too far for a 32-bit int; it needs a 64-bit
    // intptr_t. The low 32 bits of this key are zero, so a truncated key would no longer match.
    dict->setObject(__String::create("big"), intptr_t{1} << 40);
    EXPECT_EQ(__Dictionary::DictType::kDictInt, dict->getDictType());
    EXPECT_STREQ("minus", static_cast<__String*>(dict->objectForKey(intptr_t{-1}))->getCString());
    EXPECT_EQ(nullptr, dict->objectForKey(intptr_t{11}));
    EXPECT_STREQ("", dict->getFirstElement()->getStrKey());

    auto* plain = new Tracked(&deaths, 7);
    dict->setObject(plain, intptr_t{3});
    // The dictionary now holds the sole reference, so removing key 3 later destroys the object at
    // once.
    plain->release();

    // Clone: same keys in the same order, clonable objects copied, the
    // plain object skipped.
    __Dictionary* copy = dict->clone();
    std::vector<intptr_t> keys;
    CCDICT_FOREACH(copy, element)
    {
        keys.push_back(element->getIntKey());
        EXPECT_NE(dict->objectForKey(element->getIntKey()), element->getObject());
    }
    EXPECT_EQ((std::vector<intptr_t>{10, -1, intptr_t{1} << 40}), keys);
    EXPECT_STREQ("big", static_cast<__String*>(copy->objectForKey(intptr_t{1} << 40))->getCString());

    // The element being visited may be removed inside the loop.
    std::vector<intptr_t> visited;
    CCDICT_FOREACH(dict, element)
    {
        // The key is recorded before the removal, and the element is not touched again afterwards
        // in this pass.
        visited.push_back(element->getIntKey());
        dict->removeObjectForKey(element->getIntKey());
    }
    EXPECT_EQ((std::vector<intptr_t>{10, -1, intptr_t{1} << 40, 3}), visited);
    EXPECT_EQ(0u, dict->count());
    // The clone skipped this object and took no reference to it, so the removal in the loop was
    // enough to destroy it.
    EXPECT_EQ((std::vector<int>{7}), deaths);

    // String-keyed clone keeps order too.
    __Dictionary* named = __Dictionary::create();
    // The keys go in against alphabetical order, so a clone that sorted them would be noticed.
    named->setObject(__String::create("1"), "z");
    named->setObject(__String::create("2"), "y");
    EXPECT_EQ((std::vector<std::string>{"z", "y"}), keysInOrder(named->clone()));
}

TEST_F(DeprecatedContainersTest, DictionaryDestructionReleasesEveryObject)
{
    // Made with new instead of create, so the test owns it and the release below destroys it on
    // the spot, not at the next pool drain.
    auto* dict = new __Dictionary();
    for (int i = 1; i <= 3; ++i) {
        auto* t = new Tracked(&deaths, i);
        dict->setObject(t, "k" + std::to_string(i));
        t->release();
    }
    LogCapture log;
    dict->setObject(nullptr, "null"); // refused
    EXPECT_EQ(3u, dict->count());
    dict->release();
    EXPECT_EQ((std::vector<int>{1, 2, 3}), deaths);
}

// ---------------------------------------------------------------------------
// Matrix stack

TEST_F(DeprecatedContainersTest, KmMatrixStackActsOnTheModelViewStack)
{
    Director* director = Director::getInstance();
    const auto modelView = MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW;
    // A copy, not a reference, so the last check compares against the state before the calls and
    // shows that the projection stack was left alone.
    const Mat4 projection = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);

    Mat4 base = Mat4::IDENTITY; // a scale by (2, 3, 4)
    base.m[0] = 2.0f;
    base.m[5] = 3.0f;
    base.m[10] = 4.0f;
    kmGLLoadMatrix(&base);
    EXPECT_EQ(base, director->getMatrix(modelView));
    // A null matrix is ignored: the top keeps the scale loaded before.
    kmGLLoadMatrix(nullptr);
    EXPECT_EQ(base, director->getMatrix(modelView));

    // Pushing duplicates the top, so the translation changes the copy and the pop brings the plain
    // scale back.
    kmGLPushMatrix();
    EXPECT_EQ(base, director->getMatrix(modelView));
    kmGLTranslatef(1.0f, -2.0f, 0.5f);
    Mat4 translation;
    Mat4::createTranslation(1.0f, -2.0f, 0.5f, &translation);
    // The order of the factors shows in the numbers: 2 * 1 = 2, 3 * -2 = -6 and 4 * 0.5 = 2.
    // Multiplied the other way round, the translation would stay 1, -2, 0.5.
    EXPECT_EQ(base * translation, director->getMatrix(modelView));
    // top x T: the translation is scaled by the matrix below it.
    EXPECT_FLOAT_EQ(2.0f, director->getMatrix(modelView).m[12]);
    EXPECT_FLOAT_EQ(-6.0f, director->getMatrix(modelView).m[13]);
    EXPECT_FLOAT_EQ(2.0f, director->getMatrix(modelView).m[14]);

    kmGLPopMatrix();
    EXPECT_EQ(base, director->getMatrix(modelView));
    EXPECT_EQ(projection, director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION));
    // The director is shared by the whole process, so it is dropped here to keep the loaded matrix
    // from reaching later tests. The checks above are EXPECTs, so a failed one does not skip this
    // call.
    Director::destroyInstance();
}
