#pragma once
// A scene component description of tests/fixtures/studio/oldui, loaded as
// the scene reader hands it over: the component's object of a JSON scene,
// or the first member of the component's node in a compact scene.

#include "support/TestSupport.h"

#include "base/RapidJson.h"
#include "studio/CompactLoader.h"
#include "studio/SerializeData.h"

#include <gtest/gtest.h>

#include <string>

namespace corvid::test {

struct CmDescription {
    CmDescription(const std::string& name, bool binary)
    {
        const std::string path = fixture("studio/oldui/" + name + (binary ? ".csb" : ".json"));
        bytes = readFile(path);
        EXPECT_FALSE(bytes.empty()) << path;
        if (binary) {
            EXPECT_TRUE(loader.bindBuffer(bytes.data(), bytes.size())) << path;
            if (loader.getRootNode()) {
                data._compactLoader = &loader;
                data._compactNode = loader.getRootNode()->getChildren(&loader);
            }
        } else {
            EXPECT_TRUE(cc::parseJsonDocument(doc, bytes)) << path;
            data._rData = &doc;
        }
    }
    CmDescription(const CmDescription&) = delete;
    CmDescription& operator=(const CmDescription&) = delete;

    std::string bytes;
    rapidjson::Document doc;
    ccs::CompactLoader loader;
    ccs::SerializeData data;
};

} // namespace corvid::test
