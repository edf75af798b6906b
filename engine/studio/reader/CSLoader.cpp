/*
 * Builds node trees from saved files, taking the JSON or the FlatBuffers path by file suffix. JSON
 * nodes are made by functions looked up by class name; FlatBuffers nodes are made by reader
 * objects from the factory, after the whole buffer has been verified. A node may name another
 * file, which re-enters the loader, so enterFile and leaveFile must bracket each file to catch
 * cycles and limit nesting. JSON loaders return a node with one reference the receiver must
 * release, while FlatBuffers nodes come back autoreleased. Members such as _jsonPath and _rootNode
 * carry state between the steps of a load.
 */
#include "studio/reader/CSLoader.h"

#include "2d/Node.h"
#include "2d/particles/ParticleSystemQuad.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrameCache.h"
#include "2d/tilemaps/TMXTiledMap.h"
#include "base/Log.h"
#include "base/ObjectFactory.h"
#include "base/ScriptSupport.h"
#include "platform/FileUtils.h"
#include "studio/ComAudio.h"
#include "studio/DictionaryHelper.h"
#include "studio/GUIReader.h"
#include "studio/NodeFileSchema_generated.h"
#include "studio/WidgetPropertiesReader.h"
#include "studio/reader/ComAudioReader.h"
#include "studio/reader/FlatBuffersSerialize.h"
#include "studio/reader/NodeReader.h"
#include "studio/reader/NodeReaderProtocol.h"
#include "studio/reader/ProjectNodeReader.h"
#include "studio/reader/WidgetReader.h"
#include "studio/reader/WidgetReaderRegistry.h"
#include "studio/timeline/ActionTimeline.h"
#include "studio/timeline/ActionTimelineCache.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/TextAtlas.h"
#include "ui/TextBMFont.h"
#include "ui/UIRegistry.h"
#include "ui/UIText.h"
#include "ui/UITextField.h"

#include <algorithm>

using namespace cc;
using namespace cc::ui;

namespace ccs {

namespace {

// Null before the first getInstance and again after destroyInstance, so the next call after a
// destroy builds a new loader.
CSLoader* g_loader = nullptr;

// The 18 widget class names the JSON loader reads with the UI property
// readers.
const char* const kWidgetNames[] = {
    "LabelAtlas", "LabelBMFont", "Panel",   "Button",    "CheckBox",   "ImageView",
    "TextAtlas",  "TextBMFont",  "Text",    "LoadingBar", "TextField", "Slider",
    "Layout",     "ScrollView",  "ListView", "PageView",  "Widget",     "Label",
};

// "ui/main.csb" gives "csb". A name without a dot is returned whole, so a file called just "json"
// is treated as a JSON file.
std::string suffixOf(const std::string& filename)
{
    const size_t pos = filename.rfind('.');
    return pos == std::string::npos ? filename : filename.substr(pos + 1);
}

// Copies the text, so the result may outlive the buffer; an absent field gives an empty string.
std::string stringOf(const flatbuffers::String* text)
{
    return text ? text->str() : std::string();
}

// The table comes back untyped because its layout depends on the node's class. Each reader casts
// it to its own options type, so table and reader have to match.
const flatbuffers::Table* optionsOf(const fb::NodeTree* tree)
{
    const fb::OptionsHolder* holder = tree->options();
    return holder ? reinterpret_cast<const flatbuffers::Table*>(holder->data()) : nullptr;
}

// The cast also turns an object of some other kind into null, so callers have just one failure to
// test for.
NodeReaderProtocol* readerByName(const std::string& name)
{
    return dynamic_cast<NodeReaderProtocol*>(ObjectFactory::getInstance()->createObject(name));
}

// The reader that reads a FlatBuffers node: the loader's own for project
// nodes and audio nodes, else the factory object named after the class.
NodeReaderProtocol* readerForTree(const fb::NodeTree* tree, bool useCustomClassName)
{
    // Has to choose as nodeWithFlatBuffers does; otherwise options would be checked as one table
    // type and read as another. Class "Panel" leads to "LayoutReader", and with custom names on, a
    // custom class "ShopButton" leads to "ShopButtonReader".
    std::string classname = stringOf(tree->classname());
    if (classname == "ProjectNode")
        return ProjectNodeReader::getInstance();
    if (classname == "SimpleAudio")
        return ComAudioReader::getInstance();
    const std::string custom = stringOf(tree->customClassName());
    if (useCustomClassName && !custom.empty())
        classname = custom;
    return readerByName(getGUIClassName(classname) + "Reader");
}

// Checks a node, then its children, each options table by the reader that will later read it. The
// first failure ends the walk and refuses the whole tree; a null entry counts as fine because
// building skips it too.
bool verifyTree(flatbuffers::Verifier& verifier, const fb::NodeTree* tree, bool useCustomClassName, int depth)
{
    if (!tree)
        return true;
    // The root is level 1, so exactly kMaxTreeDepth levels pass. Building has the same limit but
    // would quietly drop the deeper nodes, which is why the file is refused here first.
    if (depth > CSLoader::kMaxTreeDepth) {
        log("node file: node tree deeper than %d levels", CSLoader::kMaxTreeDepth);
        return false;
    }
    // A class without a reader makes no node; its options are never read.
    if (NodeReaderProtocol* reader = readerForTree(tree, useCustomClassName)) {
        // Following the tree's pointers is allowed here because verifyNodeFile runs the schema
        // check on the buffer beforehand.
        if (!reader->verifyOptionsWithFlatBuffers(verifier, optionsOf(tree))) {
            log("node file: the options of a %s node are damaged", stringOf(tree->classname()).c_str());
            return false;
        }
    }
    if (const auto* children = tree->children()) {
        for (flatbuffers::uoffset_t i = 0; i < children->size(); ++i) {
            if (!verifyTree(verifier, children->Get(i), useCustomClassName, depth + 1))
                return false;
        }
    }
    return true;
}

} // namespace

// Maps older class names to the ones used for widgets and readers. Callers append "Reader" to the
// result, so "LabelAtlas" yields the widget "TextAtlas" and the reader "TextAtlasReader". Other
// names pass through unchanged, custom classes among them.
std::string getGUIClassName(const std::string& name)
{
    if (name == "Panel")
        return "Layout";
    if (name == "TextArea" || name == "Label")
        return "Text";
    if (name == "TextButton")
        return "Button";
    if (name == "LabelAtlas")
        return "TextAtlas";
    if (name == "LabelBMFont")
        return "TextBMFont";
    return name;
}

} // namespace ccs

