#pragma once
// The armature file readers under a fuzzer: one form's parser over the
// input, then a walk over every record it added (the sanitizers check the
// reads), then a fresh data manager for the next input.

#include "FuzzSupport.h"

#include "studio/ArmatureDataManager.h"
#include "studio/ArmatureDatas.h"
#include "studio/DataReaderHelper.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace corvid {
namespace fuzz {

inline void studioArmatureRun(ccs::ConfigFormat format, const uint8_t* data, size_t size)
{
    quietLog();
    ccs::ArmatureParseContext context;
    context.filename = "fuzz/armature";
    context.baseFilePath = "fuzz/";
    ccs::DataReaderHelper* reader = ccs::DataReaderHelper::getInstance();
    const std::string text(reinterpret_cast<const char*>(data), size);
    switch (format) {
    case ccs::ConfigFormat::XML: reader->addDataFromXML(text, &context); break;
    case ccs::ConfigFormat::JSON: reader->addDataFromJson(text, &context); break;
    case ccs::ConfigFormat::BINARY: reader->addDataFromBinary(data, size, &context); break;
    }
    // Staged records all reach the manager or none does.
    if (!context.parsed.empty())
        std::abort();

    ccs::ArmatureDataManager* manager = ccs::ArmatureDataManager::getInstance();
    double sum = 0;
    for (const auto& a : manager->getArmatureDatas())
        for (const auto& b : a.second->bones) {
            sum += b.second->x + double(b.second->name.size() + b.second->parentName.size());
            for (ssize_t i = 0; i < b.second->displays.size(); ++i)
                sum += b.second->displays.at(i)->displayType;
        }
    for (const auto& a : manager->getAnimationDatas())
        for (const auto& m : a.second->movements)
            for (const auto& mb : m.second->boneMovements)
                for (ssize_t i = 0; i < mb.second->frames.size(); ++i) {
                    const ccs::FrameData* f = mb.second->frames.at(i);
                    sum += f->frameIndex + f->skewX + f->a;
                    // Parameters are kept only with as many values as the
                    // frame's curve reads.
                    if (f->easingParams)
                        sum += f->easingParams[f->tweenEasing == -1 ? 7 : 0];
                }
    for (const auto& t : manager->getTextureDatas()) {
        sum += t.second->pivotX;
        for (ssize_t c = 0; c < t.second->contours.size(); ++c)
            for (const auto& v : t.second->contours.at(c)->vertices)
                sum += v.x;
    }
    volatile double sink = sum;
    (void)sink;
    ccs::ArmatureDataManager::destroyInstance();
}

} // namespace fuzz
} // namespace corvid
