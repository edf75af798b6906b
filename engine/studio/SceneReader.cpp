/*
 * Turns a scene file into a node tree, choosing the JSON or the compact reader by file extension.
 * Both readers work object by object: they create and serialize the components, let placeNode
 * decide which node stands for the object, set its properties, attach the components and then
 * recurse into the child objects with that node as parent. The finished root is retained for tag
 * look-ups and the scene's triggers are handed to the trigger manager. The shared reader, the read
 * counter and the pending destroy request are plain unlocked statics, so calls must come from one
 * thread.
 */
#include "studio/SceneReader.h"

#include "2d/Component.h"
#include "2d/Node.h"
#include "audio/SimpleAudioEngine.h"
#include "base/Data.h"
#include "base/Log.h"
#include "base/ObjectFactory.h"
#include "base/ScriptSupport.h"
#include "base/Utils.h"
#include "platform/FileUtils.h"
#include "studio/ComRender.h"
#include "studio/CompactLoader.h"
#include "studio/DictionaryHelper.h"
#include "studio/SceneComponentRegistry.h"
#include "studio/SerializeData.h"
#include "studio/TriggerMng.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace ccs {

namespace {

SceneReader* s_sharedReader = nullptr;
// Scene reads in progress, and a destroyInstance asked for during one (by a
// script that the trigger hook runs): the reader goes when the outermost
// read ends.
int s_readsInProgress = 0;
bool s_destroyAsked = false;

// Members a compact scene object is read by position: the root's object
// list is member 11, its triggers 13 and its components 15; another
// object's class name is member 1, its object list 12 and its components 13.
constexpr int kRootObjects = 11;
constexpr int kRootComponents = 15;
// One more than the highest position read, so a single count check covers each fixed index: a root
// with 16 members has positions 0 to 15. The limit for other objects follows the same rule with
// 14.
constexpr int kRootMembers = 16;
constexpr int kObjectClassName = 1;
constexpr int kObjectObjects = 12;
constexpr int kObjectComponents = 13;
constexpr int kObjectMembers = 14;

// Parses a leading decimal number and clamps it to the int range: "3000000000" gives 2147483647,
// "12abc" gives 12, and text without leading digits gives 0. Null is read as empty text.
int scSceneInt(const char* text)
{
    const long long v = std::strtoll(text ? text : "", nullptr, 10);
    return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : int(v));
}

// The children of a compact node, or null with a count of 0.
stExpCompactNode* scSceneChildren(CompactLoader* loader, const stExpCompactNode& node, int& count)
{
    count = node.getChildCount();
    stExpCompactNode* children = count > 0 ? node.getChildren(loader) : nullptr;
    // Keeps count and pointer in step: callers loop or index by the count alone and never test the
    // pointer.
    if (!children)
        count = 0;
    return children;
}

// The members a component reads by position from its compact node, up to
// and including the highest one: the class name (1) for every component;
// the file data (4) for a render component and, for an armature, its first
// movement (6); the loop flag (5) of an audio component; the file data (3)
// of an attribute component.
int scComponentMembers(const std::string& factoryName, const char* className)
{
    // Each result is a member count, one above the highest index: an armature reads member 6 and
    // so needs 7, while other render components stop at member 4 and need 5.
    if (factoryName == "ComRender")
        return std::strcmp(className, "CCArmature") == 0 ? 7 : 5;
    if (factoryName == "ComAudio")
        return 6;
    if (factoryName == "ComAttribute")
        return 4;
    // Controllers and unknown names need only the class name at index 1. The caller has already
    // checked for two members, so this result never rejects an entry.
    return 2;
}

} // namespace

// Creates the reader on first use, and again on the first call after destroyInstance. The result
// is null if the allocation fails.
SceneReader* SceneReader::getInstance()
{
    if (!s_sharedReader)
        s_sharedReader = new (std::nothrow) SceneReader();
    return s_sharedReader;
}

void SceneReader::destroyInstance()
{
    // A read is still running on the reader's own members, so deleting it now would pull them from
    // under the call. The request is only noted, and createNodeWithSceneFile carries it out when
    // the counter is back at 0.
    if (s_readsInProgress > 0) {
        s_destroyAsked = true;
        return;
    }
    // Clears the request before the teardown, so that the end of a later read does not destroy the
    // next reader as well.
    s_destroyAsked = false;
    DictionaryHelper::destroyInstance();
    TriggerMng::destroyInstance();
    SimpleAudio::SimpleAudioEngine::end();
    delete s_sharedReader;
    s_sharedReader = nullptr;
}

