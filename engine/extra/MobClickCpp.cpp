#include "extra/MobClickCpp.h"

namespace umeng {

void MobClickCpp::applicationDidEnterBackground() {}
void MobClickCpp::applicationWillEnterForeground() {}

} // namespace umeng
