/*
 * Converts an XML element that refers to another node file into a table holding that file's name
 * and the common node options. Applying the table sets just the common options, through the shared
 * NodeReader. No node is made here, so the caller must supply one.
 */
#include "studio/reader/ProjectNodeReader.h"

#include "studio/NodeFileSchema_generated.h"
#include "studio/reader/NodeReader.h"

#include "2d/Node.h"

#include <tinyxml2.h>

#include <cstring>
#include <string>

namespace ccs {

ProjectNodeReader::ProjectNodeReader() = default;
ProjectNodeReader::~ProjectNodeReader() = default;

ProjectNodeReader* ProjectNodeReader::getInstance()
{
    static ProjectNodeReader* instance = new ProjectNodeReader();
    return instance;
}

// The common node options and the nested file of the "FileData" child,
// named for its binary form: everything from the last "." becomes ".csb"
// (also when that dot lies in a directory name), and a name without a dot
// gets ".csb" appended.
flatbuffers::Offset<flatbuffers::Table> ProjectNodeReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    // Built first, because its table must be complete before the options builder opens another.
    auto common = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    std::string fileName;
    // If several paths are present, the last one wins. With none, an empty file name is stored.
    for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        if (std::strcmp(child->Name(), "FileData") != 0)
            continue;
        for (const tinyxml2::XMLAttribute* attribute = child->FirstAttribute(); attribute;
             attribute = attribute->Next()) {
            if (std::strcmp(attribute->Name(), "Path") != 0)
                continue;
            std::string path = attribute->Value();
            size_t dot = path.find_last_of('.');
            // "ui/Menu.csd" becomes "ui/Menu.csb", and "Menu" becomes "Menu.csb".
            fileName = (dot == std::string::npos ? path : path.substr(0, dot)) + ".csb";
        }
    }

    auto fileNameString = builder->CreateString(fileName);
    fb::ProjectNodeReaderOptionsBuilder options(*builder);
    options.add_fileName(fileNameString);
    options.add_commonOptions(flatbuffers::Offset<fb::CommonOptions>(common.o));
    return flatbuffers::Offset<flatbuffers::Table>(options.Finish().o);
}

// The nested file name is not read here. Without options a null table is passed on, and NodeReader
// then changes nothing.
void ProjectNodeReader::setPropsWithFlatBuffers(cc::Node* node, const flatbuffers::Table* nodeOptions)
{
    auto* options = reinterpret_cast<const fb::ProjectNodeReaderOptions*>(nodeOptions);
    NodeReader::getInstance()->setPropsWithFlatBuffers(
        node, reinterpret_cast<const flatbuffers::Table*>(options ? options->commonOptions() : nullptr));
}

// Returns null whatever the table holds, so callers must not expect a node from this reader.
cc::Node* ProjectNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table*)
{
    return nullptr;
}

bool ProjectNodeReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                                     const flatbuffers::Table* nodeOptions)
{
    // Checks the table as project node options, the type the setter casts to; null passes.
    return verifier.VerifyTable(reinterpret_cast<const fb::ProjectNodeReaderOptions*>(nodeOptions));
}

} // namespace ccs
