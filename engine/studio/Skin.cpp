#include "studio/Skin.h"

namespace ccs {

Skin* Skin::create() { return cc::createWith<Skin>([](Skin* s) { return s->init(); }); }
Skin* Skin::createWithSpriteFrameName(const std::string&) { return nullptr; }
Skin* Skin::create(const std::string&) { return nullptr; }
Skin::Skin() = default;
Skin::~Skin() = default;
bool Skin::initWithSpriteFrameName(const std::string&) { return false; }
bool Skin::initWithFile(const std::string&) { return false; }
void Skin::setSkinData(const BaseData& data) { _skinData.copy(&data); }
void Skin::setBone(Bone* bone) { _bone = bone; }
void Skin::updateArmatureTransform() {}
void Skin::updateTransform() {}
void Skin::draw(cc::Renderer*, const cc::Mat4&, uint32_t) {}
cc::Mat4 Skin::getNodeToWorldTransform() const { return cc::Sprite::getNodeToWorldTransform(); }
cc::Mat4 Skin::getNodeToWorldTransformAR() const { return getNodeToWorldTransform(); }

} // namespace ccs
