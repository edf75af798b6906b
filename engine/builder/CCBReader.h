#pragma once
// Reads builder .ccbi documents into node trees: the file's primitives and
// string table, its timelines, one animation manager per document, the node
// records through the loaders registered by class name, outlets, callbacks
// and nested documents.
//
// Every read goes through a checked cursor: a read past the end, a string
// index outside the table, a count larger than the bytes left, a zero run
// longer than 31 bits or an error reported by a loader (fail) marks the
// reader failed; from then on reads return zeros and empty strings without
// moving, and the entry points give no node.

#include "2d/Node.h"
#include "base/Data.h"
#include "base/Map.h"
#include "base/Ref.h"
#include "base/Value.h"
#include "base/Vector.h"
#include "math/Geometry.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace cc {
class SpriteFrame;
} // namespace cc

namespace ccb {

class CCBAnimationManager;
class CCBKeyframe;
class CCBMemberVariableAssigner;
class CCBSelectorResolver;
class CCBSequence;
class NodeLoader;
class NodeLoaderLibrary;
class NodeLoaderListener;

class CCBReader : public cc::Ref {
public:
    // The only document version this reader reads.
    static const int CCB_VERSION = 5;

    // Targets of outlets and callbacks.
    enum class TargetType {
        NONE = 0,
        DOCUMENT_ROOT = 1,
        OWNER = 2,
    };

    // Limits against hostile documents: nested documents inside one another,
    // and node records inside one another (nested documents included).
    static const int MAX_NESTED_DOCUMENTS = 16;
    static const int MAX_NODE_DEPTH = 256;

    // Every document's manager keyed by its root node; one map is shared
    // with the readers of nested documents.
    using AnimationManagerMap = cc::Map<cc::Node*, CCBAnimationManager*>;

    // Retains the library; the other three are kept without a reference
    // (each may be null).
    CCBReader(NodeLoaderLibrary* nodeLoaderLibrary, CCBMemberVariableAssigner* memberVariableAssigner = nullptr,
              CCBSelectorResolver* selectorResolver = nullptr, NodeLoaderListener* nodeLoaderListener = nullptr);
    // A reader for a document nested in the other reader's document: the
    // same library, assigner, resolver, listener, root path and loaded sheets.
    explicit CCBReader(CCBReader* other);
    CCBReader();
    ~CCBReader() override;

    // A new animation manager sized to the window.
    bool init();

    // ".ccbi" is appended when the name lacks it; the root path is not used.
    // The parent size defaults to the window size. Null on any failure.
    cc::Node* readNodeGraphFromFile(const char* fileName, cc::Ref* owner = nullptr);
    cc::Node* readNodeGraphFromFile(const char* fileName, cc::Ref* owner, const cc::Size& parentSize);
    cc::Node* readNodeGraphFromData(std::shared_ptr<cc::Data> data, cc::Ref* owner, const cc::Size& parentSize);

    // Header, tables and node tree of the held image; with clean-up the
    // user objects of the tree are cleared afterwards.
    cc::Node* readFileWithCleanUp(bool cleanUp, const std::shared_ptr<AnimationManagerMap>& animationManagers);

    // Loads the nested document named by a property of type 23 (the root
    // path goes in front, the extension becomes ".ccbi"), sized to the
    // parent's content size. Null when the file is missing; a damaged
    // nested document, one nesting itself or nesting too deep also fails
    // this reader.
    cc::Node* readNestedDocument(const std::string& fileName, cc::Node* parent);

    // The two channels of a sequence; false when the reader failed.
    bool readCallbackKeyframesForSeq(CCBSequence* seq);
    bool readSoundKeyframesForSeq(CCBSequence* seq);

    // Points the cursor at the start of an image: positions 0, no failure.
    void setData(std::shared_ptr<cc::Data> data);

    // Primitives.
    std::string readUTF8();
    int readInt(bool isSigned);
    float readFloat();
    unsigned char readByte();
    bool readBool();
    std::string readCachedString();

    // The sprite frame of a sheet and frame name: an empty sheet name makes
    // the frame name an image file (under the root path) and the frame cover
    // the whole texture; otherwise the sheet is added to the sprite-frame
    // cache once per reader and the frame looked up. Null when missing.
    cc::SpriteFrame* getSpriteFrame(const std::string& sheetName, const std::string& frameName);

    // Marks the document as failed (loaders call it for records they cannot
    // read); the reason is logged once, for the first failure.
    void fail(const char* reason);
    bool hasFailed() const { return _failed; }
    // Bytes left after the read position.
    int getBytesLeft() const;

    // Resolution scale: positions, sizes and scales whose type asks for it
    // are multiplied by it. Process-wide, set before reading.
    static void setResolutionScale(float scale);
    static float getResolutionScale();

    const std::string& getCCBRootPath() const { return _ccbRootPath; }
    void setCCBRootPath(const char* rootPath) { _ccbRootPath = rootPath ? rootPath : ""; }