const char* SceneReader::sceneReaderVersion()
{
    return "1.0.0.0";
}

SceneReader::SceneReader()
{
    // Static libraries drop self-registering objects: the components are
    // registered here, by name.
    registerSceneComponentClasses();
}

SceneReader::~SceneReader()
{
    // Scripts holding the reader see it destroyed.
    cc::ScriptEngineManager::removeScriptObjectByPointer(this);
    setCurrentNode(nullptr);
}

void SceneReader::setTarget(const std::function<void(cc::Ref* obj, void* doc)>& selector)
{
    _fnSelector = selector;
}

void SceneReader::setCurrentNode(cc::Node* node)
{
    // Setting the same node again must not change its reference count. For a different node the
    // retain comes before the release, because dropping the old root could otherwise free a new
    // node that only the old tree was holding.
    if (node == _node)
        return;
    if (node)
        node->retain();
    if (_node)
        _node->release();
    _node = node;
}

// Matches exactly and with regard to case. Several scene classes share one component type, which
// tells them apart later by the class name in its own data. An unknown name gives an empty string.
std::string SceneReader::getComponentClassName(const std::string& name)
{
    if (name == "CCSprite" || name == "CCTMXTiledMap" || name == "CCParticleSystemQuad" || name == "CCArmature" ||
        name == "GUIComponent")
        return "ComRender";
    if (name == "CCComAudio" || name == "CCBackgroundAudio")
        return "ComAudio";
    if (name == "CCComController")
        return "ComController";
    if (name == "CCComAttribute")
        return "ComAttribute";
    if (name == "CCScene")
        return "Scene";
    return std::string();
}

cc::Component* SceneReader::createComponent(const std::string& classname)
{
    const std::string factoryName = getComponentClassName(classname);
    cc::Ref* object = cc::ObjectFactory::getInstance()->createObject(factoryName);
    // The cast yields null both when the factory made nothing and when it made an object that is
    // not a component, so callers need only one null test.
    return dynamic_cast<cc::Component*>(object);
}

cc::Node* SceneReader::createNodeWithSceneFile(const std::string& fileName, AttachComponentType attachComponent)
{
    // Counts nested reads too: a script run by the trigger hook may start another read, which
    // raises the counter to 2. Its end brings it back to 1 and leaves a pending destroy to the
    // outer read.
    ++s_readsInProgress;
    cc::Node* node = readSceneFile(fileName, attachComponent);
    // The root is autoreleased: it outlives a reader destroyed here.
    if (--s_readsInProgress == 0 && s_destroyAsked)
        destroyInstance();
    // The reader may have been deleted just above, so from there on only the local variable may be
    // used, no member.
    return node;
}

cc::Node* SceneReader::readSceneFile(const std::string& fileName, AttachComponentType attachComponent)
{
    // Only the text from the last dot counts, compared in upper case: "map/level.v2.Json" gives
    // ".JSON". A name without a dot gives an empty extension, which matches neither form and ends
    // in the log line.
    const size_t dot = fileName.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : fileName.substr(dot);
    // The character is taken as unsigned because toupper is undefined for negative values, which
    // bytes above 127 would give where char is signed.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    if (extension == ".JSON")
        return readJsonFile(fileName, attachComponent);
    if (extension == ".CSB")
        return readCompactFile(fileName, attachComponent);
    cc::log("read file [%s] error!\n", fileName.c_str());
    return nullptr;
}

cc::Node* SceneReader::readJsonFile(const std::string& fileName, AttachComponentType attachComponent)
{
    // The previous root is dropped first, so after a failed read getNodeByTag finds nothing
    // instead of searching the old scene.
    setCurrentNode(nullptr);
    cc::FileUtils* files = cc::FileUtils::getInstance();
    const std::string content = files->getStringFromFile(files->fullPathForFilename(fileName));
    rapidjson::Document doc;
    std::string error;
    if (!cc::parseJsonDocument(doc, content, &error)) {
        cc::log("SceneReader: scene file [%s] does not parse: %s", fileName.c_str(), error.c_str());
        return nullptr;
    }
    setCurrentNode(createObject(doc, nullptr, attachComponent));
    // The triggers are read even when the root is not a node.
    if (TriggerMng* triggers = TriggerMng::getInstance())
        triggers->parse(doc);
    return _node;
}

