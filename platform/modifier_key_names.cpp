#include "platform/modifier_key_names.h"

#include <dlfcn.h>
#include <glib.h>

std::string DesktopModifierKeyName(ModifierKey key) {
  // GTK is already in the process (the toolkit runs on it); look its label
  // function up there rather than tying the build to GTK's headers.
  using LabelFunction = char* (*)(unsigned int key, unsigned int modifiers);
  static const auto label = reinterpret_cast<LabelFunction>(dlsym(RTLD_DEFAULT, "gtk_accelerator_get_label"));
  if (!label) return "";
  // GDK's modifier masks.
  const unsigned int mask = key == ModifierKey::kCtrl ? 1u << 2 : key == ModifierKey::kAlt ? 1u << 3 : 1u;
  char* text = label(0, mask);
  if (!text) return "";
  std::string name = text;
  g_free(text);
  // The label of a lone modifier ends in its separator ("Ctrl+").
  while (!name.empty() && (name.back() == '+' || name.back() == ' ')) name.pop_back();
  return name;
}
