/*
 * Parses an XML node file and writes its node tree and animation into one FlatBuffers buffer.
 * createBuilderFromXmlFile finds the content element, then createNodeTree descends through the
 * children, letting the reader of each class write its options. Readers add sprite sheets to a
 * shared list along the way, and that list is written once the sections are done. The builder, the
 * list and the failure flag are shared state for one conversion, so conversions must not overlap.
 */
#include "studio/reader/FlatBuffersSerialize.h"

#include "base/Log.h"
#include "base/ObjectFactory.h"
#include "platform/FileUtils.h"
#include "studio/NodeFileSchema_generated.h"
#include "studio/reader/CSLoader.h"
#include "studio/reader/ComAudioReader.h"
#include "studio/reader/NodeReader.h"
#include "studio/reader/WidgetReader.h"
#include "studio/timeline/ActionTimelineXml.h"

#include <tinyxml2.h>

using namespace cc;

namespace ccs {

namespace {

// Owned here and freed by destroyInstance; pointers taken from getInstance before that are then
// dangling.
XmlToFlatBuffersSerializer* g_serializer = nullptr;

// The class name of a "ctype" text: cut at "ObjectData".
std::string classNameOfType(const std::string& classType)
{
    // "SpriteObjectData" becomes "Sprite" and "NodeObjectData" becomes "Node"; a text without the
    // suffix is kept whole.
    const size_t pos = classType.find("ObjectData");
    return pos == std::string::npos ? classType : classType.substr(0, pos);
}

// The first "Content" element without attributes, searched from the first
// child of the document's first element: down to the first child where
// there is one, else on to the next sibling.
const tinyxml2::XMLElement* findContent(const tinyxml2::XMLDocument& document)
{
    const tinyxml2::XMLElement* first = document.FirstChildElement();
    const tinyxml2::XMLElement* element = first ? first->FirstChildElement() : nullptr;
    while (element) {
        // A "Content" element that has attributes is treated like any other element, and the walk
        // goes on from it.
        if (std::string(element->Name()) == "Content" && !element->FirstAttribute())
            return element;
        if (element->FirstChildElement())
            element = element->FirstChildElement();
        else
            element = element->NextSiblingElement();
    }
    return nullptr;
}

flatbuffers::Offset<fb::OptionsHolder> buildOptionsHolder(flatbuffers::FlatBufferBuilder& builder,
                                                          flatbuffers::Offset<flatbuffers::Table> data)
{
    const auto start = builder.StartTable();
    // AddOffset leaves out a null offset, so a class without options gets a holder whose data
    // field is absent.
    builder.AddOffset(fb::OptionsHolder::VT_DATA, data);
    return flatbuffers::Offset<fb::OptionsHolder>(builder.EndTable(start));
}

} // namespace

XmlToFlatBuffersSerializer* XmlToFlatBuffersSerializer::getInstance()
{
    if (!g_serializer)
        g_serializer = new XmlToFlatBuffersSerializer();
    return g_serializer;
}

void XmlToFlatBuffersSerializer::destroyInstance()
{
    delete g_serializer;
    // Cleared so that the next getInstance makes a new converter and does not hand out the freed
    // one.
    g_serializer = nullptr;
}

XmlToFlatBuffersSerializer::XmlToFlatBuffersSerializer()
{
    // The converter finds readers by name as the loader does.
    CSLoader::registerReaderClasses();
}

XmlToFlatBuffersSerializer::~XmlToFlatBuffersSerializer() = default;

int XmlToFlatBuffersSerializer::getResourceType(const std::string& key) const
{
    if (key == "Normal" || key == "Default")
        return 0;
    // The one text that depends on the mode: 0 in simulator mode and 1 otherwise.
    if (key == "MarkedSubImage")
        return _isSimulator ? 0 : 1;
    return 1;
}

void XmlToFlatBuffersSerializer::addSpriteSheet(flatbuffers::FlatBufferBuilder& builder, const std::string& plist)
{
    // Must be called with no table open, since it writes a string. Duplicates are kept: two images
    // from one sheet add its plist twice.
    _textures.push_back(builder.CreateString(plist));
}

flatbuffers::FlatBufferBuilder* XmlToFlatBuffersSerializer::createBuilderFromXmlFile(const std::string& xmlFileName)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(xmlFileName);
    // A path that does not resolve and a file that is empty both end as empty content and share
    // one error exit.
    const std::string content = fullPath.empty() ? std::string() : files->getStringFromFile(fullPath);
    if (content.empty()) {
        log("XML node file %s cannot be read", xmlFileName.c_str());
        return nullptr;
    }
    tinyxml2::XMLDocument document;
    if (document.Parse(content.c_str(), content.size()) != tinyxml2::XML_SUCCESS) {
        log("XML node file %s does not parse", xmlFileName.c_str());
        return nullptr;
    }
    const tinyxml2::XMLElement* contentElement = findContent(document);
    if (!contentElement) {
        log("XML node file %s has no content", xmlFileName.c_str());
        return nullptr;
    }

