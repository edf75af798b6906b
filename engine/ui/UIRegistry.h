#pragma once
// Registers the UI classes with the object factory under the names the
// editor files use. Called once at launch: static libraries drop
// self-registering objects that nothing references.

namespace cc::ui {

void registerWidgetTypes();

} // namespace cc::ui