// The loader itself lives in cc; its helpers above stay in ccs.
namespace cc {

using namespace ccs;

// Both file paths create readers by name, so this must run before the first load; the constructor
// sees to that. It runs again whenever a new loader is made after destroyInstance.
void CSLoader::registerReaderClasses()
{
    ObjectFactory* factory = ObjectFactory::getInstance();
    factory->registerType(ObjectFactory::TInfo("NodeReader", &NodeReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("WidgetReader", &WidgetReader::createInstance));
    registerWidgetReaderClasses();
    // The widgets themselves, which JSON files create by class name.
    cc::ui::registerWidgetTypes();
}

// Construction registers the classes and init fills the function tables, so callers get a loader
// that is ready to use.
CSLoader* CSLoader::getInstance()
{
    if (!g_loader) {
        g_loader = new CSLoader();
        g_loader->init();
    }
    return g_loader;
}

// Also drops the timeline cache, which loading JSON files fills as a side effect. Calling it
// without a loader is harmless, as deleting null does nothing.
void CSLoader::destroyInstance()
{
    delete g_loader;
    g_loader = nullptr;
    timeline::ActionTimelineCache::destroyInstance();
}

CSLoader::CSLoader()
{
    registerReaderClasses();
}

CSLoader::~CSLoader()
{
    // Scripts holding this loader see it destroyed.
    ScriptEngineManager::removeScriptObjectByPointer(this);
}

void CSLoader::init()
{
    using namespace std::placeholders;
    // Emptied first, so that a second init ends with the same tables as the first. The entries are
    // bound to this loader and must not be called after it is gone.
    _funcs.clear();
    _componentFuncs.clear();
    // The keys are the "classname" values that loadNode looks up, matched exactly and with case.
    // All widget names share loadWidget, which reads the class name again to tell them apart.
    _funcs["Node"] = std::bind(&CSLoader::loadSimpleNode, this, _1);
    _funcs["SubGraph"] = std::bind(&CSLoader::loadSubGraph, this, _1);
    _funcs["Sprite"] = std::bind(&CSLoader::loadSprite, this, _1);
    _funcs["Particle"] = std::bind(&CSLoader::loadParticle, this, _1);
    _funcs["TMXTiledMap"] = std::bind(&CSLoader::loadTMXTiledMap, this, _1);
    for (const char* name : kWidgetNames)
        _funcs[name] = std::bind(&CSLoader::loadWidget, this, _1);
    _componentFuncs["ComAudio"] = std::bind(&CSLoader::loadComAudio, this, _1);
}

// Records a file as open unless it is open already or too many are. If a.json nests b.json and
// that nests a.json, the second a.json is refused. Nothing is pushed on failure, so leaveFile
// belongs only after a true result.
bool CSLoader::enterFile(const std::string& fullPath)
{
    if (std::find(_openFiles.begin(), _openFiles.end(), fullPath) != _openFiles.end()) {
        log("node file %s nests itself", fullPath.c_str());
        return false;
    }
    if (static_cast<int>(_openFiles.size()) >= kMaxNestedFiles) {
        log("node file %s: more than %d node files nested", fullPath.c_str(), kMaxNestedFiles);
        return false;
    }
    _openFiles.push_back(fullPath);
    return true;
}

// Removes the file entered last, so files must be left in the reverse order of entering. Each
// return after a successful enterFile needs this call, or the file would count as open for good
// and be refused next time.
void CSLoader::leaveFile()
{
    if (!_openFiles.empty())
        _openFiles.pop_back();
}

// ---- By suffix ------------------------------------------------------------

Node* CSLoader::createNode(const std::string& filename)
{
    // Suffixes are compared exactly, so "main.CSB" is not recognised and gives null.
    const std::string suffix = suffixOf(filename);
    CSLoader* loader = getInstance();
    if (suffix == "csb")
        return loader->createNodeWithFlatBuffersFile(filename);
    if (suffix == "json" || suffix == "ExportJson")
        return loader->createNodeFromJson(filename);
    return nullptr;
}

// Uses the same suffix rules as createNode, so one file name can serve for both the nodes and
// their animation; the two lists have to be kept in step. The action is returned without being
// run.
timeline::ActionTimeline* CSLoader::createTimeline(const std::string& filename)
{
    const std::string suffix = suffixOf(filename);
    timeline::ActionTimelineCache* cache = timeline::ActionTimelineCache::getInstance();
    if (suffix == "csb")
        return cache->createActionWithFlatBuffersFile(filename);
    if (suffix == "json" || suffix == "ExportJson")
        return cache->createActionFromJson(filename);
    return nullptr;
}

// ---- JSON node files ------------------------------------------------------

Node* CSLoader::createNodeFromJson(const std::string& filename)
{
    // Keeps the final slash, so names can simply be appended: "ui/main.json" gives "ui/". The
    // prefix stays empty for a name without a slash or when recording is off.
    std::string directory;
    if (_recordJsonPath) {
        const size_t pos = filename.rfind('/');
        if (pos != std::string::npos)
            directory = filename.substr(0, pos + 1);
    }
    // GUIReader and _jsonPath get the same prefix. The textures and sprites loaded in this class
    // use _jsonPath.
    GUIReader::getInstance()->setFilePath(directory);
    _jsonPath = directory;
    return loadNodeWithFile(filename);
}

Node* CSLoader::loadNodeWithFile(const std::string& fileName)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(fileName);
    // A file that was not found has no full path, so it is entered under the given name. Found
    // files go by full path, so two spellings of one file still count as the same.
    if (!enterFile(fullPath.empty() ? fileName : fullPath))
        return nullptr;
    const std::string content = fullPath.empty() ? std::string() : files->getStringFromFile(fullPath);
    Node* node = loadNodeWithContent(content);
    leaveFile();
    // Hands the text already read to the timeline cache, under the name as given, so the animation
    // does not need a second read of the file.
    timeline::ActionTimelineCache::getInstance()->loadAnimationActionWithContent(fileName, content);
    return node;
}

// Parses the text, loads the sprite sheets and then builds the tree. The sheets must come first,
// because loadSprite looks its image up among the cached frames before trying a file.
Node* CSLoader::loadNodeWithContent(const std::string& content)
{
    rapidjson::Document document;
    std::string error;
    if (!cc::parseJsonDocument(document, content, &error)) {
        log("JSON node file does not parse: %s", error.c_str());
        return nullptr;
    }
    DictionaryHelper* dh = DictionaryHelper::getInstance();

    // Kept in a member because loadNode compares it for each child when it decides how old files
    // place widgets.
    _fileEngineVersion = DictionaryHelper::toString(dh->getStringValue_json(document, "engineVersion"));

    const int textureCount = dh->getArrayCount_json(document, "textures");
    const int imageCount = dh->getArrayCount_json(document, "texturesPng");
    // Sheets and images are paired by index. With three entries in "textures" and two in
    // "texturesPng", the third sheet is added by its plist alone.
    for (int i = 0; i < textureCount; ++i) {
        const std::string plist =
            _jsonPath + DictionaryHelper::toString(dh->getStringValueFromArray_json(document, "textures", i));
        if (i < imageCount) {
            const std::string image =
                _jsonPath + DictionaryHelper::toString(dh->getStringValueFromArray_json(document, "texturesPng", i));
            SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plist, image);
        } else {
            SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plist);
        }
    }

    // A nested file (a sub-graph) reads inside this one: keep the outer flag.
    const bool outerTooDeep = _treeTooDeep;
    _treeTooDeep = false;
    // Depth starts at 1 for each file, so a nested file does not use up the levels of the outer
    // one; enterFile limits the nesting itself.
    Node* root = loadNode(dh->getSubDictionary_json(document, "nodeTree"), 1);
    const bool tooDeep = _treeTooDeep;
    _treeTooDeep = outerTooDeep;
    if (!root)
        return nullptr;
    // Every loader hands over one reference of its own; the caller gets the
    // autoreleased one.
    root->release();
    // A tree cut off at the limit is not returned in part. After the release above nothing here
    // holds it, so it goes with the autorelease pool.
    return tooDeep ? nullptr : root;
}

