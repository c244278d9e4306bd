#include "player/app/accessible_name.h"

#include <dlfcn.h>
#include <glib-object.h>
#include <wx/dataview.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "platform/atk_class_function.h"
#include "platform/atk_name.h"

namespace {

// The toolkit's accessibility layer (ATK, under GTK) is in the process with
// the toolkit; its few functions are looked up there rather than built
// against, so nothing beyond wx is needed to build.
struct Atk {
  using BinType = unsigned long (*)();
  using IsA = int (*)(void* instance, unsigned long type);
  using Child = void* (*)(void* bin);
  BinType binType = reinterpret_cast<BinType>(dlsym(RTLD_DEFAULT, "gtk_bin_get_type"));
  IsA isA = reinterpret_cast<IsA>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
  Child binChild = reinterpret_cast<Child>(dlsym(RTLD_DEFAULT, "gtk_bin_get_child"));
};

const Atk& TheAtk() {
  static const Atk atk;
  return atk;
}

using atk_name::AccessibleOfWidget;

// The widget that takes the keyboard focus, whose name a screen reader
// speaks: for a list or a tree the view inside its scrolled window.
void* FocusWidget(wxWindow* window) {
  if (auto* view = dynamic_cast<wxDataViewCtrl*>(window)) return view->GtkGetTreeView();
  return window->GetConnectWidget();
}

void* AccessibleOf(wxWindow* window) {
  if (!window) return nullptr;
  return AccessibleOfWidget(window->GetHandle());
}

}  // namespace

namespace a11y {

void SetAccessibleName(wxWindow* window, const std::string& name) {
  if (!window) return;
  atk_name::Set(AccessibleOf(window), name);
  atk_name::Set(AccessibleOfWidget(FocusWidget(window)), name);
}

void SetAccessibleNameThrough(wxWindow* window, const std::string& name) {
  SetAccessibleName(window, name);
  const Atk& atk = TheAtk();
  if (!window || !atk.binType || !atk.isA || !atk.binChild) return;
  // A control in a scrolled window (a tree, a web view) is the window's one
  // child: the screen reader lands on it.
  void* widget = window->GetHandle();
  if (!widget || !atk.isA(widget, atk.binType())) return;
  if (void* child = atk.binChild(widget)) atk_name::Set(AccessibleOfWidget(child), name);
}

std::string AccessibleName(wxWindow* window) {
  if (!window) return "";
  void* accessible = AccessibleOfWidget(FocusWidget(window));
  if (!accessible) accessible = AccessibleOf(window);
  return atk_name::Get(accessible);
}

}  // namespace a11y

// --- slider values and labels ------------------------------------------------
//
// ATK names no setter for an object's attributes, where a screen reader
// looks for the text of a value ("valuetext"), so the slider accessible's
// class function that gives them is wrapped once: for a slider with a text
// function it adds the text of the slider's position at that moment.

namespace {

struct AtkAttribute {
  char* name;
  char* value;
};

struct AtkExtras {
  using GetWidget = void* (*)(void*);
  using GetValue = double (*)(void*);
  using GetAttributes = GSList* (*)(void*);
  using AddRelation = int (*)(void*, int, void*);
  using SetDescription = void (*)(void*, const char*);
  using RelationSet = void* (*)(void*);
  SetDescription setDescription =
      reinterpret_cast<SetDescription>(dlsym(RTLD_DEFAULT, "atk_object_set_description"));
  RelationSet relationSet = reinterpret_cast<RelationSet>(dlsym(RTLD_DEFAULT, "atk_object_ref_relation_set"));
  GetWidget accessibleWidget = reinterpret_cast<GetWidget>(dlsym(RTLD_DEFAULT, "gtk_accessible_get_widget"));
  GetValue rangeValue = reinterpret_cast<GetValue>(dlsym(RTLD_DEFAULT, "gtk_range_get_value"));
  GetAttributes attributes =
      reinterpret_cast<GetAttributes>(dlsym(RTLD_DEFAULT, "atk_object_get_attributes"));
  AddRelation addRelation = reinterpret_cast<AddRelation>(dlsym(RTLD_DEFAULT, "atk_object_add_relationship"));
};

const AtkExtras& TheExtras() {
  static const AtkExtras extras;
  return extras;
}

using ValueText = std::string (*)(int);
GQuark ValueTextQuark() { return g_quark_from_static_string("kel-value-text"); }

// The class's own function, and where it sits in the class: get_attributes
// follows the 24 functions ATK puts before it.
constexpr size_t kGetAttributesSlot = 24;
void* g_ownAttributes = nullptr;
bool g_attributesCalled = false;

void FreeAttributes(GSList* set) {
  for (GSList* at = set; at; at = at->next) {
    auto* attribute = static_cast<AtkAttribute*>(at->data);
    g_free(attribute->name);
    g_free(attribute->value);
    g_free(attribute);
  }
  g_slist_free(set);
}

GSList* AttributesWithValueText(void* accessible) {
  g_attributesCalled = true;
  GSList* set =
      g_ownAttributes ? reinterpret_cast<AtkExtras::GetAttributes>(g_ownAttributes)(accessible) : nullptr;
  const auto text = reinterpret_cast<ValueText>(g_object_get_qdata(G_OBJECT(accessible), ValueTextQuark()));
  const AtkExtras& x = TheExtras();
  void* widget = text && x.accessibleWidget ? x.accessibleWidget(accessible) : nullptr;
  if (!widget || !x.rangeValue) return set;
  auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
  attribute->name = g_strdup("valuetext");
  attribute->value = g_strdup(text(static_cast<int>(x.rangeValue(widget) + 0.5)).c_str());
  return g_slist_prepend(set, attribute);
}

void AskAttributes(void* accessible) {
  if (TheExtras().attributes) FreeAttributes(TheExtras().attributes(accessible));
}

// Wraps the function of the accessible's class, once.
bool WrapAttributes(void* accessible) {
  static bool wrapped = false;
  if (wrapped) return true;
  if (!TheExtras().attributes) return false;
  wrapped = atk_class::Wrap(accessible, kGetAttributesSlot, reinterpret_cast<void*>(&AttributesWithValueText),
                            &g_ownAttributes, &g_attributesCalled, &AskAttributes);
  return wrapped;
}

}  // namespace

