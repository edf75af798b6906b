// Scene components under a fuzzer. The input is read twice: as a component
// description (a compact document whose root object holds the members, or
// else a JSON object) that the render and attribute components serialize,
// and as the file such descriptions name (an armature in compact and JSON
// form, an attribute document), read through fixed descriptions. Whatever
// the bytes: a node or none, never a read outside them.

#include "studio_ui_common.h"

#include "platform/FileUtils.h"
#include "studio/ArmatureDataManager.h"
#include "studio/ComAttribute.h"
#include "studio/ComRender.h"
#include "studio/CompactLoader.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

void cmSerialize(ccs::SerializeData& data)
{
    cc::Node* owner = cc::Node::create();
    if (ccs::ComRender* render = ccs::ComRender::create()) {
        if (render->serialize(&data) && render->getNode())
            owner->addChild(render->getNode());
    }
    if (ccs::ComAttribute* attribute = ccs::ComAttribute::create()) {
        attribute->serialize(&data);
        volatile int sink = attribute->getInt("hp") + int(attribute->getString("title").size());
        (void)sink;
    }
}

void cmSerializeJson(const char* json)
{
    rapidjson::Document doc;
    if (!cc::parseJsonDocument(doc, std::string(json)))
        std::abort();
    ccs::SerializeData data;
    data._rData = &doc;
    cmSerialize(data);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace corvid::fuzz;
    quietLog();
    if (!studioUiContext())
        std::abort();
    static const bool paths = [] {
        const char* fixtures = std::getenv("CORVID_FIXTURES");
        std::string base = fixtures && *fixtures ? fixtures : "tests/fixtures";
        cc::FileUtils::getInstance()->setSearchPaths({scratchDir(), base});
        return true;
    }();
    (void)paths;

    // The input as a description.
    std::vector<char> bytes(data, data + size);
    ccs::CompactLoader loader;
    if (!bytes.empty() && loader.bindBuffer(bytes.data(), bytes.size())) {
        ccs::stExpCompactNode* root = loader.getRootNode();
        ccs::stExpCompactNode* first = root->getChildren(&loader);
        if (first && root->getChildCount() > 0) {
            ccs::SerializeData description;
            description._compactNode = first;
            description._compactLoader = &loader;
            cmSerialize(description);
        }
    } else {
        rapidjson::Document doc;
        const std::string text(reinterpret_cast<const char*>(data), size);
        if (cc::parseJsonDocument(doc, text) && doc.IsObject()) {
            ccs::SerializeData description;
            description._rData = &doc;
            cmSerialize(description);
        }
    }

    // The input as the files descriptions name.
    const std::string dir = scratchDir() + "/";
    writeFile(dir + "in.csb", data, size);
    writeFile(dir + "in.ExportJson", data, size);
    writeFile(dir + "in.json", data, size);
    cmSerializeJson(R"({"classname": "CCArmature", "name": "a", "selectedactionname": "walk",
                        "fileData": {"path": "in.csb", "resourceType": 0}})");
    cmSerializeJson(R"({"classname": "CCArmature", "name": "a", "selectedactionname": "walk",
                        "fileData": {"path": "in.ExportJson", "resourceType": 0}})");
    cmSerializeJson(R"({"classname": "CCComAttribute", "name": "a",
                        "fileData": {"path": "in.json", "resourceType": 0}})");

    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    ccs::ArmatureDataManager::destroyInstance();
    cc::Director::getInstance()->getTextureCache()->removeAllTextures();
    cc::FileUtils::getInstance()->purgeCachedEntries();
    return 0;
}
