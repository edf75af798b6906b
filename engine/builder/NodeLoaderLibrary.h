#pragma once
// Maps the builder class names of a document's node records ("CCSprite",
// "CCLayer", ...) to the loaders that create and fill their nodes.

#include "base/Ref.h"

#include <map>
#include <string>

namespace ccb {

class NodeLoader;

class NodeLoaderLibrary : public cc::Ref {
public:
    NodeLoaderLibrary();
    ~NodeLoaderLibrary() override;

    // An empty library, autoreleased.
    static NodeLoaderLibrary* create();
    // A library holding the default loaders, autoreleased.
    static NodeLoaderLibrary* createWithDefaultNodeLoaders();

    // The process-wide library with the default loaders, made on first use.
    static NodeLoaderLibrary* getInstance();
    // Releases the process-wide library (tests; the next getInstance makes
    // a new one).
    static void destroyInstance();

    // One new loader per builder class: "CCNode", "CCLayer", "CCLayerColor",
    // "CCLayerGradient", "CCSprite", "CCLabelBMFont", "CCLabelTTF",
    // "CCScale9Sprite", "CCScrollView", "CCBFile", "CCMenu",
    // "CCMenuItemImage", "CCControlButton", "CCParticleSystemQuad".
    void registerDefaultNodeLoaders();
    // Retains and stores the loader; a name already registered keeps its
    // loader and the new one is not stored. A null loader is ignored.
    void registerNodeLoader(const std::string& className, NodeLoader* loader);
    // The loader of the class, or null.
    NodeLoader* getNodeLoader(const std::string& className) const;
    // Empties the map, releasing each loader when the flag is set.
    void purge(bool releaseNodeLoaders);

    const std::map<std::string, NodeLoader*>& getNodeLoaders() const { return _nodeLoaders; }

private:
    std::map<std::string, NodeLoader*> _nodeLoaders; // retained
};

} // namespace ccb