    // Replaced only after the file has been read, parsed and searched, so those failures leave the
    // previous builder usable. From here on, pointers into the previous buffer are invalid. The
    // 1024 bytes are a starting size, and the builder grows as needed.
    _builder.reset(new flatbuffers::FlatBufferBuilder(1024));
    // Offsets mean something only in the builder that made them, so none may be carried over.
    _textures.clear();
    _texturesPng.clear();
    _failed = false;
    flatbuffers::FlatBufferBuilder& builder = *_builder;

    // Both start as null offsets; a section missing from the XML leaves its field out of the root
    // table.
    flatbuffers::Offset<fb::NodeAction> action;
    flatbuffers::Offset<fb::NodeTree> tree;
    for (const tinyxml2::XMLElement* child = contentElement->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        const std::string name = child->Name();
        // The top "ObjectData" element is always written as class "Node" at depth 1, and its own
        // "ctype" is not consulted. If a section is repeated, the last one is used.
        if (name == "Animation")
            action = createNodeAction(child);
        else if (name == "ObjectData")
            tree = createNodeTree(child, "NodeObjectData", 1);
    }
    // The half-written buffer is dropped, so callers see either a finished buffer or null.
    if (_failed) {
        deleteBuilder();
        return nullptr;
    }

    // Written after the sections, because converting the nodes is what fills the list, and before
    // StartTable, because a vector cannot be created inside an open table.
    const auto textures = builder.CreateVector(_textures);
    const auto texturesPng = builder.CreateVector(_texturesPng);
    const auto start = builder.StartTable();
    builder.AddOffset(fb::NodeFileRoot::VT_ACTION, action);
    builder.AddOffset(fb::NodeFileRoot::VT_NODETREE, tree);
    builder.AddOffset(fb::NodeFileRoot::VT_TEXTURESPNG, texturesPng);
    builder.AddOffset(fb::NodeFileRoot::VT_TEXTURES, textures);
    builder.Finish(flatbuffers::Offset<fb::NodeFileRoot>(builder.EndTable(start)));

    // The offsets belong to this builder.
    _textures.clear();
    _texturesPng.clear();
    return _builder.get();
}

void XmlToFlatBuffersSerializer::deleteBuilder()
{
    if (_builder)
        _builder->Clear();
    _builder.reset();
    _textures.clear();
    _texturesPng.clear();
}

flatbuffers::Offset<fb::NodeTree> XmlToFlatBuffersSerializer::createNodeTree(const tinyxml2::XMLElement* objectData,
                                                                             std::string classType)
{
    return createNodeTree(objectData, classType, 1);
}