// Starts a tree at level 1. The node returned carries a reference of its own, which the caller
// must release.
Node* CSLoader::loadNode(const rapidjson::Value& json)
{
    return loadNode(json, 1);
}

// Makes the node with the function registered for its class, attaches its components, then loads
// its children the same way. An unknown class or a failed loader gives null, and the children are
// then not read at all. The result carries one extra reference for the caller.
Node* CSLoader::loadNode(const rapidjson::Value& json, int depth)
{
    if (depth > kMaxTreeDepth) {
        // The flag is still clear on the first hit, so the message appears once per file. Once
        // set, it also ends the child loops on the way back up.
        if (!_treeTooDeep)
            log("JSON node file: node tree deeper than %d levels", kMaxTreeDepth);
        _treeTooDeep = true;
        return nullptr;
    }
    DictionaryHelper* dh = DictionaryHelper::getInstance();
    const char* classname = dh->getStringValue_json(json, "classname");
    if (!classname)
        return nullptr;
    const auto loader = _funcs.find(classname);
    if (loader == _funcs.end() || !loader->second)
        return nullptr;

    const rapidjson::Value& options = dh->getSubDictionary_json(json, "options");
    // Loaders receive the "options" object, not the node object around it. The class name
    // loadWidget reads is therefore the one inside the options.
    Node* node = loader->second(options);
    if (!node)
        return nullptr;

    // Components are listed inside "options", whereas children sit beside it in the node object.
    const int componentCount = dh->getArrayCount_json(options, "components");
    for (int i = 0; i < componentCount; ++i) {
        if (Component* component = loadComponent(dh->getSubDictionary_json(options, "components", i)))
            node->addComponent(component);
    }

    const int childCount = dh->getArrayCount_json(json, "children");
    for (int i = 0; i < childCount && !_treeTooDeep; ++i) {
        Node* child = loadNode(dh->getSubDictionary_json(json, "children", i), depth + 1);
        if (!child)
            continue;
        // Page views and list views take children through their own calls, pages as Layouts and
        // items as Widgets. A child of another type is not attached and, after the release below,
        // goes with the pool.
        if (PageView* pageView = dynamic_cast<PageView*>(node)) {
            if (Layout* page = dynamic_cast<Layout*>(child))
                pageView->addPage(page);
        } else if (ListView* listView = dynamic_cast<ListView*>(node)) {
            if (Widget* item = dynamic_cast<Widget*>(child))
                listView->pushBackCustomItem(item);
        } else {
            Widget* widget = dynamic_cast<Widget*>(child);
            Widget* parent = dynamic_cast<Widget*>(node);
            if (_fileEngineVersion != "3.x" && widget && parent && !dynamic_cast<Layout*>(parent)) {
                // Files before 3.x place widgets from their parent's anchor point.
                const Vec2& anchor = parent->getAnchorPoint();
                const Size& size = parent->getContentSize();
                // A parent 200 by 100 with anchor (0.5, 0.5) moves a child at (-20, 10) to (80,
                // 60), as half the parent's size is added. For percent positions the anchor itself
                // is added, so (0.1, 0) becomes (0.6, 0.5), and the absolute position is shifted
                // as well.
                if (widget->getPositionType() == Widget::PositionType::PERCENT) {
                    widget->setPositionPercent(widget->getPositionPercent() + anchor);
                    widget->setPosition(widget->getPosition() + parent->getAnchorPointInPoints());
                } else {
                    widget->setPosition(Vec2(widget->getPositionX() + size.width * anchor.x,
                                             widget->getPositionY() + size.height * anchor.y));
                }
            }
            node->addChild(child);
        }
        // Gives up the loader's reference once the parent holds its own. It must stay after the
        // attaching calls and cover all three branches, or children would leak.
        child->release();
    }
    return node;
}

