/*
 * Turns the weight lists of the configuration into entries the managers can read. adRate walks a
 * list and passes each object element to initWithDic, which checks a member's type before copying
 * it, so a malformed object still yields an entry, only with that field left unset.
 */
#include "sdk/QZAdRate.h"

#include "sdk/QZValueReader.h"

namespace qz {

std::shared_ptr<QZAdRate> QZAdRate::initWithDic(const cc::ValueMap& dic)
{
    auto rate = std::make_shared<QZAdRate>();
    if (const cc::Value* v = QZValueReader::member(&dic, "name")) {
        if (QZValueReader::isText(*v))
            rate->name = v->asString();
    }
    if (const cc::Value* v = QZValueReader::member(&dic, "rate")) {
        // The value is kept as it came: a text "3" stays text here and is converted only when
        // rateValue is called.
        if (QZValueReader::isText(*v) || QZValueReader::isNumber(*v))
            rate->rate = *v;
    }
    return rate;
}

std::vector<std::shared_ptr<QZAdRate>> QZAdRate::adRate(const cc::ValueVector* list)
{
    std::vector<std::shared_ptr<QZAdRate>> out;
    if (!list)
        return out;
    for (const cc::Value& element : *list) {
        if (const cc::ValueMap* dic = QZValueReader::object(element))
            out.push_back(initWithDic(*dic));
    }
    return out;
}

std::string QZAdRate::description() const
{
    return "name:" + (name ? *name : std::string("(null)")) + " rate:" + QZValueReader::describe(rate);
}

int32_t QZAdRate::rateValue() const
{
    return QZValueReader::toInt32(rate);
}

} // namespace qz
