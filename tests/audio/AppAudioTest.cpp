// The application's audio step: entering the background pauses the music
// and every effect, returning resumes what was paused (not what had
// finished), and the application's end ends the audio.

#include "AudioTestSupport.h"
#include "app/AppDelegate.h"
#include "audio/OpenALDevice.h"
#include "audio/SimpleAudioEngine.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "linux/DirectorCaller.h"
#include "support/TestSupport.h"

#include <AL/al.h>
#include <gtest/gtest.h>

using namespace corvid::audio_test;
using corvid::test::fixture;
using SimpleAudio::SimpleAudioEngine;

namespace {

ALint stateOf(unsigned int source)
{
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

TEST(AppAudioTest, BackgroundPausesAndForegroundResumesTheSound)
{
    {
        cc::AppDelegate app;
        SimpleAudioEngine* audio = SimpleAudioEngine::getInstance();
        audio->playBackgroundMusic(fixture("audio/voice.ogg").c_str(), true);
        unsigned int looping = audio->playEffect(fixture("audio/voice16.wav").c_str(), true);
        unsigned int once = audio->playEffect(fixture("audio/voice.flac").c_str());
        ASSERT_TRUE(waitUntil([&] { return stateOf(once) == AL_STOPPED; }, 5.0));

        app.applicationDidEnterBackground();
        EXPECT_FALSE(audio->isBackgroundMusicPlaying());
        EXPECT_EQ(stateOf(looping), AL_PAUSED);
        EXPECT_EQ(stateOf(once), AL_STOPPED);

        app.applicationWillEnterForeground();
        EXPECT_TRUE(audio->isBackgroundMusicPlaying());
        EXPECT_EQ(stateOf(looping), AL_PLAYING);
        EXPECT_EQ(stateOf(once), AL_STOPPED);
    }
    // The application's end closed the device.
    EXPECT_EQ(cc::OpenALDevice::users(), 0);
    cc::DirectorCaller::destroy();
    cc::Director::destroyInstance();
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