flatbuffers::Offset<fb::NodeTree> XmlToFlatBuffersSerializer::createNodeTree(const tinyxml2::XMLElement* objectData,
                                                                             const std::string& classType, int depth)
{
    // There must be a current builder, so createBuilderFromXmlFile has to have set one up first.
    flatbuffers::FlatBufferBuilder& builder = *_builder;
    // Bounds the recursion. A node at exactly kMaxTreeDepth is still written; one level deeper
    // sets _failed, and the calls above then return without finishing their tables.
    if (depth > CSLoader::kMaxTreeDepth) {
        if (!_failed)
            log("XML node file: node tree deeper than %d levels", CSLoader::kMaxTreeDepth);
        _failed = true;
        return 0;
    }

    const std::string classname = classNameOfType(classType);

    flatbuffers::Offset<flatbuffers::Table> options;
    // A nested project file has no reader here: its options are the common node options plus the
    // file name from "FileData".
    if (classname == "ProjectNode") {
        const auto common = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, &builder);
        std::string fileName;
        for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            if (std::string(child->Name()) == "FileData") {
                // Attribute returns null when "Path" is missing, and the name then keeps its
                // earlier value.
                if (const char* path = child->Attribute("Path"))
                    fileName = path;
            }
        }
        const auto fileNameOffset = builder.CreateString(fileName);
        const auto start = builder.StartTable();
        builder.AddOffset(fb::ProjectNodeReaderOptions::VT_FILENAME, fileNameOffset);
        builder.AddOffset(fb::ProjectNodeReaderOptions::VT_COMMONOPTIONS, common);
        options = flatbuffers::Offset<flatbuffers::Table>(builder.EndTable(start));
    } else if (classname == "SimpleAudio") {
        options = ComAudioReader::getInstance()->createOptionsWithFlatBuffers(objectData, &builder);
    } else {
        const std::string readerName = getGUIClassName(classname) + "Reader";
        Ref* object = ObjectFactory::getInstance()->createObject(readerName);
        // The cast goes sideways from Ref to the reader interface. It gives null for a null object
        // as well as for one that is no reader, so both take the same route.
        if (NodeReaderProtocol* reader = dynamic_cast<NodeReaderProtocol*>(object))
            options = reader->createOptionsWithFlatBuffers(objectData, &builder);
        // A class without a reader gets a holder without data, which the
        // loader skips.
    }
    const auto holder = buildOptionsHolder(builder, options);

    // Children are written before their parent, as a table can refer only to finished offsets.
    // Each recursive call returns with its own table closed.
    std::vector<flatbuffers::Offset<fb::NodeTree>> children;
    for (const tinyxml2::XMLElement* element = objectData->FirstChildElement(); element;
         element = element->NextSiblingElement()) {
        if (std::string(element->Name()) != "Children")
            continue;
        for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            // A child without "ctype" is treated as a plain node.
            const char* ctype = child->Attribute("ctype");
            children.push_back(createNodeTree(child, ctype ? ctype : "NodeObjectData", depth + 1));
            if (_failed)
                return 0;
        }
        // Only the first "Children" element is used.
        break;
    }

    // A missing custom class is stored as an empty string, so the field is present either way.
    const char* custom = objectData->Attribute("CustomClassName");
    const auto childrenOffset = builder.CreateVector(children);
    const auto customOffset = builder.CreateString(custom ? custom : "");
    const auto classnameOffset = builder.CreateString(classname);
    const auto start = builder.StartTable();
    builder.AddOffset(fb::NodeTree::VT_CUSTOMCLASSNAME, customOffset);
    builder.AddOffset(fb::NodeTree::VT_OPTIONS, holder);
    builder.AddOffset(fb::NodeTree::VT_CHILDREN, childrenOffset);
    builder.AddOffset(fb::NodeTree::VT_CLASSNAME, classnameOffset);
    return flatbuffers::Offset<fb::NodeTree>(builder.EndTable(start));
}

flatbuffers::Offset<fb::NodeAction> XmlToFlatBuffersSerializer::createNodeAction(const tinyxml2::XMLElement* objectData)
{
    return timeline::createNodeActionFromXml(*_builder, objectData, _isSimulator, _textures);
}

} // namespace ccs