cc::Node* SceneReader::readCompactFile(const std::string& fileName, AttachComponentType attachComponent)
{
    setCurrentNode(nullptr);
    cc::FileUtils* files = cc::FileUtils::getInstance();
    cc::Data data = files->getDataFromFile(files->fullPathForFilename(fileName));
    if (data.isNull())
        return nullptr;
    CompactLoader loader;
    if (!loader.bindBuffer(reinterpret_cast<char*>(data.getBytes()), size_t(data.getSize())))
        return nullptr;
    stExpCompactNode* root = loader.getRootNode();
    // The root must be an object with at least one member, as its parts are then fetched by
    // position. buildCompact makes the stricter check for all 16.
    if (!root || root->getType(&loader) != kCompactObject || root->getChildCount() == 0) {
        cc::log("SceneReader: scene file [%s] has no root object", fileName.c_str());
        return nullptr;
    }
    // Unlike the JSON form, a root that cannot be built ends the read here, before the triggers
    // are parsed.
    cc::Node* node = buildCompact(&loader, root, nullptr, attachComponent, 1, true);
    if (!node)
        return nullptr;
    // The root is retained before the triggers run, so a look-up by tag made from there already
    // sees the new scene.
    setCurrentNode(node);
    int count = 0;
    // The trigger manager gets the root's whole member list and its count, not just the trigger
    // member.
    stExpCompactNode* members = scSceneChildren(&loader, *root, count);
    if (TriggerMng* triggers = TriggerMng::getInstance())
        triggers->parse(&loader, members, count);
    return _node;
}

// Builds a subtree on its own: the depth count starts at 1 however deep the parent sits, and the
// root kept for getNodeByTag is left alone.
cc::Node* SceneReader::createObject(const rapidjson::Value& dict, cc::Node* parent,
                                    AttachComponentType attachComponent)
{
    return buildJson(dict, parent, attachComponent, 1);
}

cc::Node* SceneReader::createObject(CompactLoader* loader, stExpCompactNode* node, cc::Node* parent,
                                    AttachComponentType attachComponent)
{
    return buildCompact(loader, node, parent, attachComponent, 1, false);
}

// Takes over the caller's reference to the render component and always leaves `render` null: the
// reference is either released or moved into `components`, where the caller releases it after
// attaching. With a parent, the `node` passed in is ignored and replaced.
cc::Node* SceneReader::placeNode(cc::Node* node, cc::Node* parent, AttachComponentType attachComponent,
                                 ComRender*& render, std::vector<cc::Component*>& components)
{
    if (!parent) {
        // The root shows no render component.
        if (render)
            render->release();
        render = nullptr;
        return node;
    }
    cc::Node* renderNode = render && attachComponent == AttachComponentType::RENDER_NODE ? render->getNode() : nullptr;
    if (renderNode) {
        // The node needs a reference of its own before the component lets go of it, or it could be
        // freed by setNode or by the component's release. Once the parent holds it, the extra
        // reference is given back.
        renderNode->retain();
        render->setNode(nullptr);
        render->release();
        render = nullptr;
        node = renderNode;
        parent->addChild(node);
        node->release();
        return node;
    }
    node = cc::Node::create();
    if (render) {
        // The render component goes to the end of the list, so it is attached after the object's
        // other components, wherever it stood in the file.
        components.push_back(render);
        render = nullptr;
    }
    parent->addChild(node);
    return node;
}

