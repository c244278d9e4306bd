/*
 * Swaps one function of an accessible's class for a wrapper and keeps the wrapper only if a probe
 * call reaches it; otherwise the class gets its own function back.
 */
#include "platform/atk_class_function.h"

#include <glib-object.h>

namespace atk_class {

bool Wrap(void* accessible, std::size_t index, void* wrapper, void** own, bool* called,
          void (*probe)(void* accessible)) {
  if (!accessible || !probe) return false;
  // The class struct is shared by every instance of the type. Index counts pointer-sized slots
  // after the GObjectClass header.
  void** slot = reinterpret_cast<void**>(reinterpret_cast<char*>(G_OBJECT_GET_CLASS(accessible)) +
                                         sizeof(GObjectClass)) +
                index;
  if (*slot == wrapper) return true;
  *own = *slot;
  *slot = wrapper;
  *called = false;
  probe(accessible);
  if (*called) return true;
  *slot = *own;
  return false;
}

}  // namespace atk_class
