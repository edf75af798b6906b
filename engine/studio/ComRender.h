#pragma once
// The render component of scene objects: wraps one drawable node (a sprite,
// a tile map, a particle system, an armature or a UI widget tree), made from
// a file named in the scene file, and puts it under its owner while the
// owner is on stage.

#include "2d/Component.h"
#include "base/RapidJson.h"
#include "studio/SerializeData.h"

namespace cc {
class Node;
}

namespace ccs {

class ComRender : public cc::Component {
public:
    ComRender();
    // Retains `node` when it is not null; a null name keeps "CCComRender".
    ComRender(cc::Node* node, const char* name);
    ~ComRender() override;

    // A new component named "CCComRender" without a node, autoreleased.
    static ComRender* create();
    // As above, holding `node` (retained) under the name `comName`.
    static ComRender* create(cc::Node* node, const char* comName);
    // The object factory's maker, registered under "ComRender".
    static cc::Ref* createInstance();

    bool init() override;
    // Adds the render node to the owner (its own z-order and name).
    void onEnter() override;
    // Removes the render node from the owner, with cleanup.
    void onExit() override;
    // Reads a scene component description (a SerializeData*) and makes the
    // render node from the file it names; true on success.
    bool serialize(void* r) override;
    bool isEnabled() const override;
    void setEnabled(bool b) override;

    virtual cc::Node* getNode();
    // Releases the current node, then holds `node` (null clears).
    virtual void setNode(cc::Node* node);

    // Reads a whole file as text and parses it into `doc`; false when the
    // text does not parse (an empty or missing file included).
    bool readJson(const std::string& fileName, rapidjson::Document& doc);

private:
    cc::Node* createArmature(const SerializeData* data, const std::string& filePath, bool compact);

    cc::Node* _render = nullptr;
};

} // namespace ccs
