/*
 * Builds a display node from a scene description and attaches it to the component's owner.
 * serialize resolves the paths, picks a loader by resource type, class name and file name, and
 * passes the result to setNode, which holds a reference. The node joins the scene only when
 * onEnter adds it to the owner, and onExit takes it out again while the component keeps its
 * reference. Armatures need an extra step: their name is read from the file before the shared data
 * manager loads it.
 */
#include "studio/ComRender.h"

#include "studio/Armature.h"
#include "studio/ArmatureAnimation.h"
#include "studio/ArmatureDataManager.h"
#include "studio/CompactLoader.h"
#include "studio/DictionaryHelper.h"
#include "studio/GUIReader.h"

#include "2d/Node.h"
#include "2d/particles/ParticleSystemQuad.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrameCache.h"
#include "2d/tilemaps/TMXTiledMap.h"
#include "base/Log.h"
#include "platform/FileUtils.h"
#include "ui/Widget.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

namespace ccs {

namespace {

// The file path from its last "." to the end, in upper case; empty without
// a ".".
std::string upperExtension(const std::string& path)
{
    // The search covers the whole path, not just the file name: "a/hero.ExportJson" gives
    // ".EXPORTJSON", while "v1.2/hero" gives ".2/HERO", which matches no known type.
    size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return std::string();
    std::string ext = path.substr(dot);
    // The character is taken as unsigned because toupper is undefined for negative values, which
    // bytes of non-ASCII paths can have.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return ext;
}

bool contains(const std::string& text, const char* part)
{
    // Case matters here, unlike in comparisons made with upperExtension: "hero.PNG" does not
    // contain ".png".
    return text.find(part) != std::string::npos;
}

// The first child of `node` named `name`, or null.
const stExpCompactNode* childNamed(const CompactLoader* loader, const stExpCompactNode* node, const char* name)
{
    const stExpCompactNode* children = node->getChildren(loader);
    // A node without a child array counts as having no children, so the loop is skipped.
    int count = children ? node->getChildCount() : 0;
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(children[i].getName(loader), name) == 0)
            return &children[i];
    }
    return nullptr;
}

// The armature name of a compact armature file: "name" in the first element
// of the first non-empty "armature_data" array. Empty when there is none.
std::string compactArmatureName(const CompactLoader* loader)
{
    const stExpCompactNode* root = loader->getRootNode();
    if (!root || root->getType(loader) != kCompactObject)
        return std::string();
    const stExpCompactNode* children = root->getChildren(loader);
    int count = children ? root->getChildCount() : 0;
    for (int i = 0; i < count; ++i) {
        const stExpCompactNode& child = children[i];
        // Entries with other names and empty arrays are passed over, and the search goes on to the
        // next child.
        if (std::strcmp(child.getName(loader), "armature_data") != 0 || child.getChildCount() < 1)
            continue;
        const stExpCompactNode* first = child.getChildren(loader);
        if (!first)
            continue;
        const stExpCompactNode* name = childNamed(loader, first, "name");
        // The first usable array settles the answer: if its first element has no name the result
        // is empty, and later arrays are not tried. The text is copied, so it does not depend on
        // the loader's buffer.
        return name ? std::string(name->getValue(loader)) : std::string();
    }
    return std::string();
}

} // namespace

ComRender::ComRender()
{
    _name = "CCComRender";
}

ComRender::ComRender(cc::Node* node, const char* name)
{
    // The component holds its own reference, given back in the destructor or when setNode replaces
    // the node.
    if (node) {
        _render = node;
        _render->retain();
    }
    _name = name ? name : "CCComRender";
}

ComRender::~ComRender()
{
    if (_render)
        _render->release();
}

ComRender* ComRender::create()
{
    auto* render = new (std::nothrow) ComRender();
    if (render && render->init()) {
        render->autorelease();
        return render;
    }
    delete render;
    return nullptr;
}

ComRender* ComRender::create(cc::Node* node, const char* comName)
{
    auto* render = new (std::nothrow) ComRender(node, comName);
    if (render && render->init()) {
        render->autorelease();
        return render;
    }
    delete render;
    return nullptr;
}

cc::Ref* ComRender::createInstance()
{
    return create();
}

bool ComRender::init()
{
    return true;
}

void ComRender::onEnter()
{
    // The node keeps the z-order and name it already has when it becomes a child of the owner.
    if (_owner && _render)
        _owner->addChild(_render, _render->getLocalZOrder(), _render->getName());
}

void ComRender::onExit()
{
    // The parent drops its reference here, but the component's own keeps the node alive, so a
    // later onEnter can add it again. The true argument asks for cleanup, which stops the node's
    // actions and scheduled callbacks.
    if (_owner && _render)
        _owner->removeChild(_render, true);
}

bool ComRender::isEnabled() const
{
    return _enabled;
}

void ComRender::setEnabled(bool b)
{
    _enabled = b;
}

cc::Node* ComRender::getNode()
{
    return _render;
}

void ComRender::setNode(cc::Node* node)
{
    if (node == _render)
        return;
    // The new node is retained before the old one is released, because releasing the old one could
    // destroy the new one, for example when it is a child of the old.
    if (node)
        node->retain();
    if (_render)
        _render->release();
    _render = node;
}

bool ComRender::readJson(const std::string& fileName, rapidjson::Document& doc)
{
    std::string content = cc::FileUtils::getInstance()->getStringFromFile(fileName);
    // Parsed without recursion and with a nesting limit: a deep file cannot
    // overflow the stack.
    return cc::parseJsonDocument(doc, content);
}

