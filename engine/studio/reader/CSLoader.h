#pragma once
// The node file loader: builds node trees from the editor's node files, in
// JSON ("json", "ExportJson") and FlatBuffers ("csb") form, and from the
// editor's XML source for previews (through the XML converter). JSON nodes
// go to loader functions bound to class names, FlatBuffers nodes to the
// reader objects registered by name in the object factory.
//
// Node files come from outside. A FlatBuffers file is verified whole (root,
// tree, action, and each node's options table by its reader) before any
// node is made; a file that fails gives a log line and no node. Node files
// that nest themselves (directly or in a cycle) and trees deeper than
// kMaxTreeDepth stop with a log line and no node.

#include "base/RapidJson.h"
#include "ui/Widget.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace cc {
class Component;
class Node;
} // namespace cc

namespace ccs {

namespace fb {
struct NodeTree;
}
namespace timeline {
class ActionTimeline;
}

// Implemented by the root node of a node file that handles the callbacks its
// widgets name ("Click", "Touch", "Event"). Each look-up returns an empty
// function for a name the root does not handle.
class WidgetCallBackHandlerProtocol {
public:
    virtual ~WidgetCallBackHandlerProtocol() {}
    virtual cc::ui::Widget::ccWidgetTouchCallback findTouchCallback(const std::string& callBackName) = 0;
    virtual cc::ui::Widget::ccWidgetClickCallback findClickCallback(const std::string& callBackName) = 0;
    virtual cc::ui::Widget::ccWidgetEventCallback findEventCallback(const std::string& callBackName) = 0;
};

// The reader name of a class name: the old widget names map to the current
// ones ("Panel" to "Layout", "TextArea" and "Label" to "Text", "TextButton"
// to "Button", "LabelAtlas" to "TextAtlas", "LabelBMFont" to "TextBMFont").
std::string getGUIClassName(const std::string& name);

} // namespace ccs

namespace cc {

// Reads editor node files (JSON and the FlatBuffers form) into node trees and
// their timelines.
class CSLoader {
public:
    // Deepest node tree the loader walks (the root is level 1).
    static constexpr int kMaxTreeDepth = 64;
    // Most node files open inside one another at once.
    static constexpr int kMaxNestedFiles = 16;

    typedef std::function<cc::Node*(const rapidjson::Value& json)> NodeCreateFunc;
    typedef std::function<cc::Component*(const rapidjson::Value& json)> ComponentCreateFunc;

    static CSLoader* getInstance();
    // Destroys the shared loader and the timeline cache.
    static void destroyInstance();

    // A loader whose JSON class loaders stay unbound until init runs. It
    // registers the reader classes with the object factory.
    CSLoader();
    ~CSLoader();

    // Registers the reader classes with the object factory by name ("NodeReader",
    // "WidgetReader", the node and widget readers); the loader and the XML
    // converter call it when they are made.
    static void registerReaderClasses();

    void purge() {}
    // Binds the JSON class and component loaders (again).
    void init();

    // By the text after the last ".": "csb" a FlatBuffers file, "json" or
    // "ExportJson" a JSON file; anything else null. Autoreleased.
    static cc::Node* createNode(const std::string& filename);
    // The file's timeline by the same suffix rule, or null.
    static ccs::timeline::ActionTimeline* createTimeline(const std::string& filename);

    cc::Node* createNodeFromJson(const std::string& filename);
    cc::Node* loadNodeWithFile(const std::string& fileName);
    cc::Node* loadNodeWithContent(const std::string& content);

    void setRecordJsonPath(bool record) { _recordJsonPath = record; }
    bool isRecordJsonPath() const { return _recordJsonPath; }
    void setJsonPath(const std::string& jsonPath) { _jsonPath = jsonPath; }
    const std::string& getJsonPath() const { return _jsonPath; }

    cc::Node* createNodeWithFlatBuffersFile(const std::string& filename);
    cc::Node* nodeWithFlatBuffersFile(const std::string& fileName);
    // Builds the tree of a node of a verified buffer.
    cc::Node* nodeWithFlatBuffers(const ccs::fb::NodeTree* nodetree);

    // Checks a whole node file: the buffer, its tree and action section, and
    // each node's options table by the reader of its class.
    static bool verifyNodeFile(const uint8_t* data, size_t size, bool useCustomClassName = true);

    bool bindCallback(const std::string& callbackName, const std::string& callbackType, cc::ui::Widget* sender,
                      cc::Node* handler);

    // The preview path: converts the XML node file and reads the result.
    cc::Node* createNodeWithFlatBuffersForSimulator(const std::string& filename);
    cc::Node* nodeWithFlatBuffersForSimulator(const ccs::fb::NodeTree* nodetree);

    // The common node keys of a JSON "options" object.
    void initNode(cc::Node* node, const rapidjson::Value& json);

protected:
    cc::Node* loadNode(const rapidjson::Value& json);
    cc::Node* loadNode(const rapidjson::Value& json, int depth);
    cc::Component* loadComponent(const rapidjson::Value& json);

    cc::Node* loadSimpleNode(const rapidjson::Value& json);
    cc::Node* loadSubGraph(const rapidjson::Value& json);
    cc::Node* loadSprite(const rapidjson::Value& json);
    cc::Node* loadParticle(const rapidjson::Value& json);
    cc::Node* loadTMXTiledMap(const rapidjson::Value& json);
    cc::Node* loadWidget(const rapidjson::Value& json);
    cc::Component* loadComAudio(const rapidjson::Value& json);

    bool isWidget(const std::string& type);
    bool isCustomWidget(const std::string& type);
    std::string getGUIClassName(const std::string& name);
    std::string getWidgetReaderClassName(cc::ui::Widget* widget);

private:
    cc::Node* nodeWithFlatBuffers(const ccs::fb::NodeTree* nodetree, bool simulator, int depth);
    void addChildTo(cc::Node* parent, cc::Node* child);
    // Enters a node file (by full path) for the duration of its read; false
    // (with a log line) when it is already being read or too many are open.
    bool enterFile(const std::string& fullPath);
    void leaveFile();

    std::unordered_map<std::string, NodeCreateFunc> _funcs;
    std::unordered_map<std::string, ComponentCreateFunc> _componentFuncs;
    bool _recordJsonPath = true;
    std::string _jsonPath;
    std::string _fileEngineVersion;
    // Set when a JSON tree went deeper than kMaxTreeDepth; the read gives no node.
    bool _treeTooDeep = false;
    // The first node made while reading a FlatBuffers tree (not owned).
    cc::Node* _rootNode = nullptr;
    // The node files being read, outermost first.
    std::vector<std::string> _openFiles;
};

} // namespace cc

namespace ccs {
using cc::CSLoader;
} // namespace ccs
