#pragma once
// Registration of the scene components with the object factory under the
// names scene files create them by: "ComRender", "ComAttribute",
// "ComController" and "ComAudio". The scene reader calls it when it is set
// up; repeats change nothing.

namespace ccs {

void registerSceneComponentClasses();

} // namespace ccs