namespace a11y {

void SetAccessibleValueText(wxWindow* slider, std::string (*text)(int position)) {
  void* accessible = slider ? AccessibleOfWidget(FocusWidget(slider)) : nullptr;
  if (!accessible) return;
  g_object_set_qdata(G_OBJECT(accessible), ValueTextQuark(), reinterpret_cast<void*>(text));
  WrapAttributes(accessible);
}

std::string AccessibleValueText(wxWindow* slider) {
  void* accessible = slider ? AccessibleOfWidget(FocusWidget(slider)) : nullptr;
  const AtkExtras& x = TheExtras();
  if (!accessible || !x.attributes) return "";
  std::string text;
  GSList* set = x.attributes(accessible);
  for (GSList* at = set; at; at = at->next) {
    auto* attribute = static_cast<AtkAttribute*>(at->data);
    if (g_strcmp0(attribute->name, "valuetext") == 0) text = attribute->value ? attribute->value : "";
    g_free(attribute->name);
    g_free(attribute->value);
    g_free(attribute);
  }
  g_slist_free(set);
  return text;
}

void FocusOnceShown(wxWindow* window, wxWindow* control) {
  if (!window) return;
  window->Bind(wxEVT_SHOW, [window, control](wxShowEvent& event) {
    event.Skip();
    if (!event.IsShown()) return;
    // After the showing is done; a call queued for a window that goes is dropped with it.
    window->CallAfter([window, control] {
      wxWindow* focus = wxWindow::FindFocus();
      if (!focus || wxGetTopLevelParent(focus) != window) focus = control;
      window->Raise();
      if (focus) focus->SetFocus();
    });
  });
}

void SetAccessibleDescription(wxWindow* window, const std::string& description) {
  const AtkExtras& x = TheExtras();
  if (!window || !x.setDescription) return;
  void* outer = AccessibleOf(window);
  void* inner = AccessibleOfWidget(FocusWidget(window));
  // Once for each object, so that a screen reader speaks it once.
  if (inner) x.setDescription(inner, description.c_str());
  if (outer && outer != inner) x.setDescription(outer, description.c_str());
}

void SetLabelledBy(wxWindow* caption, std::initializer_list<wxWindow*> controls) {
  constexpr int kLabelFor = 3, kLabelledBy = 4;  // ATK's relation types
  const AtkExtras& x = TheExtras();
  void* label = caption ? AccessibleOf(caption) : nullptr;
  if (!label || !x.addRelation) return;
  for (wxWindow* control : controls) {
    void* accessible = control ? AccessibleOfWidget(FocusWidget(control)) : nullptr;
    if (!accessible) continue;
    // The toolkit adds a radio button's own relations (its group) when they
    // are first asked for, and expects to be the first.
    if (x.relationSet)
      if (void* set = x.relationSet(accessible)) g_object_unref(set);
    x.addRelation(accessible, kLabelledBy, label);
    x.addRelation(label, kLabelFor, accessible);
  }
}

}  // namespace a11y