// Builds one object and its subtree. An object of another class gives null, and its children are
// left out with it.
cc::Node* SceneReader::buildJson(const rapidjson::Value& dict, cc::Node* parent,
                                 AttachComponentType attachComponent, int depth)
{
    DictionaryHelper* dic = DictionaryHelper::getInstance();
    const char* className = dic->getStringValue_json(dict, "classname");
    if (!className || std::strcmp(className, "CCNode") != 0)
        return nullptr;
    // Nesting has no bound of its own in a scene file; a cap keeps a hostile
    // file from exhausting the stack.
    if (depth > kMaxObjectDepth) {
        cc::log("SceneReader: scene objects nested deeper than %d levels are left out", kMaxObjectDepth);
        return nullptr;
    }
    cc::Node* node = parent ? nullptr : cc::Node::create();

    // Every component kept is retained here until it is attached.
    std::vector<cc::Component*> components;
    ComRender* render = nullptr;
    const int count = dic->getArrayCount_json(dict, "components");
    for (int i = 0; i < count; ++i) {
        const rapidjson::Value& sub = dic->getSubDictionary_json(dict, "components", i);
        if (sub.IsNull())
            break;
        const char* comClass = dic->getStringValue_json(sub, "classname");
        cc::Component* com = comClass ? createComponent(comClass) : nullptr;
        if (com) {
            SerializeData data;
            data._rData = &sub;
            if (com->serialize(&data)) {
                com->retain();
                if (auto* comRender = dynamic_cast<ComRender*>(com)) {
                    // An object keeps one render component: a later one replaces the earlier,
                    // whose reference is released here because it will never be attached.
                    if (render)
                        render->release();
                    render = comRender;
                } else {
                    components.push_back(com);
                }
            }
        }
        // Runs for entries that gave no component as well, with null as the object. The second
        // argument is null since JSON entries have no compact record to show.
        if (_fnSelector)
            _fnSelector(com, nullptr);
    }

    node = placeNode(node, parent, attachComponent, render, components);
    // Must follow placeNode: only then is it settled which node carries the object's position,
    // scale and name, a render component's own node or an empty one.
    setPropertyFromJsonDict(dict, node);
    for (cc::Component* com : components) {
        node->addComponent(com);
        // Gives back the reference taken when the component was read; from here on the node keeps
        // it alive.
        com->release();
    }

    const int children = dic->getArrayCount_json(dict, "gameobjects");
    for (int i = 0; i < children; ++i) {
        const rapidjson::Value& sub = dic->getSubDictionary_json(dict, "gameobjects", i);
        if (sub.IsNull())
            break;
        // The result can be ignored, because placeNode has already added the child to `node`. A
        // null only means that this child was left out.
        buildJson(sub, node, attachComponent, depth + 1);
    }

    if (dic->checkObjectExist_json(dict, "CanvasSize")) {
        const rapidjson::Value& canvas = dic->getSubDictionary_json(dict, "CanvasSize");
        if (!canvas.IsNull()) {
            // The canvas size is read as whole numbers and becomes the node's content size. Any
            // object with this entry is treated so, not just the root.
            const int width = dic->getIntValue_json(canvas, "_width");
            const int height = dic->getIntValue_json(canvas, "_height");
            node->setContentSize(cc::Size(float(width), float(height)));
        }
    }
    return node;
}

cc::Node* SceneReader::buildCompact(CompactLoader* loader, stExpCompactNode* object, cc::Node* parent,
                                    AttachComponentType attachComponent, int depth, bool root)
{
    if (!loader || !object)
        return nullptr;
    int count = 0;
    stExpCompactNode* members = scSceneChildren(loader, *object, count);
    // This test comes before the member count check, so objects of another class are dropped
    // silently and only a short "CCNode" is logged.
    if (!root) {
        if (count <= kObjectClassName ||
            std::strcmp(members[kObjectClassName].getName(loader), "classname") != 0 ||
            std::strcmp(members[kObjectClassName].getValue(loader), "CCNode") != 0)
            return nullptr;
    }
    // Members are taken by position; an object short of those positions is
    // left out instead of being read past its last member.
    const int needed = root ? kRootMembers : kObjectMembers;
    if (count < needed) {
        cc::log("SceneReader: a scene object has %d members where %d are expected; it is left out", count, needed);
        return nullptr;
    }
    // The root is level 1, so an object at level 128 is still built, while one at level 129 is
    // left out with its whole subtree.
    if (depth > kMaxObjectDepth) {
        cc::log("SceneReader: scene objects nested deeper than %d levels are left out", kMaxObjectDepth);
        return nullptr;
    }
    cc::Node* node = parent ? nullptr : cc::Node::create();

    std::vector<cc::Component*> components;
    ComRender* render = nullptr;
    const stExpCompactNode& comMember = members[root ? kRootComponents : kObjectComponents];
    // The position alone is not enough here: if the member there has another name, the object is
    // built without components.
    if (std::strcmp(comMember.getName(loader), "components") == 0) {
        int entryCount = 0;
        stExpCompactNode* entries = scSceneChildren(loader, comMember, entryCount);
        // One record for the object, refilled for each entry.
        SerializeData data;
        for (int i = 0; i < entryCount; ++i) {
            int fieldCount = 0;
            stExpCompactNode* fields = scSceneChildren(loader, entries[i], fieldCount);
            cc::Component* com = nullptr;
            if (fieldCount > 1 && std::strcmp(fields[1].getName(loader), "classname") == 0) {
                const char* comClass = fields[1].getValue(loader);
                const std::string factoryName = getComponentClassName(comClass);
                // Components fetch their members by index through serializeMemberAt, which checks
                // against the document's node area and not against this entry. The entry's own
                // member count therefore has to be checked before the component is created.
                const int comNeeds = scComponentMembers(factoryName, comClass);
                if (fieldCount < comNeeds)
                    cc::log("SceneReader: component %s has %d members where %d are expected; it is left out",
                            comClass, fieldCount, comNeeds);
                else
                    com = dynamic_cast<cc::Component*>(cc::ObjectFactory::getInstance()->createObject(factoryName));
            }
            // Must stay null for compact entries: readSerializeHead tests the JSON pointer first
            // and would otherwise ignore the compact fields.
            data._rData = nullptr;
            data._compactNode = fields;
            data._compactLoader = loader;
            if (com) {
                if (com->serialize(&data)) {
                    com->retain();
                    if (auto* comRender = dynamic_cast<ComRender*>(com)) {
                        if (render)
                            render->release();
                        render = comRender;
                    } else {
                        components.push_back(com);
                    }
                } else {
                    // The callback is told null for a component that could not be read, just as
                    // for one that was never created.
                    com = nullptr;
                }
            }
            if (_fnSelector)
                _fnSelector(com, &data);
        }
    }

    node = placeNode(node, parent, attachComponent, render, components);
    setPropertyFromCompact(loader, members, count, node);
    for (cc::Component* com : components) {
        node->addComponent(com);
        com->release();
    }

    int childCount = 0;
    stExpCompactNode* children = scSceneChildren(loader, members[root ? kRootObjects : kObjectObjects], childCount);
    for (int i = 0; i < childCount; ++i)
        buildCompact(loader, children + i, node, attachComponent, depth + 1, false);
    return node;
}

