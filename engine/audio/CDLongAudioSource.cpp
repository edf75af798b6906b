#include "audio/CDLongAudioSource.h"

#include "audio/CDAudioFilePlayer.h"
#include "audio/CDAudioManager.h"
#include "audio/CDSoundEngine.h"

CDLongAudioSource::CDLongAudioSource() = default;

CDLongAudioSource::~CDLongAudioSource()
{
    delete _player;
}

void CDLongAudioSource::load(const std::string& filePath)
{
    if (_state == kLAS_Loaded && filePath == _filePath) {
        // The same file: back to its start without playing.
        if (_player) {
            _player->pause();
            _player->setCurrentTime(0.0);
        }
        _paused = false;
        _stopped = false;
    } else {
        delete _player;
        _player = nullptr;
        // Another file leaves `paused` and `stopped` as they were: a stopped
        // source stays stopped (resume does nothing) until play or rewind.
        _filePath = filePath;
        std::string path = CDUtilities::fullPathFromRelativePath(filePath);
        _player = CDAudioFilePlayer::createWithFile(path);
        if (_player) {
            _player->prepareToPlay();
            _player->setFinishHandler([this]() { audioPlayerDidFinishPlaying(true); });
            if (_delegate)
                _delegate->cdAudioSourceFileDidChange(this);
        }
    }
    if (_player) {
        _player->setVolume(_mute ? 0.0f : _volume);
        _player->setNumberOfLoops(_numberOfLoops);
    }
    _state = kLAS_Loaded;
}

void CDLongAudioSource::play()
{
    if (!_enabled)
        return;
    systemPaused = false;
    _paused = false;
    _stopped = false;
    if (_player)
        _player->play();
}

void CDLongAudioSource::stop()
{
    _paused = false;
    _stopped = true;
    if (_player)
        _player->stop();
}

void CDLongAudioSource::pause()
{
    _paused = true;
    if (_player)
        _player->pause();
}

void CDLongAudioSource::rewind()
{
    _paused = false;
    if (_player) {
        _player->setCurrentTime(0.0);
        _player->play();
    }
    _stopped = false;
}

void CDLongAudioSource::resume()
{
    if (_stopped)
        return;
    _paused = false;
    if (_player)
        _player->play();
}

bool CDLongAudioSource::isPlaying() const
{
    if (_state == kLAS_Init || !_player)
        return false;
    return _player->isPlaying();
}

void CDLongAudioSource::setVolume(float volume)
{
    _volume = volume;
    if (_state == kLAS_Loaded && _player && !_mute)
        _player->setVolume(volume);
}

void CDLongAudioSource::setNumberOfLoops(int numberOfLoops)
{
    if (_player)
        _player->setNumberOfLoops(numberOfLoops);
    _numberOfLoops = numberOfLoops;
}

void CDLongAudioSource::setMute(bool muteValue)
{
    if (muteValue == _mute)
        return;
    if (_player)
        _player->setVolume(muteValue ? 0.0f : _volume);
    _mute = muteValue;
}

void CDLongAudioSource::setEnabled(bool enabledValue)
{
    if (enabledValue == _enabled)
        return;
    _enabled = enabledValue;
    if (!_enabled) {
        if (_player) {
            _player->pause();
            _player->setCurrentTime(0.0);
        }
        _paused = false;
        _stopped = false;
    }
}

void CDLongAudioSource::audioPlayerDidFinishPlaying(bool)
{
    if (_delegate)
        _delegate->cdAudioSourceDidFinishPlaying(this);
}

void CDLongAudioSource::audioPlayerEndInterruption()
{
    CDAudioManager* manager = CDAudioManager::sharedManagerIfExists();
    if (_backgroundMusic && (!manager || !manager->willPlayBackgroundMusic()))
        return;
    if (_player)
        _player->play();
}
