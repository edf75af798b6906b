#pragma once
// The reader of TMX tile maps: an XML document with the map's grid, its
// tilesets (inline or in external files), layers of tile ids (XML, CSV or
// base64, optionally zlib or gzip compressed) and object groups. It builds a
// passive record tree that the tiled-map nodes build themselves from.
//
// Damaged maps are refused with a log line: layer data whose length is not
// width x height ids, a zero tile size, undecodable data, external tilesets
// nested too deep, paths that leave the map's folder, the bundle and the search
// paths, a layer element without data of its own or with a second data
// element, or data that gives its tiles two ways (tile elements inside CSV or
// base64 text, text among XML tile elements).

#include "2d/tilemaps/TMXObjectGroup.h"
#include "base/Ref.h"
#include "base/Value.h"
#include "base/Vector.h"
#include "math/Geometry.h"
#include "platform/SAXParser.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cc {

enum {
    TMXLayerAttribNone = 1 << 0,
    TMXLayerAttribBase64 = 1 << 1,
    TMXLayerAttribGzip = 1 << 2,
    TMXLayerAttribZlib = 1 << 3,
    TMXLayerAttribCSV = 1 << 4,
};

enum {
    TMXPropertyNone,
    TMXPropertyMap,
    TMXPropertyLayer,
    TMXPropertyObjectGroup,
    TMXPropertyObject,
    TMXPropertyTile,
};

enum {
    TMXOrientationOrtho = 0,
    TMXOrientationHex = 1,
    TMXOrientationIso = 2,
    TMXOrientationStaggered = 3,
};

typedef enum TMXTileFlags_ : uint32_t {
    kTMXTileHorizontalFlag = 0x80000000,
    kTMXTileVerticalFlag = 0x40000000,
    kTMXTileDiagonalFlag = 0x20000000,
    kTMXFlipedAll = (kTMXTileHorizontalFlag | kTMXTileVerticalFlag | kTMXTileDiagonalFlag),
    kTMXFlippedMask = ~(kTMXFlipedAll),
} TMXTileFlags;

class TMXLayerInfo : public Ref {
public:
    TMXLayerInfo() = default;
    ~TMXLayerInfo() override;

    void setProperties(const ValueMap& properties) { _properties = properties; }
    ValueMap& getProperties() { return _properties; }

    // Cells of the layer: width x height as whole numbers (0 when the size
    // is not usable).
    ssize_t cellCount() const;

    ValueMap _properties;
    std::string _name;
    Size _layerSize;
    // width x height ids, row 0 at the top; malloc'd.
    uint32_t* _tiles = nullptr;
    bool _visible = true;
    unsigned char _opacity = 255;
    bool _ownTiles = true;
    Vec2 _offset;
};

class TMXTilesetInfo : public Ref {
public:
    TMXTilesetInfo() = default;
    ~TMXTilesetInfo() override = default;

    // The tile's rectangle in the sheet, in pixels; flags are ignored.
    Rect getRectForGID(uint32_t gid) const;

    std::string _name;
    uint32_t _firstGid = 0;
    Size _tileSize;
    int _spacing = 0;
    int _margin = 0;
    std::string _sourceImage;
    // Filled in by the layer that loads the sheet.
    Size _imageSize;
};

