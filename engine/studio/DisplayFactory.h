#pragma once
// Makes the render node of a bone's display from its display data (a skin,
// a child armature or a particle system) and refreshes it every frame from
// the bone's transform.

#include <string>

namespace cc {
class Node;
class ParticleSystem;
}

namespace ccs {

class Bone;
class DecorativeDisplay;
class DisplayData;
class Skin;

class DisplayFactory {
public:
    // A copy of the data of its kind goes to the entry, then the render node
    // is made. Data of type 3 (or unknown) does nothing.
    static void addDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData);
    // The render node from the entry's own data.
    static void createDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
    // Per frame from Bone::update; dirty when the bone or its armature moved.
    static void updateDisplay(Bone* bone, float dt, bool dirty);

    static void addSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData);
    static void createSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
    // Anchor point and collision contours from the texture data of the
    // display name without its extension.
    static void initSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay, const std::string& displayName,
                                  Skin* skin);

    static void addArmatureDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData);
    // No render node when the named armature is one of those the bone's
    // armature is nested in (itself included), or nested too deep.
    static void createArmatureDisplay(Bone* bone, DecorativeDisplay* decoDisplay);

    static void addParticleDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData);
    // No render node when the particle file cannot be loaded.
    static void createParticleDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
    static void updateParticleDisplay(Bone* bone, cc::Node* display, float dt);

    // Armatures nested in each other as displays beyond this depth are not
    // built.
    static constexpr int kMaxArmatureNesting = 32;
};

} // namespace ccs
