#include "studio/DisplayFactory.h"

namespace ccs {

void DisplayFactory::addDisplay(Bone*, DecorativeDisplay*, DisplayData*) {}
void DisplayFactory::createDisplay(Bone*, DecorativeDisplay*) {}
void DisplayFactory::updateDisplay(Bone*, float, bool) {}
void DisplayFactory::addSpriteDisplay(Bone*, DecorativeDisplay*, DisplayData*) {}
void DisplayFactory::createSpriteDisplay(Bone*, DecorativeDisplay*) {}
void DisplayFactory::initSpriteDisplay(Bone*, DecorativeDisplay*, const std::string&, Skin*) {}
void DisplayFactory::addArmatureDisplay(Bone*, DecorativeDisplay*, DisplayData*) {}
void DisplayFactory::createArmatureDisplay(Bone*, DecorativeDisplay*) {}
void DisplayFactory::addParticleDisplay(Bone*, DecorativeDisplay*, DisplayData*) {}
void DisplayFactory::createParticleDisplay(Bone*, DecorativeDisplay*) {}
void DisplayFactory::updateParticleDisplay(Bone*, cc::Node*, float) {}

} // namespace ccs
