#pragma once
// The test skeleton (tests/fixtures/spine/hero.*) loaded without GL: the
// atlas keeps its page size from the file and gets no texture.

#include "support/TestSupport.h"

#include "spine/runtime/Atlas.h"
#include "spine/runtime/Attachment.h"
#include "spine/runtime/Skeleton.h"
#include "spine/runtime/SkeletonData.h"
#include "spine/runtime/SkeletonJson.h"
#include "spine/runtime/Skin.h"

#include <memory>
#include <string>

namespace corvid::test {

struct SpineHero {
    explicit SpineHero(float scale = 1)
    {
        const std::string atlasText = readFile(fixture("spine/hero.atlas"));
        atlas = spine::Atlas::create(atlasText.data(), atlasText.size(), "", nullptr, false);
        if (!atlas)
            return;
        spine::SkeletonJson json(atlas.get());
        json.scale = scale;
        const std::string text = readFile(fixture("spine/hero.json"));
        data = json.readSkeletonData(text.data(), text.size());
    }

    std::unique_ptr<spine::Atlas> atlas;
    std::unique_ptr<spine::SkeletonData> data;
};

} // namespace corvid::test