    CCBAnimationManager* getAnimationManager() const { return _animationManager; }
    // Retains the new manager, releases the old.
    void setAnimationManager(CCBAnimationManager* manager);
    const std::shared_ptr<AnimationManagerMap>& getAnimationManagers() const { return _animationManagers; }
    void setAnimationManagers(const std::shared_ptr<AnimationManagerMap>& managers) { _animationManagers = managers; }

    cc::Ref* getOwner() const { return _owner; }
    NodeLoaderLibrary* getNodeLoaderLibrary() const { return _nodeLoaderLibrary; }
    CCBMemberVariableAssigner* getCCBMemberVariableAssigner() const { return _memberVariableAssigner; }
    CCBSelectorResolver* getCCBSelectorResolver() const { return _selectorResolver; }
    NodeLoaderListener* getNodeLoaderListener() const { return _nodeLoaderListener; }
    // The names of the current node's keyframed properties; null outside a
    // node record.
    std::set<std::string>* getAnimatedProperties() const { return _animatedProps; }
    std::set<std::string>& getLoadedSpriteSheets() { return _loadedSpriteSheets; }
    bool isScriptControlled() const { return _scriptControlled; }

    // Outlets and callbacks of script-controlled documents. The node adders
    // ignore null, so a caller records a name only with its node.
    void addOwnerOutletName(const std::string& name);
    void addOwnerOutletNode(cc::Node* node);
    cc::ValueVector getOwnerOutletNames() const;
    cc::Vector<cc::Node*>& getOwnerOutletNodes() { return _ownerOutletNodes; }
    void addOwnerCallbackName(const std::string& name);
    void addOwnerCallbackNode(cc::Node* node);
    void addOwnerCallbackControlEvents(int controlEvents);
    cc::ValueVector getOwnerCallbackNames() const;
    cc::Vector<cc::Node*>& getOwnerCallbackNodes() { return _ownerCallbackNodes; }
    cc::ValueVector& getOwnerCallbackControlEvents() { return _ownerCallbackControlEvents; }
    cc::Vector<cc::Node*>& getNodesWithAnimationManagers() { return _nodesWithAnimationManagers; }
    // A copy of the managers of those roots, same order.
    cc::Vector<CCBAnimationManager*> getAnimationManagersForNodes() const;
    // These three go to the animation manager's document lists.
    void addDocumentCallbackName(const std::string& name);
    void addDocumentCallbackNode(cc::Node* node);
    void addDocumentCallbackControlEvents(int controlEvents);

    // Path helpers.
    static bool endsWith(const char* text, const char* suffix);
    static std::string lastPathComponent(const char* path);
    static std::string deletePathExtension(const char* path);

protected:
    // One node record with its children; null on failure.
    cc::Node* readNodeGraph(cc::Node* parent);

private:
    bool readHeader();
    bool readStringCache();
    bool readSequences();
    bool readKeyframe(int propertyType, CCBKeyframe* keyframe);
    // An unsigned count that must not exceed the bytes left.
    int readCount();
    bool need(int bytes);
    void assignOutlet(int targetType, const std::string& name, cc::Node* node);
    void setupNested(CCBReader* parentReader);

    std::shared_ptr<cc::Data> _data;
    const unsigned char* _bytes = nullptr;
    int _currentByte = 0;
    int _currentBit = 0;
    int _size = 0;
    std::vector<std::string> _stringCache;
    std::set<std::string> _loadedSpriteSheets;
    cc::Ref* _owner = nullptr;
    CCBAnimationManager* _animationManager = nullptr;
    std::shared_ptr<AnimationManagerMap> _animationManagers;
    std::set<std::string>* _animatedProps = nullptr;
    NodeLoaderLibrary* _nodeLoaderLibrary = nullptr;
    NodeLoaderListener* _nodeLoaderListener = nullptr;
    CCBMemberVariableAssigner* _memberVariableAssigner = nullptr;
    CCBSelectorResolver* _selectorResolver = nullptr;
    std::vector<std::string> _ownerOutletNames;
    cc::Vector<cc::Node*> _ownerOutletNodes;
    cc::Vector<cc::Node*> _nodesWithAnimationManagers;
    // Retained by hand: the manager's type is only declared here.
    std::vector<CCBAnimationManager*> _animationManagersForNodes;
    std::vector<std::string> _ownerCallbackNames;
    cc::Vector<cc::Node*> _ownerCallbackNodes;
    cc::ValueVector _ownerCallbackControlEvents;
    std::string _ccbRootPath;
    bool _scriptControlled = false;

    bool _failed = false;
    // Full paths of the documents being read, outermost first (shared along
    // a chain of nested readers), and the node depth reached so far.
    std::shared_ptr<std::vector<std::string>> _documentChain;
    int _nodeDepth = 0;
};

} // namespace ccb
