#pragma once
// One weight entry of the ad configuration: a network name and its weight
// out of 10 (a number or a numeric text, read by the integer rule).

#include "base/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qz {

class QZAdRate {
public:
    // A new entry from the members "name" (text) and "rate" (number or
    // text); members of other names or types are skipped.
    static std::shared_ptr<QZAdRate> initWithDic(const cc::ValueMap& dic);
    // One entry per object of the list, in order; other elements skipped.
    // A null list gives an empty one.
    static std::vector<std::shared_ptr<QZAdRate>> adRate(const cc::ValueVector* list);

    // "name:%@ rate:%@"
    std::string description() const;

    std::optional<std::string> name;
    cc::Value rate; // NONE when absent

    int32_t rateValue() const;
};

using QZAdRatePtr = std::shared_ptr<QZAdRate>;

} // namespace qz
