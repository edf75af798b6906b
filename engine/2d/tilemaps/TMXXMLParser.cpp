#include "2d/tilemaps/TMXXMLParser.h"

#include "base/Base64.h"
#include "2d/SceneContext.h"
#include "base/Log.h"
#include "base/ZipUtils.h"
#include "math/NumberRange.h"
#include "platform/FileUtils.h"
#include "platform/HostPaths.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

namespace cc {

namespace {

using Attributes = std::map<std::string, std::string>;

// The element's attributes; for a repeated name the first one counts.
Attributes readAttributes(const char** atts)
{
    Attributes out;
    for (int i = 0; atts && atts[i] && atts[i + 1]; i += 2)
        out.emplace(atts[i], atts[i + 1]);
    return out;
}

const std::string& attr(const Attributes& a, const char* name)
{
    static const std::string empty;
    auto it = a.find(name);
    return it != a.end() ? it->second : empty;
}

bool has(const Attributes& a, const char* name) { return a.find(name) != a.end(); }
int attrInt(const Attributes& a, const char* name) { return Value(attr(a, name)).asInt(); }
float attrFloat(const Attributes& a, const char* name) { return Value(attr(a, name)).asFloat(); }
Value attrValue(const Attributes& a, const char* name)
{
    auto it = a.find(name);
    return it != a.end() ? Value(it->second) : Value();
}

// The low 32 bits of a decimal number, so that flag bits written as large
// decimals survive. False when the text holds no number.
bool parseGid(const char* text, const char** end, uint32_t* gid)
{
    char* stop = nullptr;
    unsigned long long v = std::strtoull(text, &stop, 10);
    if (stop == text)
        return false;
    *gid = static_cast<uint32_t>(v);
    if (end)
        *end = stop;
    return true;
}

std::string folderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Collapses "." and ".." parts. False when ".." would climb above the start
// of the path.
bool normalizePath(const std::string& path, std::string* out)
{
    const bool absolute = !path.empty() && path[0] == '/';
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        std::string part = path.substr(start, slash - start);
        if (part == "..") {
            if (parts.empty())
                return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    std::string result = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            result += '/';
        result += parts[i];
    }
    *out = result;
    return true;
}

bool isInside(const std::string& path, const std::string& folder)
{
    std::string dir;
    if (folder.empty() || !normalizePath(folder, &dir))
        return false;
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return path.compare(0, dir.size(), dir) == 0;
}

// The elements the reader acts on.
bool isMapElement(const std::string& element)
{
    static const char* const names[] = {"map",   "tileset", "tile",     "layer",   "objectgroup", "image",
                                        "data",  "chunk",   "object",   "property", "polygon",     "polyline"};
    for (const char* n : names)
        if (element == n)
            return true;
    return false;
}

bool validTileSize(float w, float h) { return std::isfinite(w) && std::isfinite(h) && w >= 1 && h >= 1; }

// The cells of a layer of that size, or false when a side is negative, not
// finite or so large that the layer would exceed MAX_LAYER_CELLS.
bool layerCells(const Size& size, int64_t* cells)
{
    const int64_t most = TMXMapInfo::MAX_LAYER_CELLS;
    int64_t w = 0, h = 0;
    if (!truncateInRange<int64_t>(size.width, 0, most, &w) || !truncateInRange<int64_t>(size.height, 0, most, &h) ||
        w * h > most)
        return false;
    *cells = w * h;
    return true;
}

// A point coordinate of a polygon or polyline (its integer part) moved by the
// group's offset; false when the sum is not an int.
bool pointCoordinate(const std::string& text, int offset, int* out)
{
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return truncateToInt(double(value) + double(offset), out);
}

// How a refusal names a layer.
std::string layerLabel(const TMXLayerInfo* layer)
{
    return layer->_name.empty() ? "a layer without a name" : "layer \"" + layer->_name + "\"";
}

// The encoding of layer data as its attributes gave it (TMXLayerAttrib bits).
std::string encodingName(int encoding)
{
    if (encoding & TMXLayerAttribCSV)
        return "csv";
    if (encoding & TMXLayerAttribBase64) {
        if (encoding & TMXLayerAttribGzip)
            return "base64 gzip";
        if (encoding & TMXLayerAttribZlib)
            return "base64 zlib";
        return "base64";
    }
    return "XML";
}

bool onlyXmlSpace(const char* text, int length)
{
    for (int i = 0; i < length; ++i)
        if (text[i] != ' ' && text[i] != '\t' && text[i] != '\n' && text[i] != '\r')
            return false;
    return true;
}

} // namespace

// ---- records ----

TMXLayerInfo::~TMXLayerInfo()
{
    if (_ownTiles)
        free(_tiles);
    _tiles = nullptr;
}

ssize_t TMXLayerInfo::cellCount() const
{
    int64_t cells = 0;
    return layerCells(_layerSize, &cells) ? ssize_t(cells) : 0;
}

Rect TMXTilesetInfo::getRectForGID(uint32_t gid) const
{
    Rect rect;
    rect.size = _tileSize;
    gid &= kTMXFlippedMask;
    const uint32_t local = gid - _firstGid;
    const float across = (_imageSize.width - 2.0f * float(_margin) + float(_spacing)) /
                         (_tileSize.width + float(_spacing));
    const int columns = std::isfinite(across) && across >= 1 && across < 2147483647.0f ? int(across) : 0;
    uint32_t column = local, row = 0;
    if (columns > 0) {
        column = local % uint32_t(columns);
        row = local / uint32_t(columns);
    }
    rect.origin.x = float(_margin) + float(column) * (_tileSize.width + float(_spacing));
    rect.origin.y = float(_margin) + float(row) * (_tileSize.height + float(_spacing));
    return rect;
}

// ---- map info ----

TMXMapInfo* TMXMapInfo::create(const std::string& tmxFile)
{
    return createWith<TMXMapInfo>([&](TMXMapInfo* info) { return info->initWithTMXFile(tmxFile); });
}

TMXMapInfo* TMXMapInfo::createWithXML(const std::string& tmxString, const std::string& resourcePath)
{
    return createWith<TMXMapInfo>(
        [&](TMXMapInfo* info) { return info->initWithXML(tmxString, resourcePath); });
}

TMXMapInfo::TMXMapInfo() = default;
TMXMapInfo::~TMXMapInfo() = default;

void TMXMapInfo::internalInit(const std::string& tmxFileName, const std::string& resourcePath)
{
    // A record may be initialised again (a script reuses it after a refused
    // map): nothing of an earlier parse stays, neither its records nor where
    // its reader stood.
    _orientation = TMXOrientationOrtho;
    _mapSize = Size::ZERO;
    _tileSize = Size::ZERO;
    _layers.clear();
    _tilesets.clear();
    _objectGroups.clear();
    _properties.clear();
    _tileProperties.clear();
    _parentGID = 0;
    _TMXFileName.clear();
    _resources.clear();
    if (!tmxFileName.empty())
        _TMXFileName = FileUtils::getInstance()->fullPathForFilename(tmxFileName);
    if (!resourcePath.empty())
        _resources = resourcePath;
    _objectGroups.reserve(4);
    _currentString = "";
    _storingCharacters = false;
    _layerAttribs = TMXLayerAttribNone;
    _parentElement = TMXPropertyNone;
    _currentFirstGID = -1;
    resetReader();

    _fileDirs.clear();
    if (!_TMXFileName.empty())
        _fileDirs.push_back(folderOf(_TMXFileName));
    else
        _fileDirs.push_back(_resources.empty() ? std::string() : _resources + "/");
    normalizePath(_fileDirs.back(), &_rootDir);
}

void TMXMapInfo::resetReader()
{
    _failed = false;
    _inLayerData = false;
    _dataLayer = nullptr;
    _dataEncoding = 0;
    _xmlTileIndex = 0;
    _openLayers.clear();
    _recordFirstGID = true;
    if (_fileDirs.size() > 1)
        _fileDirs.resize(1);
}

bool TMXMapInfo::initWithTMXFile(const std::string& tmxFile)
{
    internalInit(tmxFile, "");
    return parseXMLFile(_TMXFileName);
}

bool TMXMapInfo::initWithXML(const std::string& tmxString, const std::string& resourcePath)
{
    internalInit("", resourcePath);
    return parseXMLString(tmxString);
}

bool TMXMapInfo::parseXMLFile(const std::string& xmlFilename)
{
    resetReader();
    SAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(this);
    const std::string path = FileUtils::getInstance()->fullPathForFilename(xmlFilename);
    // Usually an XML error keeps whatever elements came before it; a broken
    // map is refused instead, so half a map never passes as loaded.
    if (!parser.parseFile(path)) {
        log("TMXMapInfo: cannot read or parse \"%s\"", xmlFilename.c_str());
        return false;
    }
    return !_failed;
}

bool TMXMapInfo::parseXMLString(const std::string& xmlString)
{
    if (xmlString.empty())
        return false;
    resetReader();
    SAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(this);
    // As for files: broken XML refuses the map rather than keeping a part.
    if (!parser.parse(xmlString.data(), xmlString.size())) {
        log("TMXMapInfo: the map text is not well-formed XML");
        return false;
    }
    return !_failed;
}

bool TMXMapInfo::parseNested(const std::string& path)
{
    if (int(_fileDirs.size()) > MAX_TILESET_DEPTH) {
        fail("external tilesets nest deeper than " + std::to_string(MAX_TILESET_DEPTH) + " files at \"" + path +
             "\"");
        return false;
    }
    SAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(this);
    _fileDirs.push_back(folderOf(path));
    const bool ok = parser.parseFile(path);
    _fileDirs.pop_back();
    if (!ok)
        fail("cannot read the tileset \"" + path + "\"");
    return ok;
}

void TMXMapInfo::fail(const std::string& why)
{
    if (!_failed)
        log("TMXMapInfo: %s%s%s", _TMXFileName.empty() ? "" : _TMXFileName.c_str(), _TMXFileName.empty() ? "" : ": ",
            why.c_str());
    _failed = true;
}

std::string TMXMapInfo::joinInside(const std::string& dir, const std::string& source, std::string* why) const
{
    if (source[0] == '/' || source.find('\\') != std::string::npos) {
        *why = "refused the path \"" + source + "\": absolute paths are not allowed";
        return "";
    }
    std::string norm;
    bool allowed = normalizePath(dir + source, &norm);
    if (allowed && !_rootDir.empty() && !isInside(norm, _rootDir)) {
        // Outside the map's folder, a path is still read when it lands in
        // the bundle or a search path: map editors write a tileset in a
        // sibling folder as "../tilesets/t.tsx".
        const std::string bundle = HostPaths::bundleDirectory();
        std::vector<std::string> folders = {bundle};
        for (const std::string& searchPath : FileUtils::getInstance()->getSearchPaths()) {
            // A relative search path is a folder of the bundle.
            if (searchPath.empty() || searchPath[0] != '/') {
                folders.push_back(bundle + searchPath);
                if (!searchPath.empty())
                    folders.push_back(searchPath);
            } else {
                folders.push_back(searchPath);
            }
        }
        allowed = false;
        for (const std::string& folder : folders) {
            if (isInside(norm, folder)) {
                allowed = true;
                break;
            }
        }
    }
    if (!allowed) {
        *why = "refused the path \"" + source + "\": it leaves the map's folder, the bundle and the search paths";
        return "";
    }
    return norm;
}

std::string TMXMapInfo::resolvePath(const std::string& source)
{
    if (source.empty())
        return "";
    // Relative to the file being read: usually always the map's folder, but
    // map editors write an external tileset's paths relative to its own file.
    std::string why;
    std::string path = joinInside(_fileDirs.empty() ? std::string() : _fileDirs.back(), source, &why);
    if (path.empty())
        fail(why);
    return path;
}

std::string TMXMapInfo::resolveImagePath(const std::string& source)
{
    if (source.empty() || _fileDirs.size() < 2)
        return resolvePath(source);
    // Map editors write the image of an external tileset relative to the
    // tileset file, older maps relative to the map: the tileset's folder is
    // tried first, then the map's.
    std::string why, mapWhy;
    const std::string own = joinInside(_fileDirs.back(), source, &why);
    if (!own.empty() && FileUtils::getInstance()->isFileExist(own))
        return own;
    const std::string beside = joinInside(_fileDirs.front(), source, &mapWhy);
    if (!beside.empty() && FileUtils::getInstance()->isFileExist(beside))
        return beside;
    // Found in neither: the tileset's own reading, which the layer reports
    // as a missing image.
    if (!own.empty())
        return own;
    if (!beside.empty())
        return beside;
    fail(why);
    return "";
}

void TMXMapInfo::startElement(void* /*ctx*/, const char* name, const char** atts)
{
    if (_failed)
        return;
    const std::string element = name ? name : "";
    const Attributes a = readAttributes(atts);

    // A layer's data holds its tiles and nothing the reader acts on: a layer,
    // a data element or a group inside it would end the data early or take
    // its later tiles elsewhere, so the map is refused rather than losing
    // tiles silently. (Chunks have their own refusal below.)
    if (_inLayerData && _dataLayer && element != "tile" && element != "chunk" && isMapElement(element)) {
        const std::string inner = element == "layer" ? "layer \"" + attr(a, "name") + "\"" : "a <" + element + "> element";
        fail(inner + " sits inside the data of layer \"" + _dataLayer->_name +
             "\"; a layer's data holds only its tiles");
        return;
    }

    if (element == "map") {
        const std::string orientation = attr(a, "orientation");
        if (orientation == "orthogonal")
            _orientation = TMXOrientationOrtho;
        else if (orientation == "isometric")
            _orientation = TMXOrientationIso;
        else if (orientation == "hexagonal")
            _orientation = TMXOrientationHex;
        else if (orientation == "staggered")
            _orientation = TMXOrientationStaggered;
        _mapSize = Size(attrFloat(a, "width"), attrFloat(a, "height"));
        _tileSize = Size(attrFloat(a, "tilewidth"), attrFloat(a, "tileheight"));
        if (!validTileSize(_tileSize.width, _tileSize.height))
            fail("the map's tile size must be at least 1 x 1");
        else if (!(_mapSize.width >= 0 && _mapSize.height >= 0 && std::isfinite(_mapSize.width) &&
                   std::isfinite(_mapSize.height)))
            fail("the map's size is not usable");
        _parentElement = TMXPropertyMap;
    } else if (element == "tileset") {
        const std::string source = attr(a, "source");
        if (!source.empty()) {
            const std::string path = resolvePath(source);
            if (path.empty())
                return;
            const int first = attrInt(a, "firstgid");
            _currentFirstGID = first < 0 ? 0 : first;
            _recordFirstGID = false;
            parseNested(path);
        } else {
            auto* tileset = new TMXTilesetInfo();
            tileset->_name = attr(a, "name");
            if (_recordFirstGID) {
                const int first = attrInt(a, "firstgid");
                tileset->_firstGid = uint32_t(first < 0 ? 0 : first);
            } else {
                tileset->_firstGid = uint32_t(_currentFirstGID < 0 ? 0 : _currentFirstGID);
                _currentFirstGID = 0;
            }
            tileset->_spacing = attrInt(a, "spacing");
            tileset->_margin = attrInt(a, "margin");
            tileset->_tileSize = Size(attrFloat(a, "tilewidth"), attrFloat(a, "tileheight"));
            _tilesets.pushBack(tileset);
            tileset->release();
            if (!validTileSize(tileset->_tileSize.width, tileset->_tileSize.height))
                fail("the tileset \"" + tileset->_name + "\" has a tile size below 1 x 1");
        }
    } else if (element == "tile") {
        if (_parentElement == TMXPropertyLayer) {
            if (!_inLayerData || !_dataLayer)
                return;
            TMXLayerInfo* layer = _dataLayer;
            // Tile elements belong to data without an encoding; inside CSV or
            // base64 text they were once dropped without a word.
            if (_dataEncoding != TMXLayerAttribNone) {
                fail(layerLabel(layer) + " has <tile> elements inside its " + encodingName(_dataEncoding) +
                     " data; a layer's tiles are given one way");
                return;
            }
            // A gid that is not a number reads as 0, an empty cell.
            uint32_t gid = 0;
            if (!parseGid(attr(a, "gid").c_str(), nullptr, &gid))
                gid = 0;
            if (layer->_tiles && _xmlTileIndex < layer->cellCount())
                layer->_tiles[_xmlTileIndex] = gid;
            _xmlTileIndex++;
        } else {
            if (_tilesets.empty())
                return;
            const int64_t gid = int64_t(_tilesets.back()->_firstGid) + attrInt(a, "id");
            if (gid < INT_MIN || gid > INT_MAX) {
                fail("the tileset \"" + _tilesets.back()->_name + "\" has a tile id out of range");
                return;
            }
            _parentGID = int(gid);
            _tileProperties[_parentGID] = Value(ValueMap());
            _parentElement = TMXPropertyTile;
        }
    } else if (element == "layer") {
        auto* layer = new TMXLayerInfo();
        layer->_name = attr(a, "name");
        layer->_layerSize = Size(attrFloat(a, "width"), attrFloat(a, "height"));
        if (has(a, "visible"))
            layer->_visible = Value(attr(a, "visible")).asBool();
        if (has(a, "opacity")) {
            float opacity = attrFloat(a, "opacity");
            // Usually opacity x 255 goes straight into the byte, which wraps
            // (undefined for floats) outside 0..1; it is clamped instead.
            opacity = std::isfinite(opacity) ? std::min(1.0f, std::max(0.0f, opacity)) : 1.0f;
            layer->_opacity = static_cast<unsigned char>(255.0f * opacity);
        }
        layer->_offset = Vec2(attrFloat(a, "x"), attrFloat(a, "y"));
        _layers.pushBack(layer);
        layer->release();
        _openLayers.push_back({layer, false});
        _parentElement = TMXPropertyLayer;
        int64_t cells = 0;
        if (!layerCells(layer->_layerSize, &cells))
            fail("layer \"" + layer->_name + "\" has an unusable size");
    } else if (element == "objectgroup") {
        auto* group = new TMXObjectGroup();
        group->setGroupName(attr(a, "name"));
        group->setPositionOffset(
            Vec2(attrFloat(a, "x") * _tileSize.width, attrFloat(a, "y") * _tileSize.height));
        _objectGroups.pushBack(group);
        group->release();
        _parentElement = TMXPropertyObjectGroup;
    } else if (element == "image") {
        if (_tilesets.empty())
            return;
        const std::string path = resolveImagePath(attr(a, "source"));
        if (!path.empty())
            _tilesets.back()->_sourceImage = path;
    } else if (element == "data") {
        _dataEncoding = 0;
        _inLayerData = false;
        _dataLayer = nullptr;
        if (_openLayers.empty())
            return;
        // A layer has one data element: a second one once replaced the tiles
        // of the first, or was skipped when an object group came between.
        OpenLayer& open = _openLayers.back();
        if (open.hasData) {
            fail(layerLabel(open.layer) + " has a second <data> element; a layer's tiles are given once");
            return;
        }
        if (_parentElement != TMXPropertyLayer)
            return;
        open.hasData = true;
        // The data belongs to the layer whose element holds it, which is not
        // the last one read when a layer element sits inside another.
        TMXLayerInfo* layer = open.layer;
        _dataLayer = layer;
        const std::string encoding = attr(a, "encoding");
        const std::string compression = attr(a, "compression");
        free(layer->_ownTiles ? layer->_tiles : nullptr);
        layer->_tiles = nullptr;
        layer->_ownTiles = true;
        _currentString.clear();
        if (encoding.empty()) {
            _dataEncoding = TMXLayerAttribNone;
            const ssize_t cells = layer->cellCount();
            layer->_tiles = static_cast<uint32_t*>(calloc(size_t(cells > 0 ? cells : 1), sizeof(uint32_t)));
            if (!layer->_tiles) {
                fail("no memory for layer \"" + layer->_name + "\"");
                return;
            }
            _xmlTileIndex = 0;
        } else if (encoding == "base64") {
            _dataEncoding = TMXLayerAttribBase64;
            if (compression == "gzip")
                _dataEncoding |= TMXLayerAttribGzip;
            else if (compression == "zlib")
                _dataEncoding |= TMXLayerAttribZlib;
            // Usually an unknown compression is read as none, giving garbage
            // ids; the map is refused instead.
            else if (!compression.empty()) {
                fail("layer \"" + layer->_name + "\" uses the unsupported compression \"" + compression + "\"");
                return;
            }
            _storingCharacters = true;
        } else if (encoding == "csv") {
            // Usually only XML and base64 data give tiles; CSV, which map
            // editors write by default, is read too.
            _dataEncoding = TMXLayerAttribCSV;
            _storingCharacters = true;
        } else {
            // Usually such a layer is kept without tiles; it is refused instead.
            fail("layer \"" + layer->_name + "\" uses the unsupported encoding \"" + encoding + "\"");
            return;
        }
        // Each layer's data is read by its own encoding.
        _layerAttribs = _dataEncoding;
        _inLayerData = true;
    } else if (element == "chunk") {
        if (_inLayerData && _dataLayer)
            fail("layer \"" + _dataLayer->_name + "\" is stored in chunks (an unbounded map); only maps of a fixed size are read");
    } else if (element == "object") {
        if (_objectGroups.empty())
            return;
        TMXObjectGroup* group = _objectGroups.back();
        ValueMap object;
        for (const char* key : {"name", "type", "width", "height", "gid"})
            object[key] = attrValue(a, key);
        const float s = SceneContext::getInstance()->getContentScaleFactor();
        const int x = attrInt(a, "x"), y = attrInt(a, "y");
        const int width = attrInt(a, "width"), height = attrInt(a, "height");
        const Vec2& offset = group->getPositionOffset();
        object["x"] = Value((float(x) + offset.x) / s);
        object["y"] = Value((_mapSize.height * _tileSize.height - float(y) - offset.y - float(height)) / s);
        object["width"] = Value(float(width) / s);
        object["height"] = Value(float(height) / s);
        group->getObjects().push_back(Value(object));
        _parentElement = TMXPropertyObject;
    } else if (element == "property") {
        const std::string key = Value(attr(a, "name")).asString();
        const Value value = attrValue(a, "value");
        switch (_parentElement) {
        case TMXPropertyMap:
            _properties.emplace(key, value);
            break;
        case TMXPropertyLayer:
            if (!_openLayers.empty())
                _openLayers.back().layer->getProperties().emplace(key, value);
            break;
        case TMXPropertyObjectGroup:
            if (!_objectGroups.empty())
                _objectGroups.back()->getProperties().emplace(key, value);
            break;
        case TMXPropertyObject:
            if (!_objectGroups.empty() && !_objectGroups.back()->getObjects().empty()) {
                Value& object = _objectGroups.back()->getObjects().back();
                if (object.getType() == Value::Type::MAP)
                    object.asValueMap()[key] = value;
            }
            break;
        case TMXPropertyTile: {
            Value& entry = _tileProperties[_parentGID];
            if (entry.getType() != Value::Type::MAP)
                entry = Value(ValueMap());
            entry.asValueMap()[key] = value;
            break;
        }
        default:
            break;
        }
    } else if (element == "polygon" || element == "polyline") {
        if (_objectGroups.empty() || _objectGroups.back()->getObjects().empty())
            return;
        TMXObjectGroup* group = _objectGroups.back();
        Value& objectValue = group->getObjects().back();
        if (objectValue.getType() != Value::Type::MAP)
            return;
        const std::string points = attr(a, "points");
        if (points.empty())
            return;
        int offsetX = 0, offsetY = 0;
        if (!truncateToInt(double(group->getPositionOffset().x), &offsetX) ||
            !truncateToInt(double(group->getPositionOffset().y), &offsetY)) {
            fail("the object group \"" + group->getGroupName() + "\" has an unusable offset");
            return;
        }
        ValueVector list;
        list.reserve(10);
        size_t start = 0;
        while (start <= points.size()) {
            size_t space = points.find(' ', start);
            if (space == std::string::npos)
                space = points.size();
            const std::string pair = points.substr(start, space - start);
            ValueMap point;
            const size_t comma = pair.find(',');
            const std::string first = pair.substr(0, comma);
            int x = 0, y = 0;
            if (!pointCoordinate(first, offsetX, &x)) {
                fail("an object of \"" + group->getGroupName() + "\" has a point out of range");
                return;
            }
            point["x"] = Value(x);
            if (comma != std::string::npos) {
                const std::string second = pair.substr(comma + 1, pair.find(',', comma + 1) - comma - 1);
                if (!pointCoordinate(second, offsetY, &y)) {
                    fail("an object of \"" + group->getGroupName() + "\" has a point out of range");
                    return;
                }
                point["y"] = Value(y);
            }
            list.push_back(Value(point));
            start = space + 1;
        }
        objectValue.asValueMap()[element == "polygon" ? "points" : "polylinePoints"] = Value(list);
    }
}

void TMXMapInfo::endElement(void* /*ctx*/, const char* name)
{
    if (_failed)
        return;
    const std::string element = name ? name : "";
    if (element == "data") {
        finishLayerData();
    } else if (element == "layer") {
        // The layer this element closes, which is not the last one opened
        // when layers nest: a layer holding an empty <layer/> has no data
        // of its own either.
        if (!_openLayers.empty()) {
            TMXLayerInfo* layer = _openLayers.back().layer;
            _openLayers.pop_back();
            if (!layer->_tiles && layer->cellCount() > 0) {
                std::string which = layerLabel(layer);
                if (!_openLayers.empty())
                    which += " (inside layer \"" + _openLayers.back().layer->_name + "\")";
                fail(which + " has no tile data");
            }
        }
        // Back to the enclosing layer, when this one sat inside another.
        _parentElement = _openLayers.empty() ? TMXPropertyNone : TMXPropertyLayer;
    } else if (element == "map" || element == "objectgroup" || element == "object") {
        _parentElement = TMXPropertyNone;
    } else if (element == "tileset") {
        _recordFirstGID = true;
    }
}

void TMXMapInfo::textHandler(void* /*ctx*/, const char* ch, int len)
{
    if (!ch || len <= 0)
        return;
    if (_storingCharacters)
        _currentString.append(ch, size_t(len));
    // Data without an encoding lists its tiles as tile elements; text beside
    // them (ids written as text, or a missing encoding) was once ignored and
    // left the cells empty.
    else if (_inLayerData && _dataLayer && _dataEncoding == TMXLayerAttribNone && !onlyXmlSpace(ch, len))
        fail(layerLabel(_dataLayer) + " has text inside its XML data, which lists its tiles as <tile> elements; "
             "a layer's tiles are given one way");
}

void TMXMapInfo::storeLayerBytes(TMXLayerInfo* layer, unsigned char* data, ssize_t bytes)
{
    const ssize_t cells = layer->cellCount();
    if (bytes != cells * 4) {
        free(data);
        fail("layer \"" + layer->_name + "\" holds " + std::to_string(bytes / 4) + " tile ids where its size asks for " +
             std::to_string(cells));
        return;
    }
    auto* tiles = static_cast<uint32_t*>(malloc(size_t(cells > 0 ? cells : 1) * sizeof(uint32_t)));
    if (!tiles) {
        free(data);
        fail("no memory for layer \"" + layer->_name + "\"");
        return;
    }
    for (ssize_t i = 0; i < cells; ++i) {
        const unsigned char* p = data + 4 * i;
        tiles[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    free(data);
    layer->_tiles = tiles;
    layer->_ownTiles = true;
}

void TMXMapInfo::finishLayerData()
{
    const int encoding = _dataEncoding;
    const bool inData = _inLayerData;
    TMXLayerInfo* layer = _dataLayer;
    _inLayerData = false;
    _dataLayer = nullptr;
    _dataEncoding = 0;
    _storingCharacters = false;
    if (!inData || !layer)
        return;
    const ssize_t cells = layer->cellCount();

    if (encoding & TMXLayerAttribBase64) {
        unsigned char* decoded = nullptr;
        const int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(_currentString.data()),
                                               static_cast<unsigned int>(_currentString.size()), &decoded);
        // Usually a failed decode or inflation leaves the layer without tiles
        // and the map loads; the map is refused instead.
        if (!decoded) {
            fail("layer \"" + layer->_name + "\" holds damaged base64 data");
            return;
        }
        if (encoding & (TMXLayerAttribGzip | TMXLayerAttribZlib)) {
            unsigned char* inflated = nullptr;
            const ssize_t inflatedLength =
                ZipUtils::inflateMemoryWithHint(decoded, decodedLength, &inflated, cells * 4 > 0 ? cells * 4 : 1);
            free(decoded);
            if (!inflated) {
                fail("layer \"" + layer->_name + "\" holds compressed data that does not inflate");
                return;
            }
            storeLayerBytes(layer, inflated, inflatedLength);
        } else {
            storeLayerBytes(layer, decoded, decodedLength);
        }
        _currentString.clear();
    } else if (encoding & TMXLayerAttribCSV) {
        std::vector<uint32_t> ids;
        ids.reserve(size_t(cells));
        const char* p = _currentString.c_str();
        bool damaged = false;
        while (*p) {
            while (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')
                ++p;
            if (!*p)
                break;
            uint32_t gid = 0;
            const char* end = nullptr;
            if (!parseGid(p, &end, &gid) || ssize_t(ids.size()) >= cells) {
                damaged = true;
                break;
            }
            ids.push_back(gid);
            p = end;
            while (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')
                ++p;
            if (*p == ',')
                ++p;
            else if (*p) {
                damaged = true;
                break;
            }
        }
        _currentString.clear();
        if (damaged || ssize_t(ids.size()) != cells) {
            fail("layer \"" + layer->_name + "\" holds CSV data that is not " + std::to_string(cells) + " tile ids");
            return;
        }
        auto* tiles = static_cast<uint32_t*>(malloc(size_t(cells > 0 ? cells : 1) * sizeof(uint32_t)));
        if (!tiles) {
            fail("no memory for layer \"" + layer->_name + "\"");
            return;
        }
        if (cells > 0)
            memcpy(tiles, ids.data(), size_t(cells) * sizeof(uint32_t));
        layer->_tiles = tiles;
        layer->_ownTiles = true;
    } else if (encoding & TMXLayerAttribNone) {
        if (_xmlTileIndex > cells)
            log("TMXMapInfo: layer \"%s\" lists %d tiles for %ld cells; the surplus is dropped", layer->_name.c_str(),
                _xmlTileIndex, static_cast<long>(cells));
        _xmlTileIndex = 0;
    }
}

} // namespace cc
