#pragma once
// Fades, pans and pitch bends as property modifiers: a modifier moves one
// float property of one target from a start value to an end value along an
// interpolation curve, one step each time its owner calls modify with the
// elapsed fraction. Nothing drives a modifier by itself. Main thread.

#include "base/Ref.h"

class CDSoundSource;
class CDSoundEngine;
class CDLongAudioSource;

enum tCDInterpolationType {
    kCDInterpolationLinear = 0,
    kCDInterpolationSmooth = 1,
    kCDInterpolationExponential = 2,
};

class CDFloatInterpolator : public cc::Ref {
public:
    CDFloatInterpolator(int type, float startVal, float endVal);

    // The value at fraction t; t >= 1 (or NaN) gives exactly the end.
    float interpolate(float t) const;

    float start = 0.0f;
    float end = 0.0f;
    int interpolationType = kCDInterpolationLinear;
};

class CDPropertyModifier : public cc::Ref {
public:
    // Retains the target.
    CDPropertyModifier(cc::Ref* target, int interpolationType, float startVal, float endVal);
    ~CDPropertyModifier() override;

    // Below 1: the curve's value; otherwise the end value, stopping the
    // target when asked to.
    void modify(float t);

    float startValue() const { return _startValue; }
    void setStartValue(float value);
    float endValue() const { return _endValue; }
    void setEndValue(float value);
    int interpolationType() const { return _interpolator->interpolationType; }
    void setInterpolationType(int type) { _interpolator->interpolationType = type; }
    bool stopTargetWhenComplete() const { return _stopTargetWhenComplete; }
    void setStopTargetWhenComplete(bool value) { _stopTargetWhenComplete = value; }

protected:
    virtual void _setTargetProperty(float) {}
    virtual float _getTargetProperty() { return 0.0f; }
    virtual void _stopTarget() {}

    cc::Ref* _target;

private:
    CDFloatInterpolator* _interpolator;
    float _startValue;
    float _endValue;
    bool _stopTargetWhenComplete = false;
};

class CDSoundSourceFader : public CDPropertyModifier {
public:
    CDSoundSourceFader(CDSoundSource* target, int type, float startVal, float endVal);
protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

class CDSoundSourcePanner : public CDPropertyModifier {
public:
    CDSoundSourcePanner(CDSoundSource* target, int type, float startVal, float endVal);
protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

class CDSoundSourcePitchBender : public CDPropertyModifier {
public:
    CDSoundSourcePitchBender(CDSoundSource* target, int type, float startVal, float endVal);
protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

class CDSoundEngineFader : public CDPropertyModifier {
public:
    CDSoundEngineFader(CDSoundEngine* target, int type, float startVal, float endVal);
protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

class CDLongAudioSourceFader : public CDPropertyModifier {
public:
    CDLongAudioSourceFader(CDLongAudioSource* target, int type, float startVal, float endVal);
protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};
