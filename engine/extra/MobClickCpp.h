#pragma once
// The analytics kit's programming interface, over the host's analytics
// records: every call is recorded with its arguments, nothing is sent.

#include "base/Ref.h"

#include <string>

namespace umeng {

class MobClickOnlineConfigUpdateDelegate;

class MobClickCpp {
public:
    static void startWithAppkey(const char* appKey, const char* channelId = nullptr);
    static void setLogEnabled(bool value);
    static void setProxy(const char* host, int port);
    static void setSessionIdleLimit(int seconds);
    static void setEncryptEnabled(bool value);
    static void end();
    // The kit's per-frame work.
    static void update(float dt);

    static void event(const char* eventId, const char* label = nullptr);
    static void eventWithAttributesString(const char* eventId, const char* attributes);
    static void eventWithAttributesString(const char* eventId, const char* attributes, int counter);
    static void beginLogPageView(const char* pageName);
    static void endLogPageView(const char* pageName);

    static void updateOnlineConfig(MobClickOnlineConfigUpdateDelegate* delegate, void* userData = nullptr);
    // Empty for a parameter not set.
    static std::string getConfigParam(const char* key);

    static void profileSignIn(const char* puid, const char* provider = nullptr);
    static void profileSignOff();
    static void setUserLevel(int level);
    static void startLevel(const char* level);
    static void finishLevel(const char* level);
    static void failLevel(const char* level);

    static void pay(double cash, int source, double coin);
    static void pay(double cash, int source, const char* item, int amount, double price);
    static void buy(const char* item, int amount, double price);
    static void use(const char* item, int amount, double price);
    static void bonus(double coin, int source);
    static void bonus(const char* item, int amount, double price, int source);
    static void setLatency(unsigned int latency);

    // The application's life-cycle hooks.
    static void applicationDidEnterBackground();
    static void applicationWillEnterForeground();
};

// A scheduler target that gives the kit its per-frame work.
class MobClickCppDelegate : public cc::Ref {
public:
    ~MobClickCppDelegate() override = default;
    virtual void update(float dt);
};

} // namespace umeng
