#include "studio/DisplayManager.h"

#include "2d/Node.h"
#include "studio/DecorativeDisplay.h"

namespace ccs {

DisplayManager* DisplayManager::create(Bone* bone)
{
    return cc::createWith<DisplayManager>([bone](DisplayManager* m) { return m->init(bone); });
}
DisplayManager::~DisplayManager() = default;
bool DisplayManager::init(Bone* bone)
{
    _bone = bone;
    return true;
}
void DisplayManager::initDisplayList(BoneData*) {}
void DisplayManager::detachRenderNode(cc::Node*) {}
void DisplayManager::addDisplay(DisplayData*, int) {}
void DisplayManager::addDisplay(cc::Node*, int) {}
void DisplayManager::removeDisplay(int) {}
void DisplayManager::changeDisplayWithIndex(int, bool force) { _forceChangeDisplay = force; }
void DisplayManager::changeDisplayWithName(const std::string&, bool) {}
void DisplayManager::setCurrentDecorativeDisplay(DecorativeDisplay*) {}
DecorativeDisplay* DisplayManager::getDecorativeDisplayByIndex(int) const { return nullptr; }
void DisplayManager::setVisible(bool) {}
cc::Size DisplayManager::getContentSize() const { return cc::Size::ZERO; }
cc::Rect DisplayManager::getBoundingBox() const { return cc::Rect::ZERO; }
cc::Vec2 DisplayManager::getAnchorPoint() const { return cc::Vec2::ZERO; }
cc::Vec2 DisplayManager::getAnchorPointInPoints() const { return cc::Vec2::ZERO; }
bool DisplayManager::containPoint(const cc::Vec2&) { return false; }
bool DisplayManager::containPoint(float, float) { return false; }

} // namespace ccs
