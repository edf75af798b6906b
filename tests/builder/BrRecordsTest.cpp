// The builder's timeline records: defaults, and the references they hold.

#include "builder/CCBKeyframe.h"
#include "builder/CCBSequence.h"
#include "builder/CCBSequenceProperty.h"

#include <gtest/gtest.h>

namespace {

// Counts its destructions, so a test sees an over- or under-release.
class BrCounted : public cc::Ref {
public:
    explicit BrCounted(int* deaths) : _deaths(deaths) {}
    ~BrCounted() override { ++*_deaths; }

private:
    // Points at a counter in the test body, which the destructor writes to, so the object must be
    // destroyed before that test returns.
    int* _deaths;
};

// Being a real keyframe, it can sit in a property's keyframe list, and its count still rises when
// the list releases it through a base pointer.
class BrCountedKeyframe : public ccb::CCBKeyframe {
public:
    explicit BrCountedKeyframe(int* deaths) : _deaths(deaths) {}
    ~BrCountedKeyframe() override { ++*_deaths; }

private:
    int* _deaths;
};

// Several instances may share one counter, which then gives the total of destroyed channels.
class BrCountedProperty : public ccb::CCBSequenceProperty {
public:
    explicit BrCountedProperty(int* deaths) : _deaths(deaths) {}
    ~BrCountedProperty() override { ++*_deaths; }

private:
    int* _deaths;
};

TEST(BrRecords, FreshRecordsHoldTheirDefaults)
{
    // A new object starts with one reference, owned by the test, so the single release below
    // destroys it.
    auto* seq = new ccb::CCBSequence();
    EXPECT_EQ(seq->getDuration(), 0.0f);
    EXPECT_STREQ(seq->getName(), "");
    EXPECT_EQ(seq->getSequenceId(), 0);
    EXPECT_EQ(seq->getChainedSequenceId(), 0);
    EXPECT_EQ(seq->getCallbackChannel(), nullptr);
    EXPECT_EQ(seq->getSoundChannel(), nullptr);
    seq->release();

    auto* prop = new ccb::CCBSequenceProperty();
    EXPECT_STREQ(prop->getName(), "");
    EXPECT_EQ(prop->getType(), 0);
    EXPECT_TRUE(prop->getKeyframes().empty());
    // A null name must read back as an empty string: EXPECT_STREQ tells a null pointer from "".
    prop->setName(nullptr);
    EXPECT_STREQ(prop->getName(), "");
    prop->release();

    auto* key = new ccb::CCBKeyframe();
    EXPECT_TRUE(key->getValue().isNull());
    EXPECT_EQ(key->getObject(), nullptr);
    EXPECT_EQ(key->getTime(), 0.0f);
    EXPECT_EQ(key->getEasingType(), 0);
    EXPECT_EQ(key->getEasingOpt(), 0.0f);
    key->release();
}

TEST(BrRecords, KeyframeObjectIsRetainedBeforeTheOldIsReleased)
{
    int deaths = 0;
    auto* object = new BrCounted(&deaths);
    auto* key = new ccb::CCBKeyframe();
    key->setObject(object);
    object->release(); // the keyframe holds the only reference now
    EXPECT_EQ(object->getReferenceCount(), 1u);

    // The count is 1 here, so a setter that released first would take it to 0 and destroy the
    // object before retaining it.
    key->setObject(object); // the same object again must survive
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(key->getObject(), object);
    EXPECT_EQ(object->getReferenceCount(), 1u);

    int otherDeaths = 0;
    auto* other = new BrCounted(&otherDeaths);
    key->setObject(other);
    EXPECT_EQ(deaths, 1); // the replaced object was released
    // Null gives up the keyframe's reference and takes no new one: the count of the other object
    // falls from 2 to 1.
    key->setObject(nullptr);
    EXPECT_EQ(otherDeaths, 0); // still ours
    EXPECT_EQ(other->getReferenceCount(), 1u);
    other->release();
    EXPECT_EQ(otherDeaths, 1);

    // The first object died in the swap above, so the pointer gets a new one before it is used
    // again. Both share a counter, hence 2 at the end.
    key->setObject(object = new BrCounted(&deaths));
    object->release();
    key->release(); // destruction releases the held object
    EXPECT_EQ(deaths, 2);
}

TEST(BrRecords, DestructionReleasesChannelsAndKeyframesOnce)
{
    int keyDeaths = 0;
    int propDeaths = 0;
    auto* seq = new ccb::CCBSequence();
    auto* callbacks = new BrCountedProperty(&propDeaths);
    auto* sounds = new BrCountedProperty(&propDeaths);
    for (int i = 0; i < 3; ++i) {
        auto* key = new BrCountedKeyframe(&keyDeaths);
        // The list retains the key, raising its count to 2; the release below leaves the list as
        // sole owner.
        callbacks->getKeyframes().pushBack(key);
        key->release();
    }
    seq->setCallbackChannel(callbacks);
    seq->setSoundChannel(sounds);
    callbacks->release();
    sounds->release();
    EXPECT_EQ(propDeaths, 0);

    // Replacing a channel releases the old one; setting it again keeps it.
    seq->setSoundChannel(seq->getSoundChannel());
    EXPECT_EQ(propDeaths, 0);
    auto* replacement = new BrCountedProperty(&propDeaths);
    seq->setSoundChannel(replacement);
    replacement->release();
    // The death is that of the old sound channel, which held no keyframes.
    EXPECT_EQ(propDeaths, 1);

    seq->release();
    // One replaced channel plus the two still held make 3. The callback channel takes its three
    // keyframes with it, and a higher count would mean a double release.
    EXPECT_EQ(propDeaths, 3);
    EXPECT_EQ(keyDeaths, 3);
}

} // namespace
