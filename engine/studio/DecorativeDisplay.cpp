#include "studio/DecorativeDisplay.h"

#include "2d/particles/ParticleSystem.h"
#include "studio/ArmatureDatas.h"
#include "studio/ColliderDetector.h"

namespace ccs {

namespace {

// A particle display is linked to its bone's armature by its parent pointer
// only (it is not the armature's child). When the entry lets it go, the
// link goes too: the armature may die while the system lives on.
void releaseDisplay(cc::Node* display)
{
    if (!display)
        return;
    if (dynamic_cast<cc::ParticleSystem*>(display) && display->getParent())
        display->setParent(nullptr);
    display->release();
}

} // namespace

DecorativeDisplay* DecorativeDisplay::create()
{
    return cc::createWith<DecorativeDisplay>([](DecorativeDisplay* d) { return d->init(); });
}

DecorativeDisplay::~DecorativeDisplay()
{
    if (_displayData)
        _displayData->release();
    releaseDisplay(_display);
    if (_colliderDetector)
        _colliderDetector->release();
}

void DecorativeDisplay::setDisplay(cc::Node* display)
{
    if (display == _display)
        return;
    if (display)
        display->retain();
    releaseDisplay(_display);
    _display = display;
}

void DecorativeDisplay::setDisplayData(DisplayData* data)
{
    if (data == _displayData)
        return;
    if (data)
        data->retain();
    if (_displayData)
        _displayData->release();
    _displayData = data;
}

void DecorativeDisplay::setColliderDetector(ColliderDetector* detector)
{
    if (detector == _colliderDetector)
        return;
    if (detector)
        detector->retain();
    if (_colliderDetector)
        _colliderDetector->release();
    _colliderDetector = detector;
}

} // namespace ccs
