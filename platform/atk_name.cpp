/*
 * Sets and reads an ATK object's name through functions looked up with dlsym in the already loaded
 * process. When a symbol is absent, each call does nothing or returns an empty name.
 */
#include "platform/atk_name.h"

#include <dlfcn.h>

namespace {

struct Atk {
  using GetAccessible = void* (*)(void*);
  using SetName = void (*)(void*, const char*);
  using GetName = const char* (*)(void*);
  GetAccessible getAccessible =
      reinterpret_cast<GetAccessible>(dlsym(RTLD_DEFAULT, "gtk_widget_get_accessible"));
  SetName setName = reinterpret_cast<SetName>(dlsym(RTLD_DEFAULT, "atk_object_set_name"));
  GetName getName = reinterpret_cast<GetName>(dlsym(RTLD_DEFAULT, "atk_object_get_name"));
};

const Atk& TheAtk() {
  // Looked up once, on first use. A field whose symbol was absent stays null for the rest of the
  // process.
  static const Atk atk;
  return atk;
}

}  // namespace

namespace atk_name {

void* AccessibleOfWidget(void* widget) {
  return widget && TheAtk().getAccessible ? TheAtk().getAccessible(widget) : nullptr;
}

void Set(void* accessible, const std::string& name) {
  if (accessible && TheAtk().setName) TheAtk().setName(accessible, name.c_str());
}

std::string Get(void* accessible) {
  const char* name = accessible && TheAtk().getName ? TheAtk().getName(accessible) : nullptr;
  return name ? name : "";
}

}  // namespace atk_name
