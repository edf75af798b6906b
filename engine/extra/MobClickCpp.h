#pragma once
// The analytics kit: the application's life-cycle hooks.

namespace umeng {

class MobClickCpp {
public:
    static void applicationDidEnterBackground();
    static void applicationWillEnterForeground();
};

} // namespace umeng