// Components follow another ownership rule than nodes: they come back without an extra reference,
// and loadNode accordingly does not release them after addComponent.
Component* CSLoader::loadComponent(const rapidjson::Value& json)
{
    const char* type = DictionaryHelper::getInstance()->getStringValue_json(json, "componentType");
    if (!type)
        return nullptr;
    const auto loader = _componentFuncs.find(type);
    if (loader == _componentFuncs.end() || !loader->second)
        return nullptr;
    return loader->second(json);
}

// Applies the common keys, but calls most setters only when a value differs from the default
// assumed here. A node that already has properties, such as the root of a nested file in
// loadSubGraph, thus keeps them where the outer file says nothing. Tag and user object are always
// replaced.
void CSLoader::initNode(Node* node, const rapidjson::Value& json)
{
    DictionaryHelper* dh = DictionaryHelper::getInstance();

    const float width = dh->getFloatValue_json(json, "width");
    const float height = dh->getFloatValue_json(json, "height");
    const float x = dh->getFloatValue_json(json, "x");
    const float y = dh->getFloatValue_json(json, "y");
    const float scaleX = dh->getFloatValue_json(json, "scaleX", 1.0f);
    const float scaleY = dh->getFloatValue_json(json, "scaleY", 1.0f);
    const float rotation = dh->getFloatValue_json(json, "rotation");
    const float rotationSkewX = dh->getFloatValue_json(json, "rotationSkewX");
    const float rotationSkewY = dh->getFloatValue_json(json, "rotationSkewY");
    const float skewX = dh->getFloatValue_json(json, "skewX");
    const float skewY = dh->getFloatValue_json(json, "skewY");
    const float anchorX = dh->getFloatValue_json(json, "anchorPointX", 0.5f);
    const float anchorY = dh->getFloatValue_json(json, "anchorPointY", 0.5f);
    // The mask keeps the low eight bits, so 255 stays 255 while 256 would turn into 0.
    const uint8_t alpha = static_cast<uint8_t>(dh->getIntValue_json(json, "opacity", 255) & 0xff);
    const uint8_t red = static_cast<uint8_t>(dh->getIntValue_json(json, "colorR", 255) & 0xff);
    const uint8_t green = static_cast<uint8_t>(dh->getIntValue_json(json, "colorG", 255) & 0xff);
    const uint8_t blue = static_cast<uint8_t>(dh->getIntValue_json(json, "colorB", 255) & 0xff);
    const int zorder = dh->getIntValue_json(json, "ZOrder");
    const int tag = dh->getIntValue_json(json, "tag");
    const int actionTag = dh->getIntValue_json(json, "actionTag");
    const bool visible = dh->getBooleanValue_json(json, "visible");

    if (x != 0 || y != 0)
        node->setPosition(Vec2(x, y));
    if (scaleX != 1)
        node->setScaleX(scaleX);
    if (scaleY != 1)
        node->setScaleY(scaleY);
    if (rotation != 0)
        node->setRotation(rotation);
    if (rotationSkewX != 0)
        node->setRotationSkewX(rotationSkewX);
    if (rotationSkewY != 0)
        node->setRotationSkewY(rotationSkewY);
    if (skewX != 0)
        node->setSkewX(skewX);
    if (skewY != 0)
        node->setSkewY(skewY);
    if (anchorX != 0.5f || anchorY != 0.5f)
        node->setAnchorPoint(Vec2(anchorX, anchorY));
    if (width != 0 || height != 0)
        node->setContentSize(Size(width, height));
    if (zorder != 0)
        node->setLocalZOrder(zorder);
    if (!visible)
        node->setVisible(false);
    if (alpha != 255)
        node->setOpacity(alpha);
    if (red != 255 || green != 255 || blue != 255)
        node->setColor(Color3B(red, green, blue));
    node->setTag(tag);
    // The action tag lives in the node's user object, where a timeline finds it to match its
    // tracks to nodes. Putting another user object on the node would cut it off from its
    // animation.
    node->setUserObject(timeline::ActionTimelineData::create(actionTag));
}