class TMXMapInfo : public Ref, public SAXDelegator {
public:
    // Null (with a log line) when the file cannot be read or is damaged.
    static TMXMapInfo* create(const std::string& tmxFile);
    // resourcePath: the folder that paths in the text are relative to.
    static TMXMapInfo* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    TMXMapInfo();
    ~TMXMapInfo() override;

    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);
    bool parseXMLFile(const std::string& xmlFilename);
    bool parseXMLString(const std::string& xmlString);

    ValueMapIntKey& getTileProperties() { return _tileProperties; }
    void setTileProperties(const ValueMapIntKey& tileProperties) { _tileProperties = tileProperties; }

    int getOrientation() const { return _orientation; }
    void setOrientation(int orientation) { _orientation = orientation; }
    const Size& getMapSize() const { return _mapSize; }
    void setMapSize(const Size& mapSize) { _mapSize = mapSize; }
    const Size& getTileSize() const { return _tileSize; }
    void setTileSize(const Size& tileSize) { _tileSize = tileSize; }

    const Vector<TMXLayerInfo*>& getLayers() const { return _layers; }
    Vector<TMXLayerInfo*>& getLayers() { return _layers; }
    void setLayers(const Vector<TMXLayerInfo*>& layers) { _layers = layers; }
    const Vector<TMXTilesetInfo*>& getTilesets() const { return _tilesets; }
    Vector<TMXTilesetInfo*>& getTilesets() { return _tilesets; }
    void setTilesets(const Vector<TMXTilesetInfo*>& tilesets) { _tilesets = tilesets; }
    const Vector<TMXObjectGroup*>& getObjectGroups() const { return _objectGroups; }
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { _objectGroups = groups; }

    int getParentElement() const { return _parentElement; }
    void setParentElement(int element) { _parentElement = element; }
    int getParentGID() const { return _parentGID; }
    void setParentGID(int gid) { _parentGID = gid; }
    int getLayerAttribs() const { return _layerAttribs; }
    void setLayerAttribs(int attribs) { _layerAttribs = attribs; }
    bool isStoringCharacters() const { return _storingCharacters; }
    void setStoringCharacters(bool storing) { _storingCharacters = storing; }

    const ValueMap& getProperties() const { return _properties; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }

    const std::string& getCurrentString() const { return _currentString; }
    void setCurrentString(const std::string& currentString) { _currentString = currentString; }
    const std::string& getTMXFileName() const { return _TMXFileName; }
    void setTMXFileName(const std::string& fileName) { _TMXFileName = fileName; }

    // SAXDelegator
    void startElement(void* ctx, const char* name, const char** atts) override;
    void endElement(void* ctx, const char* name) override;
    void textHandler(void* ctx, const char* ch, int len) override;

    // How deep external tilesets may refer to further tileset files.
    static constexpr int MAX_TILESET_DEPTH = 4;
    // Largest layer accepted, in cells.
    static constexpr ssize_t MAX_LAYER_CELLS = ssize_t(1) << 24;

protected:
    void internalInit(const std::string& tmxFileName, const std::string& resourcePath);
    // Where the reader stands (inside a layer's data, open layers, a
    // refusal) goes back to the start of a document; each parse begins so.
    void resetReader();
    // Marks the map damaged; the parse then fails.
    void fail(const std::string& why);
    // The file path for a name found in the map, joined to the folder of the
    // file being read; "" (with a log line) when it would leave the allowed
    // folders.
    std::string resolvePath(const std::string& source);
    // A tileset image's path: inside an external tileset file, the one
    // beside that file when it exists, else the one beside the map.
    std::string resolveImagePath(const std::string& source);
    // source joined to dir; "" with the reason in *why when it is absolute
    // or would leave the allowed folders.
    std::string joinInside(const std::string& dir, const std::string& source, std::string* why) const;
    bool parseNested(const std::string& xmlFilename);
    void finishLayerData();
    // Takes a decoded id array of `bytes` bytes for the last layer.
    void storeLayerBytes(TMXLayerInfo* layer, unsigned char* data, ssize_t bytes);

    int _orientation = TMXOrientationOrtho;
    Size _mapSize;
    Size _tileSize;
    Vector<TMXLayerInfo*> _layers;
    Vector<TMXTilesetInfo*> _tilesets;
    Vector<TMXObjectGroup*> _objectGroups;
    int _parentElement = TMXPropertyNone;
    int _parentGID = 0;
    int _layerAttribs = TMXLayerAttribNone;
    bool _storingCharacters = false;
    ValueMap _properties;
    int _xmlTileIndex = 0;
    std::string _TMXFileName;
    std::string _resources;
    std::string _currentString;
    ValueMapIntKey _tileProperties;
    int _currentFirstGID = -1;
    bool _recordFirstGID = true;

    // The encoding of the layer data being read (TMXLayerAttrib bits),
    // set afresh by each "data" element.
    int _dataEncoding = 0;
    bool _inLayerData = false;
    bool _failed = false;
    // Folders of the files being read, innermost last (each ends with "/"
    // or is empty for the current folder).
    std::vector<std::string> _fileDirs;
    // The map's own folder: paths from the map may not leave it unless they
    // land in the bundle or one of the search paths.
    std::string _rootDir;
    struct OpenLayer {
        TMXLayerInfo* layer; // held by _layers
        // A "data" element of this layer's own has been read.
        bool hasData;
    };
    // The layers whose element is open, innermost last.
    std::vector<OpenLayer> _openLayers;
    // The layer whose "data" element is being read (held by _layers).
    TMXLayerInfo* _dataLayer = nullptr;
};

} // namespace cc
