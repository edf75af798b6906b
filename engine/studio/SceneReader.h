#pragma once
// Reads the scene editor's scene files, JSON text (".json") or compact
// binary JSON (".csb"), into a tree of plain nodes: each scene object
// becomes a node carrying the components created by class name (render,
// audio, attribute, controller), its transform properties and its child
// objects. The scene's triggers go to the trigger manager.

#include "base/RapidJson.h"

#include <functional>
#include <string>
#include <vector>

namespace cc {
class Component;
class Node;
class Ref;
} // namespace cc

namespace ccs {

class CompactLoader;
class ComRender;
struct SerializeData;
struct stExpCompactNode;

enum class AttachComponentType {
    // Each scene object gets a fresh empty node.
    EMPTY_NODE = 0,
    // An object with a render component uses that component's node as its
    // own node.
    RENDER_NODE = 1,
    DEFAULT = EMPTY_NODE,
};

class SceneReader {
public:
    // Deepest chain of scene objects read (the root is level 1); deeper
    // objects are left out with a log line.
    static constexpr int kMaxObjectDepth = 128;

    static SceneReader* getInstance();
    // Destroys the JSON accessors, the trigger manager, the simple audio
    // engine and then the reader; asked during a read (by a script the
    // trigger hook runs), when that read ends.
    static void destroyInstance();
    static const char* sceneReaderVersion();

    virtual ~SceneReader();

    // The root node of the scene file (autoreleased), or null. The reader
    // keeps the root until the next read or destroyInstance, for
    // getNodeByTag.
    cc::Node* createNodeWithSceneFile(const std::string& fileName,
                                      AttachComponentType attachComponent = AttachComponentType::EMPTY_NODE);
    // Called once per component entry while reading: with the component
    // (or null) and, from compact files, the entry's SerializeData record
    // (valid during the call only). An empty callback switches it off.
    void setTarget(const std::function<void(cc::Ref* obj, void* doc)>& selector);
    // The first node with the tag in the last scene read (depth first, the
    // root first), or null.
    cc::Node* getNodeByTag(int nTag);
    AttachComponentType getAttachComponentType() const { return _attachComponentType; }

    // One scene object of a JSON document and its subtree, added to
    // `parent` when given; null when it is not a "CCNode".
    cc::Node* createObject(const rapidjson::Value& dict, cc::Node* parent, AttachComponentType attachComponent);
    // One scene object node of a compact document (member 1 its class name).
    cc::Node* createObject(CompactLoader* loader, stExpCompactNode* node, cc::Node* parent,
                           AttachComponentType attachComponent);

protected:
    SceneReader();

private:
    // The factory name scene class names are created under.
    static std::string getComponentClassName(const std::string& name);
    cc::Component* createComponent(const std::string& classname);

    cc::Node* readSceneFile(const std::string& fileName, AttachComponentType attachComponent);
    cc::Node* readJsonFile(const std::string& fileName, AttachComponentType attachComponent);
    cc::Node* readCompactFile(const std::string& fileName, AttachComponentType attachComponent);
    cc::Node* buildJson(const rapidjson::Value& dict, cc::Node* parent, AttachComponentType attachComponent,
                        int depth);
    // `root`: the document's root object, whose members stand elsewhere and
    // whose class name is not tested.
    cc::Node* buildCompact(CompactLoader* loader, stExpCompactNode* node, cc::Node* parent,
                           AttachComponentType attachComponent, int depth, bool root);
    // Places the object's node (steps shared by both forms): the render
    // node itself or a new empty node, under `parent`, and completes the
    // component list. `node` is the parentless object's node, made before.
    cc::Node* placeNode(cc::Node* node, cc::Node* parent, AttachComponentType attachComponent, ComRender*& render,
                        std::vector<cc::Component*>& components);
    void setPropertyFromJsonDict(const rapidjson::Value& dict, cc::Node* node);
    void setPropertyFromCompact(CompactLoader* loader, stExpCompactNode* members, int count, cc::Node* node);
    void setCurrentNode(cc::Node* node);

    std::function<void(cc::Ref* obj, void* doc)> _fnSelector;
    // The last root read. Retained, unlike a plain pointer, so that a tag look-up
    // after the caller dropped the scene finds nothing freed.
    cc::Node* _node = nullptr;
    AttachComponentType _attachComponentType = AttachComponentType::EMPTY_NODE;
};

} // namespace ccs
