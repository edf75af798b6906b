/*
 * Reads network-record texts and placement ids for the adapters, and runs delayed calls from the
 * scheduler's per-frame updates.
 */
#include "sdk/QZAdAdapterSupport.h"

#include "base/Scheduler.h"
#include "director/Director.h"

#include <cerrno>
#include <cstdlib>

namespace qz {

std::string recordText(const std::weak_ptr<QZAdNetworkConfig>& record, std::optional<std::string> QZAdNetworkConfig::*field)
{
    std::shared_ptr<QZAdNetworkConfig> r = record.lock();
    if (!r || !((*r).*field))
        return std::string();
    return *((*r).*field);
}

bool parsePlacementId(const std::string& text, int64_t* out)
{
    // strtoll skips leading blanks, so this filter is what refuses " 12". Misplaced signs pass it
    // and are caught below: "+-5" converts nothing and "12-3" stops at the minus.
    if (text.empty() || text.find_first_not_of("+-0123456789") != std::string::npos)
        return false;
    // strtoll leaves errno alone on success, so an old ERANGE would refuse a valid id.
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno == ERANGE || end == text.c_str() || *end != '\0')
        return false;
    *out = (int64_t)value;
    return true;
}

namespace {

struct PendingDelay {
    double remaining;
    std::function<void()> function;
};

} // namespace

void runAfterDelay(double seconds, std::function<void()> function)
{
    // Each delay is its own per-frame target; the target is a number that
    // is never an object's address and never reused.
    static uintptr_t s_nextTarget = 1;
    void* target = reinterpret_cast<void*>(s_nextTarget++);
    cc::Scheduler* scheduler = cc::Director::getInstance()->getScheduler();
    auto pending = std::make_shared<PendingDelay>(PendingDelay { seconds, std::move(function) });
    scheduler->schedulePerFrame(
        [pending, scheduler, target](float dt) {
            if (!pending->function)
                return;
            pending->remaining -= dt;
            // With a delay of 0.5 and frames of 0.2, the remainder goes 0.3, 0.1, -0.1 and the
            // call comes on the third frame.
            if (pending->remaining > 0)
                return;
            // Moved to a local and unscheduled before the call, so the function runs only once and
            // outlives the captures that unscheduling may free.
            std::function<void()> fn = std::move(pending->function);
            pending->function = nullptr;
            scheduler->unscheduleUpdate(target);
            fn();
        },
        target, 0, false);
}

} // namespace qz