void SceneReader::setPropertyFromJsonDict(const rapidjson::Value& dict, cc::Node* node)
{
    DictionaryHelper* dic = DictionaryHelper::getInstance();
    const float x = dic->getFloatValue_json(dict, "x");
    const float y = dic->getFloatValue_json(dict, "y");
    node->setPosition(cc::Vec2(x, y));
    // The explicit defaults apply when an entry is absent: the object is shown, has tag -1 and
    // keeps scale 1.
    node->setVisible(dic->getIntValue_json(dict, "visible", 1) != 0);
    node->setTag(dic->getIntValue_json(dict, "objecttag", -1));
    node->setLocalZOrder(dic->getIntValue_json(dict, "zorder"));
    node->setScaleX(dic->getFloatValue_json(dict, "scalex", 1.0f));
    node->setScaleY(dic->getFloatValue_json(dict, "scaley", 1.0f));
    node->setRotation(dic->getFloatValue_json(dict, "rotation"));
    node->setName(DictionaryHelper::toString(dic->getStringValue_json(dict, "name")));
}

void SceneReader::setPropertyFromCompact(CompactLoader* loader, stExpCompactNode* members, int count,
                                         cc::Node* node)
{
    // Goes through all members by name, so their order is free and the last of a repeated key
    // wins. A missing key leaves the node's value as it was, which for a render component's node
    // is whatever the component had set. Names not listed here, such as the component list, are
    // passed over.
    for (int i = 0; i < count; ++i) {
        const char* key = members[i].getName(loader);
        const char* value = members[i].getValue(loader);
        if (std::strcmp(key, "x") == 0)
            node->setPositionX(float(cc::utils::atof(value)));
        else if (std::strcmp(key, "y") == 0)
            node->setPositionY(float(cc::utils::atof(value)));
        else if (std::strcmp(key, "visible") == 0)
            node->setVisible(scSceneInt(value) != 0);
        else if (std::strcmp(key, "objecttag") == 0)
            node->setTag(scSceneInt(value));
        else if (std::strcmp(key, "zorder") == 0)
            node->setLocalZOrder(scSceneInt(value));
        else if (std::strcmp(key, "scalex") == 0)
            node->setScaleX(float(cc::utils::atof(value)));
        else if (std::strcmp(key, "scaley") == 0)
            node->setScaleY(float(std::atof(value)));
        else if (std::strcmp(key, "rotation") == 0)
            node->setRotation(float(cc::utils::atof(value)));
        else if (std::strcmp(key, "name") == 0)
            node->setName(value);
    }
}

cc::Node* SceneReader::getNodeByTag(int nTag)
{
    if (!_node)
        return nullptr;
    // Walks the tree with its own stack instead of recursion. Children are pushed last to first so
    // that the first is popped next: a root with children A and B, where A has a child A1, is
    // searched as root, A, A1, B.
    std::vector<cc::Node*> pending{_node};
    while (!pending.empty()) {
        cc::Node* node = pending.back();
        pending.pop_back();
        if (node->getTag() == nTag)
            return node;
        const auto& children = node->getChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back(*it);
    }
    return nullptr;
}

} // namespace ccs
