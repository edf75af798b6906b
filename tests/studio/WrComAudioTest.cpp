// The audio component: its file and loop flag, scene component
// descriptions in JSON and compact binary form (background music starts
// playing while the scene is read, effects are only preloaded; the binary
// form reports success where JSON fails), and removal of any audio
// component silencing every sound of the process. Sound goes to OpenAL's
// null device.

#include "studio/WrTestSupport.h"

#include "studio/ComAudio.h"

#include "audio/OpenALDevice.h"
#include "audio/SimpleAudioEngine.h"

#include <AL/al.h>

using namespace corvid::test;
using ccs::ComAudio;

namespace {

// Drives ComAudio by direct calls, by serialize() with a parsed JSON value or a compact node, and
// by removal from a node. The tests act on one shared sound engine, so the fixture selects the
// null backend before a component exists and ends audio afterwards. Both table tests make a fresh
// component per case, compare its state after serialize(), then stop the music so that the next
// case starts silent.
class WrComAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cc::OpenALDevice::useNullBackend();
        cc::FileUtils* files = cc::FileUtils::getInstance();
        // Taken before the fixture path is added, so that TearDown() can restore the list;
        // FileUtils is a singleton and would carry the change into later tests.
        savedSearchPaths = files->getSearchPaths();
        files->addSearchPath(fixture("."));
    }
    void TearDown() override
    {
        ComAudio::end();
        cc::FileUtils::getInstance()->setSearchPaths(savedSearchPaths);
        // Names already resolved through the added path would otherwise stay cached after the path
        // is gone.
        cc::FileUtils::getInstance()->purgeCachedEntries();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    static bool looping(unsigned int source)
    {
        // Starts as 0, so a query that OpenAL rejects reads as not looping.
        ALint value = 0;
        alGetSourcei(source, AL_LOOPING, &value);
        return value == AL_TRUE;
    }

    std::vector<std::string> savedSearchPaths;
};

TEST_F(WrComAudioTest, FileAndLoopDriveThePlainCalls)
{
    ComAudio* audio = ComAudio::create();
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->getName(), "CCComAudio");
    EXPECT_STREQ(audio->getFile(), "");
    EXPECT_FALSE(audio->isLoop());

    const std::string voice = fixture("audio/voice.ogg");
    // preloadEffect() stores its path as the component's file and resets the loop flag, so the
    // value set here is expected to be lost.
    audio->setLoop(true);
    audio->preloadEffect(voice.c_str());
    EXPECT_EQ(audio->getFile(), voice);
    EXPECT_FALSE(audio->isLoop());
    // Set again after the preload, because playEffect() without arguments takes both the stored
    // file and this flag.
    audio->setLoop(true);
    unsigned int looped = audio->playEffect();
    EXPECT_TRUE(looping(looped));
    // A call that names its file does not take over the component's loop flag.
    unsigned int once = audio->playEffect(voice.c_str());
    EXPECT_FALSE(looping(once));

    audio->playBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->stopBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());

    // Null reads back as an empty string, not as a null pointer.
    audio->setFile(nullptr);
    EXPECT_STREQ(audio->getFile(), "");
}

