// XML node file sources on arbitrary bytes: the conversion to FlatBuffers,
// whose result must always pass the loader's whole-file check, and the
// preview that reads it (a project node may name the input itself).

#include "studio_nodefile_common.h"

#include "2d/Node.h"
#include "studio/reader/CSLoader.h"
#include "studio/reader/FlatBuffersSerialize.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::nodefileFuzzSetUp();
    const std::string path = corvid::fuzz::scratchDir() + "/in.xml";
    corvid::fuzz::writeFile(path, data, size);

    for (bool simulator : {false, true}) {
        ccs::XmlToFlatBuffersSerializer* converter = ccs::XmlToFlatBuffersSerializer::getInstance();
        converter->setSimulator(simulator);
        if (flatbuffers::FlatBufferBuilder* builder = converter->createBuilderFromXmlFile(path)) {
            const std::vector<uint8_t> buffer(builder->GetBufferPointer(),
                                              builder->GetBufferPointer() + builder->GetSize());
            converter->deleteBuilder();
            // Our own writer must produce files our loader accepts.
            if (!ccs::CSLoader::verifyNodeFile(buffer.data(), buffer.size(), false))
                std::abort();
        }
    }
    ccs::CSLoader::getInstance()->createNodeWithFlatBuffersForSimulator(path);
    ccs::XmlToFlatBuffersSerializer::destroyInstance();
    corvid::fuzz::nodefileFuzzTearDown();
    return 0;
}
