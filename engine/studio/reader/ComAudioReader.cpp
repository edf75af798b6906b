/*
 * Converts an XML audio element into a FlatBuffers options table and builds an audio component
 * from such a table. The work on loading is split: setPropsWithFlatBuffers passes just the common
 * options to a node that already exists, while createComAudio reads the sound file, loop flag and
 * name. The caller has to join the two, since neither method attaches the component to the node.
 */
#include "studio/reader/ComAudioReader.h"

#include "studio/ComAudio.h"
#include "studio/NodeFileSchema_generated.h"
#include "studio/reader/NodeReader.h"
#include "studio/reader/WidgetReader.h"
#include "studio/reader/WidgetReaderRegistry.h"

#include "2d/Node.h"

#include <tinyxml2.h>

#include <cstring>
#include <string>

namespace ccs {

ComAudioReader::ComAudioReader() = default;
ComAudioReader::~ComAudioReader() = default;

ComAudioReader* ComAudioReader::getInstance()
{
    static ComAudioReader* instance = new ComAudioReader();
    return instance;
}

// The common node options; from the element itself "Name" (which also
// names the node), "Loop" and "Volume" (kept as a whole number); the sound
// file from the "FileData" child, always as a file. The enabled flag is
// written as false, which leaves it out.
flatbuffers::Offset<flatbuffers::Table> ComAudioReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    // Finished before this reader's own table is opened, as FlatBuffers tables cannot be nested
    // while being built.
    auto common = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    // Missing attributes leave these values: an empty name, no looping and volume 0.
    std::string name;
    bool loop = false;
    int32_t volume = 0;
    for (const tinyxml2::XMLAttribute* attribute = objectData->FirstAttribute(); attribute;
         attribute = attribute->Next()) {
        const char* key = attribute->Name();
        if (std::strcmp(key, "Loop") == 0)
            loop = xmltext::isTrue(attribute->Value());
        else if (std::strcmp(key, "Volume") == 0)
            volume = saturateToInt(parseFloatText(attribute->Value()));
        else if (std::strcmp(key, "Name") == 0)
            name = attribute->Value();
    }

    std::string path;
    std::string plistFile;
    for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        // Other children are passed over. With several "FileData" children the later attributes
        // replace the earlier ones.
        if (std::strcmp(child->Name(), "FileData") != 0)
            continue;
        for (const tinyxml2::XMLAttribute* attribute = child->FirstAttribute(); attribute;
             attribute = attribute->Next()) {
            if (std::strcmp(attribute->Name(), "Path") == 0)
                path = attribute->Value();
            else if (std::strcmp(attribute->Name(), "Plist") == 0)
                plistFile = attribute->Value();
        }
    }

    // The string and the resource entry must be complete before the options builder starts,
    // because neither can be created inside an open table.
    auto nameString = builder->CreateString(name);
    // The fixed type 0 is what createComAudio tests for before it sets the file.
    auto fileNameData = buildResourceEntry(*builder, path, plistFile, 0);
    // Four-byte fields last id first, then the flags; enabled is false.
    fb::ComAudioReaderOptionsBuilder options(*builder);
    options.add_fileNameData(fileNameData);
    options.add_volume(volume);
    options.add_name(nameString);
    options.add_commonOptions(flatbuffers::Offset<fb::CommonOptions>(common.o));
    options.add_loop(loop);
    options.add_enabled(false);
    return flatbuffers::Offset<flatbuffers::Table>(options.Finish().o);
}

void ComAudioReader::setPropsWithFlatBuffers(cc::Node* node, const flatbuffers::Table* nodeOptions)
{
    auto* options = reinterpret_cast<const fb::ComAudioReaderOptions*>(nodeOptions);
    // Null options are passed on as null common options, so NodeReader is called in either case.
    // The audio fields are left to createComAudio.
    NodeReader::getInstance()->setPropsWithFlatBuffers(
        node, reinterpret_cast<const flatbuffers::Table*>(options ? options->commonOptions() : nullptr));
}

cc::Node* ComAudioReader::createNodeWithFlatBuffers(const flatbuffers::Table*)
{
    return nullptr;
}

// The file only when it is a file resource; enabled and volume are not
// applied.
ComAudio* ComAudioReader::createComAudio(const flatbuffers::Table* nodeOptions)
{
    auto* options = reinterpret_cast<const fb::ComAudioReaderOptions*>(nodeOptions);
    ComAudio* audio = ComAudio::create();
    // Without options the new component is returned as it was created; the result is null only
    // when create fails.
    if (!audio || !options)
        return audio;
    const fb::ResourceEntry* file = options->fileNameData();
    // An entry of another type leaves the file unset, yet the loop flag and name below are still
    // applied. A file entry without a path sets an empty file name.
    if (file && file->resourceType() == 0)
        audio->setFile(file->path() ? file->path()->c_str() : "");
    audio->setLoop(options->loop());
    // The name field may be absent, and a std::string cannot be made from a null pointer, so an
    // empty string takes its place.
    audio->setName(options->name() ? options->name()->str() : std::string());
    return audio;
}

bool ComAudioReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier, const flatbuffers::Table* nodeOptions)
{
    // A null table passes, in line with createComAudio, which accepts null options.
    return verifier.VerifyTable(reinterpret_cast<const fb::ComAudioReaderOptions*>(nodeOptions));
}

} // namespace ccs