Node* CSLoader::loadSimpleNode(const rapidjson::Value& json)
{
    Node* node = Node::create();
    // This is the reference the receiver releases. Without it, that release would use up the one
    // belonging to the autorelease pool.
    node->retain();
    initNode(node, json);
    return node;
}

// The nested file goes through createNode, so its own suffix decides how it is read and a JSON
// file may nest a csb file. The keys of this node are then applied over the nested root. An empty
// file name gives a plain node, while a file that fails to load gives null.
Node* CSLoader::loadSubGraph(const rapidjson::Value& json)
{
    const std::string fileName =
        DictionaryHelper::toString(DictionaryHelper::getInstance()->getStringValue_json(json, "fileName"));
    Node* node = nullptr;
    if (!fileName.empty())
        node = createNode(fileName);
    else
        node = Node::create();
    if (!node)
        return nullptr;
    node->retain();
    initNode(node, json);
    return node;
}

Node* CSLoader::loadSprite(const rapidjson::Value& json)
{
    DictionaryHelper* dh = DictionaryHelper::getInstance();
    Sprite* sprite = nullptr;
    // Cached sprite frames win over files, and a file is looked for under the folder of the JSON
    // file. If neither works, the empty sprite made below keeps the node, and with it its
    // children, in the tree.
    if (const char* fileName = dh->getStringValue_json(json, "fileName")) {
        if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(fileName))
            sprite = Sprite::createWithSpriteFrame(frame);
        else
            sprite = Sprite::create(_jsonPath + fileName);
    }
    if (!sprite)
        sprite = Sprite::create();
    sprite->retain();
    initNode(sprite, json);
    if (dh->getBooleanValue_json(json, "flipX"))
        sprite->setFlippedX(true);
    if (dh->getBooleanValue_json(json, "flipY"))
        sprite->setFlippedY(true);
    return sprite;
}

Node* CSLoader::loadParticle(const rapidjson::Value& json)
{
    DictionaryHelper* dh = DictionaryHelper::getInstance();
    const std::string plist = DictionaryHelper::toString(dh->getStringValue_json(json, "plistFile"));
    ParticleSystemQuad* particle = ParticleSystemQuad::create(plist);
    if (!particle)
        return nullptr;
    // Set after creation, so the count in the node file replaces the one from the plist.
    particle->setTotalParticles(dh->getIntValue_json(json, "particleNum"));
    particle->retain();
    initNode(particle, json);
    return particle;
}

Node* CSLoader::loadTMXTiledMap(const rapidjson::Value& json)
{
    DictionaryHelper* dh = DictionaryHelper::getInstance();
    const std::string tmxFile = DictionaryHelper::toString(dh->getStringValue_json(json, "tmxFile"));
    const std::string tmxString = DictionaryHelper::toString(dh->getStringValue_json(json, "tmxString"));
    const std::string resourcePath = DictionaryHelper::toString(dh->getStringValue_json(json, "resourcePath"));
    TMXTiledMap* map = nullptr;
    // A map file takes precedence over an inline map. The inline text is used only together with a
    // resourcePath, because the images it refers to are looked up there.
    if (!tmxFile.empty())
        map = TMXTiledMap::create(tmxFile);
    else if (!tmxString.empty() && !resourcePath.empty())
        map = TMXTiledMap::createWithXML(tmxString, resourcePath);
    if (!map)
        return nullptr;
    // Tile maps keep their own placement: the common keys are not applied.
    map->retain();
    return map;
}