TEST_F(WrComAudioTest, JsonDescriptions)
{
    // The failing rows also pin how far reading gets: without a "resourceType" the name "t" is not
    // taken and the default stays, while with an empty path the name "e" is taken and the result
    // is still false.
    struct Case {
        const char* json;
        bool result;
        const char* name; // after serialize
        bool music;       // background music playing
        bool loop;
        bool hasFile;
    };
    const Case cases[] = {
        {R"({"classname": "CCBackgroundAudio", "name": "bgm", "loop": 2,
             "fileData": {"path": "audio/voice.ogg", "resourceType": 0}})", true, "bgm", true, true, true},
        // An effect is preloaded; its loop flag is not kept.
        {R"({"classname": "CCComAudio", "loop": 1,
             "fileData": {"path": "audio/voice.ogg", "resourceType": 0}})", true, "CCComAudio", false, false, true},
        {R"({"classname": "CCOther", "name": "o", "fileData": {"path": "audio/voice.ogg", "resourceType": 0}})",
         false, "o", false, false, false},
        {R"({"classname": "CCComAudio", "name": "e", "fileData": {"path": "", "resourceType": 0}})", false, "e",
         false, false, false},
        {R"({"classname": "CCComAudio", "name": "t", "fileData": {"path": "audio/voice.ogg"}})", false,
         "CCComAudio", false, false, false},
        {R"({"classname": "CCComAudio", "fileData": {"path": "audio/voice.ogg", "resourceType": 1}})", false,
         "CCComAudio", false, false, false},
        {R"({"classname": "CCComAudio", "fileData": null})", false, "CCComAudio", false, false, false},
        {R"({"classname": "CCComAudio", "fileData": {"resourceType": 0}})", false, "CCComAudio", false, false,
         false},
        {R"({"name": "n", "fileData": {"path": "audio/voice.ogg", "resourceType": 0}})", false, "CCComAudio",
         false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        rapidjson::Document doc;
        ASSERT_TRUE(cc::parseJsonDocument(doc, std::string(c.json)));
        ComAudio* audio = ComAudio::create();
        ccs::SerializeData data;
        // Only a pointer to the document is stored, so doc has to outlive the serialize() call.
        data._rData = &doc;
        EXPECT_EQ(audio->serialize(&data), c.result);
        EXPECT_EQ(audio->getName(), c.name);
        EXPECT_EQ(audio->isBackgroundMusicPlaying(), c.music);
        EXPECT_EQ(audio->isLoop(), c.loop);
        EXPECT_EQ(std::string(audio->getFile()).empty(), !c.hasFile);
        // Whether music plays is a state of the shared engine; left running, the first row's music
        // would make the next row's check fail.
        audio->stopBackgroundMusic(true);
    }
    EXPECT_FALSE(ComAudio::create()->serialize(nullptr));
}

TEST_F(WrComAudioTest, BinaryDescriptions)
{
    struct Case {
        const char* file;
        bool result;
        const char* name;
        bool music;
        bool loop;
    };
    const Case cases[] = {
        {"ui_audio_bgm.csb", true, "music", true, true},
        {"ui_audio_effect.csb", true, "", false, false},
        // An empty path or an unknown class still reads as done.
        {"ui_audio_empty.csb", true, "", false, false},
        {"ui_audio_other.csb", true, "x", false, false},
        {"ui_audio_frame.csb", false, "CCComAudio", false, false},
        {"ui_audio_short.csb", true, "cut", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Owns both the bytes and the loader bound to them, so it must live until serialize() has
        // returned.
        WrCompact doc(c.file);
        ASSERT_NE(doc.root(), nullptr);
        ComAudio* audio = ComAudio::create();
        ccs::SerializeData data;
        data._compactLoader = &doc.loader;
        // getChildren() gives the start of the child array, so the description read is the root's
        // first child, not the root.
        data._compactNode = doc.root()->getChildren(&doc.loader);
        EXPECT_EQ(audio->serialize(&data), c.result);
        EXPECT_EQ(audio->getName(), c.name);
        EXPECT_EQ(audio->isBackgroundMusicPlaying(), c.music);
        EXPECT_EQ(audio->isLoop(), c.loop);
        audio->stopBackgroundMusic(true);
    }
}

// Removing one audio component stops the music another one started, and
// every effect.
TEST_F(WrComAudioTest, RemovingAnyAudioComponentSilencesAllSound)
{
    cc::Node* node = cc::Node::create();
    node->retain();
    ComAudio* music = ComAudio::create();
    // Both components start out as "CCComAudio", and removeComponent() below picks its target by
    // name.
    music->setName("music");
    ComAudio* other = ComAudio::create();
    other->setName("other");
    ASSERT_TRUE(node->addComponent(music));
    ASSERT_TRUE(node->addComponent(other));

    const std::string voice = fixture("audio/voice.ogg");
    music->playBackgroundMusic(voice.c_str(), true);
    // Looped, so that the effect cannot end by itself and pass for silenced.
    unsigned int effect = music->playEffect(voice.c_str(), true);
    ASSERT_TRUE(music->isBackgroundMusicPlaying());
    ALint state = 0;
    alGetSourcei(effect, AL_SOURCE_STATE, &state);
    ASSERT_EQ(state, AL_PLAYING);

    // This component has played nothing, so the silence that follows comes from the removal
    // itself.
    EXPECT_TRUE(node->removeComponent("other"));
    EXPECT_FALSE(music->isBackgroundMusicPlaying());
    alGetSourcei(effect, AL_SOURCE_STATE, &state);
    EXPECT_NE(state, AL_PLAYING);
    node->release();
}

} // namespace
