#pragma once
// The name a screen reader reads for a GTK widget, set and read through the
// toolkit's accessibility layer (ATK), which is in the process with the
// toolkit: its functions are looked up there rather than built against.
// Nothing happens where the layer is not there. GUI thread only.
#include <string>

namespace atk_name {

// The widget's accessible object, nullptr when there is none.
void* AccessibleOfWidget(void* widget);
void Set(void* accessible, const std::string& name);
// "" when it has none.
std::string Get(void* accessible);

}  // namespace atk_name
