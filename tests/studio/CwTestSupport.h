#pragma once
// Shared set-up of the container reader tests (panels, scroll, list and
// page views): the widget reader tests' surface, search paths and sheet
// (see WrTestSupport.h), compact documents of tests/fixtures/studio/
// containers, and a panel that tells which background image it took.

#include "studio/WrTestSupport.h"

#include "base/RapidJson.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"

#include <memory>
#include <string>
#include <vector>

namespace corvid::test {

// A bound compact document of tests/fixtures/studio/containers.
struct CwCompact {
    explicit CwCompact(const std::string& name)
        : bytes(readFile(fixture("studio/containers/" + name)))
    {
        EXPECT_TRUE(loader.bindBuffer(bytes.data(), bytes.size())) << name;
    }
    ccs::stExpCompactNode* root() const { return loader.getRootNode(); }

    std::string bytes;
    ccs::CompactLoader loader;
};

struct CwLayout : cc::ui::Layout {
    const std::string& image() const { return _backGroundImageFileName; }
    TextureResType imageType() const { return _bgImageTexType; }
};

// Parsed JSON objects that live as long as the holder.
struct CwJson {
    const rapidjson::Value& operator()(const std::string& text)
    {
        docs.emplace_back(std::make_unique<rapidjson::Document>());
        EXPECT_TRUE(cc::parseJsonDocument(*docs.back(), text)) << text;
        return *docs.back();
    }
    std::vector<std::unique_ptr<rapidjson::Document>> docs;
};

inline ::testing::AssertionResult cwColor(const cc::Color3B& got, int r, int g, int b)
{
    if (got.r == r && got.g == g && got.b == b)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour (" << int(got.r) << ", " << int(got.g) << ", " << int(got.b)
                                         << "), expected (" << r << ", " << g << ", " << b << ")";
}

inline ::testing::AssertionResult cwVec(const cc::Vec2& got, float x, float y)
{
    if (got.x == x && got.y == y)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "vector (" << got.x << ", " << got.y << "), expected (" << x << ", "
                                         << y << ")";
}

} // namespace corvid::test