// Creates a widget and its property reader by name from the factory. Names from the fixed list are
// mapped first, so "Label" makes a "Text" widget read by "TextReader"; other names are tried as
// custom widget classes. The result carries one reference for the caller.
Node* CSLoader::loadWidget(const rapidjson::Value& json)
{
    DictionaryHelper* dh = DictionaryHelper::getInstance();
    const char* classnameText = dh->getStringValue_json(json, "classname");
    if (!classnameText)
        return nullptr;
    const std::string classname = classnameText;
    ObjectFactory* factory = ObjectFactory::getInstance();

    WidgetPropertiesReader0300 guiReader;
    Widget* widget = nullptr;
    if (isWidget(classname)) {
        const std::string guiClassName = getGUIClassName(classname);
        widget = dynamic_cast<Widget*>(factory->createObject(guiClassName));
        auto* reader = dynamic_cast<WidgetReaderProtocol*>(factory->createObject(guiClassName + "Reader"));
        // A widget without a matching reader is still returned, just with its default properties.
        if (widget && reader)
            guiReader.setPropsForAllWidgetFromJsonDictionary(reader, widget, json);
    } else if (isCustomWidget(classname)) {
        widget = dynamic_cast<Widget*>(factory->createObject(classname));
        // The reader is picked by the type the custom widget derives from, not by its name. A
        // custom class derived from Button is read by ButtonReader first, and its own properties
        // follow afterwards.
        auto* reader =
            dynamic_cast<WidgetReaderProtocol*>(factory->createObject(getWidgetReaderClassName(widget)));
        if (widget && reader) {
            guiReader.setPropsForAllWidgetFromJsonDictionary(reader, widget, json);
            const std::string customProperty =
                DictionaryHelper::toString(dh->getStringValue_json(json, "customProperty"));
            rapidjson::Document customJson;
            // customProperty is a JSON document stored as text inside the JSON file. If it does
            // not parse, an empty object takes its place, so the call below still gets an object
            // to look keys up in.
            if (!cc::parseJsonDocument(customJson, customProperty))
                customJson.SetObject();
            guiReader.setPropsForAllCustomWidgetFromJsonDictionary(classname, widget, customJson);
        }
    }
    if (!widget)
        return nullptr;

    // Widgets do not pass through initNode, so rotation skew, skew and the action tag are handled
    // here, after the property reader has run.
    const float rotationSkewX = dh->getFloatValue_json(json, "rotationSkewX");
    const float rotationSkewY = dh->getFloatValue_json(json, "rotationSkewY");
    const float skewX = dh->getFloatValue_json(json, "skewX");
    const float skewY = dh->getFloatValue_json(json, "skewY");
    if (rotationSkewX != 0)
        widget->setRotationSkewX(rotationSkewX);
    if (rotationSkewY != 0)
        widget->setRotationSkewY(rotationSkewY);
    if (skewX != 0)
        widget->setSkewX(skewX);
    if (skewY != 0)
        widget->setSkewY(skewY);
    widget->setUserObject(timeline::ActionTimelineData::create(dh->getIntValue_json(json, "actionTag")));
    widget->retain();
    return widget;
}

Component* CSLoader::loadComAudio(const rapidjson::Value& json)
{
    DictionaryHelper* dh = DictionaryHelper::getInstance();
    ComAudio* audio = ComAudio::create();
    if (!audio)
        return nullptr;
    // The keys are matched letter by letter, including the small l in "comAudioloop"; tidying the
    // spelling would stop existing files from looping their sound.
    audio->setName(DictionaryHelper::toString(dh->getStringValue_json(json, "componentName")));
    audio->setEnabled(dh->getBooleanValue_json(json, "componentEnabled"));
    audio->setFile(DictionaryHelper::toString(dh->getStringValue_json(json, "comAudioFilePath")).c_str());
    audio->setLoop(dh->getBooleanValue_json(json, "comAudioloop"));
    return audio;
}

// Compares the name as written in the file, before any mapping, which is why the list holds old
// names such as "Panel" beside "Layout".
bool CSLoader::isWidget(const std::string& type)
{
    return std::find_if(std::begin(kWidgetNames), std::end(kWidgetNames),
                        [&type](const char* name) { return type == name; }) != std::end(kWidgetNames);
}

// Finds the type by actually creating an object, so the constructor of the class runs here and
// once more when loadWidget makes the real widget.
bool CSLoader::isCustomWidget(const std::string& type)
{
    // The probe is autoreleased and goes with the pool.
    return dynamic_cast<Widget*>(ObjectFactory::getInstance()->createObject(type)) != nullptr;
}

std::string CSLoader::getGUIClassName(const std::string& name)
{
    return ccs::getGUIClassName(name);
}

// Names the reader for a widget by its type, taking the first match. Derived classes must be
// tested before their bases: a ListView is also a ScrollView and a Layout, so testing Layout first
// would give it LayoutReader and lose its list settings.
std::string CSLoader::getWidgetReaderClassName(Widget* widget)
{
    if (!widget)
        return std::string();
    if (dynamic_cast<Button*>(widget))
        return "ButtonReader";
    if (dynamic_cast<CheckBox*>(widget))
        return "CheckBoxReader";
    if (dynamic_cast<ImageView*>(widget))
        return "ImageViewReader";
    if (dynamic_cast<TextAtlas*>(widget))
        return "TextAtlasReader";
    if (dynamic_cast<TextBMFont*>(widget))
        return "TextBMFontReader";
    if (dynamic_cast<Text*>(widget))
        return "TextReader";
    if (dynamic_cast<LoadingBar*>(widget))
        return "LoadingBarReader";
    if (dynamic_cast<Slider*>(widget))
        return "SliderReader";
    if (dynamic_cast<TextField*>(widget))
        return "TextFieldReader";
    if (dynamic_cast<ListView*>(widget))
        return "ListViewReader";
    if (dynamic_cast<PageView*>(widget))
        return "PageViewReader";
    if (dynamic_cast<ScrollView*>(widget))
        return "ScrollViewReader";
    if (dynamic_cast<Layout*>(widget))
        return "LayoutReader";
    return "WidgetReader";
}