// Reads the description, then makes the node its class and file name ask
// for: a sprite (from a file or from a sheet's frame), a tile map, a
// particle system, an armature (JSON or compact file) or a UI widget tree.
// An armature plays the description's selected movement when it names one.
bool ComRender::serialize(void* r)
{
    auto* data = static_cast<SerializeData*>(r);
    SerializeHead head;
    if (!readSerializeHead(data, 4, head))
        return false;
    if (!head.hasPath && !head.hasPlistFile)
        return false;
    // Done before any loading, so the component keeps this name even when no node can be made and
    // the result is false.
    setName(head.hasName ? head.name : head.className);

    cc::FileUtils* files = cc::FileUtils::getInstance();
    std::string filePath = head.hasPath ? files->fullPathForFilename(head.path) : std::string();
    std::string plistPath = head.hasPlistFile ? files->fullPathForFilename(head.plistFile) : std::string();
    const std::string& className = head.className;

    cc::Node* node = nullptr;
    if (head.resourceType == 1) {
        if (className != "CCSprite")
            return false;
        // The texture is expected beside the sheet under the same base name: "ui/icons.plist"
        // gives "ui/icons.png". A sheet path without ".plist" is refused.
        size_t at = plistPath.find(".plist");
        if (at == std::string::npos)
            return false;
        std::string texturePath = plistPath.substr(0, at) + ".png";
        // The sheet's frames have to be in the cache before a sprite can be made from a frame
        // name.
        cc::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plistPath, texturePath);
        node = cc::Sprite::createWithSpriteFrameName(filePath);
    } else if (head.resourceType == 0) {
        // Resource types other than 0 and 1 reach neither branch and leave the node null, which is
        // reported as failure below.
        std::string ext = upperExtension(filePath);
        if (className == "CCSprite" && (contains(filePath, ".png") || contains(filePath, ".pvr.ccz"))) {
            node = cc::Sprite::create(filePath);
        } else if (className == "CCTMXTiledMap" && contains(filePath, ".tmx")) {
            node = cc::TMXTiledMap::create(filePath);
        } else if (className == "CCParticleSystemQuad" && contains(filePath, ".plist")) {
            if (auto* particle = cc::ParticleSystemQuad::create(filePath)) {
                particle->setPosition(cc::Vec2(0.0f, 0.0f));
                node = particle;
            }
        } else if (className == "CCArmature" && (ext == ".JSON" || ext == ".EXPORTJSON" || ext == ".CSB")) {
            // Only the extension decides how the armature file is read; the description itself may
            // be in either form.
            node = createArmature(data, filePath, ext == ".CSB");
        } else if (className == "GUIComponent" && (ext == ".JSON" || ext == ".EXPORTJSON")) {
            node = GUIReader::getInstance()->widgetFromJsonFile(filePath.c_str());
        } else if (className == "GUIComponent" && ext == ".CSB") {
            node = GUIReader::getInstance()->widgetFromBinaryFile(filePath.c_str());
        }
    }
    // Covers unknown combinations as well as loaders that returned null. A node set earlier stays
    // in place, since setNode has not been called yet.
    if (!node)
        return false;
    setNode(node);
    return true;
}

// An armature from its file: its data go to the armature data manager and
// the armature of the file's first "armature_data" entry is made. A file
// without a named entry makes none (a log line).
cc::Node* ComRender::createArmature(const SerializeData* data, const std::string& filePath, bool compact)
{
    std::string armatureName;
    if (!compact) {
        rapidjson::Document doc;
        // This document serves only to find the armature's name; the data manager is given the
        // file path, not the parsed result.
        if (!readJson(filePath, doc)) {
            cc::log("read json file[%s] error!\n", filePath.c_str());
            return nullptr;
        }
        DictionaryHelper* dic = DictionaryHelper::getInstance();
        const rapidjson::Value& first = dic->getSubDictionary_json(doc, "armature_data", 0);
        armatureName = DictionaryHelper::toString(dic->getStringValue_json(first, "name"));
    } else {
        cc::FileUtils* files = cc::FileUtils::getInstance();
        // The bytes are declared before the loader bound to them, so they outlive it, and the name
        // is copied out before both are destroyed.
        cc::Data bytes = files->getDataFromFile(files->fullPathForFilename(filePath));
        if (bytes.isNull())
            return nullptr;
        CompactLoader loader;
        if (!loader.bindBuffer(reinterpret_cast<char*>(bytes.getBytes()), static_cast<size_t>(bytes.getSize())))
            return nullptr;
        armatureName = compactArmatureName(&loader);
    }
    if (armatureName.empty()) {
        cc::log("ComRender: armature file [%s] names no armature in \"armature_data\"", filePath.c_str());
        return nullptr;
    }
    // The file's data must be registered first, because the armature is then created by name
    // alone.
    ArmatureDataManager::getInstance()->addArmatureFileInfo(filePath);
    Armature* armature = Armature::create(armatureName);
    if (!armature)
        return nullptr;

    std::string movement;
    // The movement comes from the scene description, not the armature file, so the branch depends
    // on the description's form and not on compact.
    if (data->_rData) {
        movement = DictionaryHelper::toString(
            DictionaryHelper::getInstance()->getStringValue_json(*data->_rData, "selectedactionname"));
    } else {
        movement = serializeMemberText(data->_compactLoader, data->_compactNode, 6);
    }
    // An empty name means no movement was selected, and the armature is returned without starting
    // one.
    if (!movement.empty() && armature->getAnimation())
        armature->getAnimation()->play(movement, -1, -1);
    return armature;
}

} // namespace ccs
