#include "audio/CDPropertyModifier.h"

#include "audio/CDLongAudioSource.h"
#include "audio/CDSoundEngine.h"
#include "audio/CDSoundSource.h"

#include <cmath>

CDFloatInterpolator::CDFloatInterpolator(int type, float startVal, float endVal)
    : start(startVal)
    , end(endVal)
    , interpolationType(type)
{
}

float CDFloatInterpolator::interpolate(float t) const
{
    if (!(t < 1.0f))
        return end;
    switch (interpolationType) {
    case kCDInterpolationLinear:
        return start + (end - start) * t;
    case kCDInterpolationSmooth:
        return float(start + (end - start) * (double(t) * t * (3.0 - 2.0 * t)));
    case kCDInterpolationExponential:
        if (end > start) {
            if (t == 0.0f)
                return start;
            return start + (end - start) * (std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f);
        }
        return start + (end - start) * (1.0f - std::pow(2.0f, -10.0f * t));
    default:
        return 0.0f;
    }
}

CDPropertyModifier::CDPropertyModifier(cc::Ref* target, int interpolationType, float startVal, float endVal)
    : _target(target)
    , _interpolator(new CDFloatInterpolator(interpolationType, startVal, endVal))
    , _startValue(startVal)
    , _endValue(endVal)
{
    if (_target)
        _target->retain();
}

CDPropertyModifier::~CDPropertyModifier()
{
    if (_target)
        _target->release();
    _interpolator->release();
}

void CDPropertyModifier::modify(float t)
{
    if (t < 1.0f) {
        _setTargetProperty(_interpolator->interpolate(t));
    } else {
        _setTargetProperty(_endValue);
        if (_stopTargetWhenComplete)
            _stopTarget();
    }
}

void CDPropertyModifier::setStartValue(float value)
{
    _startValue = value;
    _interpolator->start = value;
}

void CDPropertyModifier::setEndValue(float value)
{
    _endValue = value;
    _interpolator->end = value;
}

#define CD_MODIFIER(Class, Target, setter, getter, stopper)                                       \
    Class::Class(Target* target, int type, float startVal, float endVal)                          \
        : CDPropertyModifier(target, type, startVal, endVal)                                      \
    {                                                                                             \
    }                                                                                             \
    void Class::_setTargetProperty(float value) { static_cast<Target*>(_target)->setter(value); } \
    float Class::_getTargetProperty() { return static_cast<Target*>(_target)->getter(); }          \
    void Class::_stopTarget() { static_cast<Target*>(_target)->stopper(); }

CD_MODIFIER(CDSoundSourceFader, CDSoundSource, setGain, gain, stop)
CD_MODIFIER(CDSoundSourcePanner, CDSoundSource, setPan, pan, stop)
CD_MODIFIER(CDSoundSourcePitchBender, CDSoundSource, setPitch, pitch, stop)
CD_MODIFIER(CDSoundEngineFader, CDSoundEngine, setMasterGain, masterGain, stopAllSounds)
CD_MODIFIER(CDLongAudioSourceFader, CDLongAudioSource, setVolume, volume, pause)