// ---- FlatBuffers node files -----------------------------------------------

bool CSLoader::verifyNodeFile(const uint8_t* data, size_t size, bool useCustomClassName)
{
    // A FlatBuffer begins with the offset of its root table, so anything shorter than that offset
    // cannot hold a file.
    if (!data || size < sizeof(flatbuffers::uoffset_t))
        return false;
    // The tree limit is ours (with its own message); the verifier only has
    // to leave room for it and the action section below it.
    flatbuffers::Verifier verifier(data, size, kMaxTreeDepth + 16);
    // Must pass before the root is taken, because GetNodeFileRoot follows the stored offset
    // without checking it. The options tables are then checked node by node in verifyTree.
    if (!fb::VerifyNodeFileRootBuffer(verifier))
        return false;
    const fb::NodeFileRoot* root = fb::GetNodeFileRoot(data);
    return verifyTree(verifier, root->nodeTree(), useCustomClassName, 1);
}

// _rootNode matters only while a tree is being built. It is cleared here so that widgets of a
// later load do not bind their callbacks to a node from this one.
Node* CSLoader::createNodeWithFlatBuffersFile(const std::string& filename)
{
    Node* node = nodeWithFlatBuffersFile(filename);
    _rootNode = nullptr;
    return node;
}

Node* CSLoader::nodeWithFlatBuffersFile(const std::string& fileName)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(fileName);
    if (fullPath.empty())
        return nullptr;
    // The tables read below point into this buffer, so it has to live until the tree is finished.
    const Data data = files->getDataFromFile(fullPath);
    if (data.isNull())
        return nullptr;
    // Entered only after the file has been found and read, so the returns above need no leaveFile.
    // From here on, each way out does.
    if (!enterFile(fullPath))
        return nullptr;
    if (!verifyNodeFile(data.getBytes(), static_cast<size_t>(data.getSize()))) {
        log("node file %s is damaged", fileName.c_str());
        leaveFile();
        return nullptr;
    }
    const fb::NodeFileRoot* root = fb::GetNodeFileRoot(data.getBytes());
    // The sheets go into the frame cache before any node is made, since nodes may refer to their
    // frames by name.
    if (const auto* textures = root->textures()) {
        for (flatbuffers::uoffset_t i = 0; i < textures->size(); ++i)
            SpriteFrameCache::getInstance()->addSpriteFramesWithFile(stringOf(textures->Get(i)));
    }
    Node* node = nodeWithFlatBuffers(root->nodeTree(), false, 1);
    leaveFile();
    return node;
}

// Starts from a table already in memory and goes straight to building. The buffer should have
// passed verifyNodeFile beforehand, as the readers cast options without checking them.
Node* CSLoader::nodeWithFlatBuffers(const fb::NodeTree* nodetree)
{
    return nodeWithFlatBuffers(nodetree, false, 1);
}

// In simulator mode custom class names are ignored, and nested project files are converted from
// XML instead of being read as FlatBuffers.
Node* CSLoader::nodeWithFlatBuffersForSimulator(const fb::NodeTree* nodetree)
{
    return nodeWithFlatBuffers(nodetree, true, 1);
}

// Makes one node and then its children, in three ways: a project node loads another file, an audio
// node is a plain node with a component, and the rest come from a reader found by class name. A
// null result drops the whole subtree. The node is autoreleased, so no caller releases it.
Node* CSLoader::nodeWithFlatBuffers(const fb::NodeTree* nodetree, bool simulator, int depth)
{
    if (!nodetree || depth > kMaxTreeDepth)
        return nullptr;
    std::string classname = stringOf(nodetree->classname());
    const flatbuffers::Table* options = optionsOf(nodetree);

    Node* node = nullptr;
    if (classname == "ProjectNode") {
        const auto* projectOptions = reinterpret_cast<const fb::ProjectNodeReaderOptions*>(options);
        const std::string fileName = projectOptions ? stringOf(projectOptions->fileName()) : std::string();
        // Returns before any nested load starts, so a missing file costs this node and its
        // children but not the rest of the tree.
        if (fileName.empty() || !FileUtils::getInstance()->isFileExist(fileName))
            return nullptr;
        timeline::ActionTimeline* action = nullptr;
        if (simulator) {
            node = createNodeWithFlatBuffersForSimulator(fileName);
            if (node)
                action = timeline::ActionTimelineCache::getInstance()->createActionWithFlatBuffersForSimulator(fileName);
        } else {
            node = createNodeWithFlatBuffersFile(fileName);
            if (node)
                action = timeline::ActionTimelineCache::getInstance()->createActionWithFlatBuffersFile(fileName);
        }
        if (!node)
            return nullptr;
        // Applied to the root of the nested file after it is built, so the placement given in the
        // outer file replaces its own.
        ProjectNodeReader::getInstance()->setPropsWithFlatBuffers(node, options);
        if (action) {
            // The nested file's own animation runs on its root and starts playing at frame 0 as
            // soon as the node is built.
            node->runAction(action);
            action->gotoFrameAndPlay(0);
        }
    } else if (classname == "SimpleAudio") {
        node = Node::create();
        ComAudioReader* reader = ComAudioReader::getInstance();
        // When no component can be made, the plain node still stays in the tree and keeps its
        // children.
        if (Component* audio = reader->createComAudio(options)) {
            node->addComponent(audio);
            reader->setPropsWithFlatBuffers(node, options);
        }
    } else {
        const std::string custom = stringOf(nodetree->customClassName());
        // Has to agree with readerForTree, which picked the reader that verified these options.
        // With class "Button" and custom class "ShopButton", normal loading uses
        // "ShopButtonReader" and the simulator "ButtonReader".
        if (!simulator && !custom.empty())
            classname = custom;
        NodeReaderProtocol* reader = readerByName(getGUIClassName(classname) + "Reader");
        if (!reader)
            return nullptr;
        node = reader->createNodeWithFlatBuffers(options);
        if (!node)
            return nullptr;
        if (Widget* widget = dynamic_cast<Widget*>(node))
            bindCallback(widget->getCallbackName(), widget->getCallbackType(), widget, _rootNode);
        // The first node made by a reader becomes the callback handler for the widgets built after
        // it. Project and audio nodes are not chosen here, as they are handled in the branches
        // above.
        if (!_rootNode)
            _rootNode = node;
    }

    // Children are attached by the same rules as in the JSON path, but without a release, since
    // these nodes carry no extra reference. A child the container cannot take is left to the
    // autorelease pool.
    if (const auto* children = nodetree->children()) {
        for (flatbuffers::uoffset_t i = 0; i < children->size(); ++i) {
            Node* child = nodeWithFlatBuffers(children->Get(i), simulator, depth + 1);
            if (!child)
                continue;
            if (PageView* pageView = dynamic_cast<PageView*>(node)) {
                if (Layout* page = dynamic_cast<Layout*>(child))
                    pageView->addPage(page);
            } else if (ListView* listView = dynamic_cast<ListView*>(node)) {
                if (Widget* item = dynamic_cast<Widget*>(child))
                    listView->pushBackCustomItem(item);
            } else {
                node->addChild(child);
            }
        }
    }
    return node;
}

