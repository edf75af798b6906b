// Creating engine objects by registered class name.
#include "base/AutoreleasePool.h"
#include "base/ObjectFactory.h"
#include "base/Ref.h"

#include <gtest/gtest.h>

#include <string>

using namespace cc;

namespace {

// Carries a text naming the function that built it, so a test can tell which of several registered
// makers the factory called.
class Made : public Ref {
public:
    explicit Made(std::string how)
        : how(std::move(how))
    {
    }
    std::string how;
};

Ref* makeByFunction()
{
    // Hands the new object's single reference to the current pool. The caller gets a pointer it
    // must not release, valid until that pool is cleared.
    return (new Made("function"))->autorelease();
}

Ref* makeByOtherFunction()
{
    return (new Made("other function"))->autorelease();
}

// Gives "<null>" for a null pointer and also for an object that is not a Made, so a failed
// creation shows up as a plain text mismatch instead of a crash.
std::string howMade(Ref* object)
{
    auto* made = dynamic_cast<Made*>(object);
    return made ? made->how : std::string("<null>");
}

class ObjectFactoryTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Dropping the factory keeps names registered by one test out of the next. The pool is
        // cleared as well, because the created objects still sit there.
        ObjectFactory::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

} // namespace

TEST_F(ObjectFactoryTest, CreatesByRegisteredName)
{
    ObjectFactory* factory = ObjectFactory::getInstance();
    EXPECT_EQ(factory, ObjectFactory::getInstance());

    // The function form registers itself.
    ObjectFactory::TInfo reader("ButtonReader", &makeByFunction);
    Ref* object = factory->createObject("ButtonReader");
    EXPECT_EQ("function", howMade(object));
    // Autoreleased by the create function and returned unchanged.
    EXPECT_EQ(1u, object->getReferenceCount());

    // The creator form is registered explicitly.
    ObjectFactory::TInfo scripted("LuaReader", ObjectFactory::InstanceFunc([] { return (new Made("creator"))->autorelease(); }));
    // Building a record from a creator does not register it, so the name is still unknown here.
    EXPECT_EQ(nullptr, factory->createObject("LuaReader"));
    factory->registerType(scripted);
    EXPECT_EQ("creator", howMade(factory->createObject("LuaReader")));
}

TEST_F(ObjectFactoryTest, UnknownNamesAndEmptyRecordsGiveNull)
{
    ObjectFactory* factory = ObjectFactory::getInstance();
    EXPECT_EQ(nullptr, factory->createObject("SliderReader"));
    // The failed lookup does not block a later registration.
    ObjectFactory::TInfo reader("SliderReader", &makeByFunction);
    EXPECT_EQ("function", howMade(factory->createObject("SliderReader")));

    // A record with a name but neither a function nor a creator can be registered; creating from
    // it gives null just like an unknown name.
    ObjectFactory::TInfo empty;
    empty._class = "Nothing";
    factory->registerType(empty);
    EXPECT_EQ(nullptr, factory->createObject("Nothing"));
    EXPECT_EQ(nullptr, factory->createObject(""));
}

TEST_F(ObjectFactoryTest, FirstRegistrationWinsAndFunctionBeatsCreator)
{
    ObjectFactory* factory = ObjectFactory::getInstance();
    ObjectFactory::TInfo first("CheckBoxReader", &makeByFunction);
    ObjectFactory::TInfo second("CheckBoxReader", &makeByOtherFunction);
    // Both records registered themselves under one name when they were built. The answer
    // "function" shows that the later one did not replace the earlier.
    EXPECT_EQ("function", howMade(factory->createObject("CheckBoxReader")));

    ObjectFactory::TInfo both("Both", ObjectFactory::InstanceFunc([] { return (new Made("creator"))->autorelease(); }));
    // With both members set, the factory calls _fun and leaves the creator in _func unused.
    both._fun = &makeByOtherFunction;
    factory->registerType(both);
    EXPECT_EQ("other function", howMade(factory->createObject("Both")));

    // The factory keeps its own copy: the record may go away.
    {
        ObjectFactory::TInfo scoped("Scoped", ObjectFactory::InstanceFunc([] { return (new Made("scoped"))->autorelease(); }));
        factory->registerType(scoped);
    }
    EXPECT_EQ("scoped", howMade(factory->createObject("Scoped")));
}

TEST_F(ObjectFactoryTest, RecordsCopyAllFields)
{
    ObjectFactory::TInfo original("Copied", ObjectFactory::InstanceFunc([] { return (new Made("copy"))->autorelease(); }));
    original._fun = &makeByFunction;
    ObjectFactory::TInfo copy(original);
    EXPECT_EQ("Copied", copy._class);
    EXPECT_EQ(&makeByFunction, copy._fun);
    // Calls _func directly. Going through the factory would pick _fun, and a creator lost in
    // copying would go unnoticed.
    EXPECT_EQ("copy", howMade(copy._func()));

    ObjectFactory::TInfo assigned;
    assigned = original;
    EXPECT_EQ("Copied", assigned._class);
}