// Connects a widget to a function the handler finds by name. False means the handler does not
// offer callbacks, the type is not one of the three, or the name is unknown. nodeWithFlatBuffers
// ignores the result, so such a widget stays in the tree without this listener.
bool CSLoader::bindCallback(const std::string& callbackName, const std::string& callbackType, Widget* sender,
                            Node* handler)
{
    auto* callbackHandler = dynamic_cast<WidgetCallBackHandlerProtocol*>(handler);
    if (!callbackHandler || !sender)
        return false;
    if (callbackType == "Click") {
        Widget::ccWidgetClickCallback callback = callbackHandler->findClickCallback(callbackName);
        if (!callback)
            return false;
        sender->addClickEventListener(callback);
        return true;
    }
    if (callbackType == "Touch") {
        Widget::ccWidgetTouchCallback callback = callbackHandler->findTouchCallback(callbackName);
        if (!callback)
            return false;
        sender->addTouchEventListener(callback);
        return true;
    }
    if (callbackType == "Event") {
        Widget::ccWidgetEventCallback callback = callbackHandler->findEventCallback(callbackName);
        if (!callback)
            return false;
        sender->addCCSEventListener(callback);
        return true;
    }
    return false;
}

// Converts an XML node file to FlatBuffers in memory, then verifies and builds it as a binary file
// would be. Project nodes inside it come back here through nodeWithFlatBuffers, so the converter
// is used again while the outer tree is still being built.
Node* CSLoader::createNodeWithFlatBuffersForSimulator(const std::string& filename)
{
    XmlToFlatBuffersSerializer* converter = XmlToFlatBuffersSerializer::getInstance();
    converter->setSimulator(true);

    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filename);
    if (!enterFile(fullPath.empty() ? filename : fullPath))
        return nullptr;
    flatbuffers::FlatBufferBuilder* builder = converter->createBuilderFromXmlFile(filename);
    if (!builder) {
        leaveFile();
        return nullptr;
    }
    // The converter has one builder, and nested previews convert again:
    // read from a copy and give the builder back at once.
    const std::vector<uint8_t> buffer(builder->GetBufferPointer(), builder->GetBufferPointer() + builder->GetSize());
    // The builder must not be used past this point; what follows reads from the copy, which lives
    // until the function returns.
    converter->deleteBuilder();

    Node* node = nullptr;
    // The false switches custom class names off, in line with the simulator build below, so each
    // options table is checked by the same reader that will read it.
    if (verifyNodeFile(buffer.data(), buffer.size(), false)) {
        const fb::NodeFileRoot* root = fb::GetNodeFileRoot(buffer.data());
        const auto* textures = root->textures();
        const auto* images = root->texturesPng();
        const flatbuffers::uoffset_t imageCount = images ? images->size() : 0;
        // Sheets and images are paired by index, as in the JSON path, and sheets beyond the last
        // image are added by plist alone. Either list may be absent.
        for (flatbuffers::uoffset_t i = 0; textures && i < textures->size(); ++i) {
            const std::string plist = stringOf(textures->Get(i));
            if (i < imageCount)
                SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plist, stringOf(images->Get(i)));
            else
                SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plist);
        }
        node = nodeWithFlatBuffers(root->nodeTree(), true, 1);
    } else {
        log("XML node file %s converts to a damaged node file", filename.c_str());
    }
    // Reached whether or not the buffer passed, so the file is closed and the callback handler
    // cleared in both cases.
    _rootNode = nullptr;
    leaveFile();
    return node;
}

} // namespace cc
