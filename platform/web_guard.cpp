/*
 * Turns off the scripts a page carries in a web view and installs a WebKit content filter that
 * blocks every load except file:, data: and about: URLs; it can also end the view's web process.
 * Each WebKit function is looked up by name at run time, and every step checks for a missing one
 * and reports it on stderr instead. The filter is compiled asynchronously: KeepPagesToThemselves
 * takes references and hands a heap FilterRequest to the save call, and OnFilterSaved installs the
 * filter, drops those references, runs ready and deletes the request.
 */
#include "platform/web_guard.h"

#include <dlfcn.h>
#include <gio/gio.h>
#include <glib.h>
#include <wx/webview.h>

#include <cstdio>
#include <string>

namespace {

// WebKit is in the process with the toolkit; its functions are looked up there.
template <typename F>
F WebKit(const char* name) {
  // dlsym gives null when no loaded library has the symbol, so every caller tests the pointer
  // before calling it.
  return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

// Everything blocked but local files, data URLs and the blank page.
const char kLocalOnly[] =
    R"([{"trigger":{"url-filter":".*"},"action":{"type":"block"}},)"
    R"({"trigger":{"url-filter":"^file:"},"action":{"type":"ignore-previous-rules"}},)"
    R"({"trigger":{"url-filter":"^data:"},"action":{"type":"ignore-previous-rules"}},)"
    R"({"trigger":{"url-filter":"^about:"},"action":{"type":"ignore-previous-rules"}}])";

// One per save, owned by the async call: it carries the manager reference taken before the save
// and the caller's ready callback, and OnFilterSaved deletes it.
struct FilterRequest {
  void* manager;
  std::function<void()> ready;
};

void OnFilterSaved(GObject* store, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<FilterRequest*>(data);
  using SaveFinish = void* (*)(GObject*, GAsyncResult*, GError**);
  using AddFilter = void (*)(void*, void*);
  using UnrefFilter = void (*)(void*);
  static const auto saveFinish = WebKit<SaveFinish>("webkit_user_content_filter_store_save_finish");
  static const auto addFilter = WebKit<AddFilter>("webkit_user_content_manager_add_filter");
  static const auto unrefFilter = WebKit<UnrefFilter>("webkit_user_content_filter_unref");
  GError* error = nullptr;
  // The compiled filter, or null with error possibly set when compiling or saving failed.
  void* filter = saveFinish ? saveFinish(store, result, &error) : nullptr;
  if (filter && addFilter) {
    addFilter(request->manager, filter);
  } else {
    std::fprintf(stderr, "text view: the block of network loads failed: %s\n",
                 error ? error->message : "no content filters");
  }
  // Releases the reference that saveFinish returned.
  if (filter && unrefFilter) unrefFilter(filter);
  g_clear_error(&error);
  // Drops the store and manager references from KeepPagesToThemselves before ready runs.
  g_object_unref(store);
  g_object_unref(G_OBJECT(request->manager));
  request->ready();
  delete request;
}

}  // namespace

void KeepPagesToThemselves(wxWebView* view, std::function<void()> ready) {
  using GetSettings = void* (*)(void*);
  using SetFlag = void (*)(void*, gboolean);
  using GetManager = void* (*)(void*);
  using StoreNew = GObject* (*)(const char*);
  using StoreSave = void (*)(GObject*, const char*, GBytes*, GCancellable*, GAsyncReadyCallback, gpointer);
  static const auto getSettings = WebKit<GetSettings>("webkit_web_view_get_settings");
  static const auto setMarkupScripts = WebKit<SetFlag>("webkit_settings_set_enable_javascript_markup");
  static const auto getManager = WebKit<GetManager>("webkit_web_view_get_user_content_manager");
  static const auto storeNew = WebKit<StoreNew>("webkit_user_content_filter_store_new");
  static const auto storeSave = WebKit<StoreSave>("webkit_user_content_filter_store_save");
  // Null view or no native backend leaves web null, so both the script switch and the filter are
  // skipped below.
  void* web = view ? view->GetNativeBackend() : nullptr;
  if (web && getSettings && setMarkupScripts) {
    if (void* settings = getSettings(web)) setMarkupScripts(settings, FALSE);
  } else {
    std::fprintf(stderr, "text view: the page's own scripts could not be turned off\n");
  }
  void* manager = web && getManager ? getManager(web) : nullptr;
  if (!manager || !storeNew || !storeSave) {
    std::fprintf(stderr, "text view: network loads cannot be blocked\n");
    // ready still runs on this path, so the caller's load proceeds without the block.
    ready();
    return;
  }
  // The compiled filters are kept on disk in a folder under the user's cache directory.
  gchar* folder = g_build_filename(g_get_user_cache_dir(), "kel-orvane-webkit", "content-filters", nullptr);
  GObject* store = storeNew(folder);
  g_free(folder);
  // The length leaves out the terminating NUL of the JSON text; static bytes suit an array that
  // lives as long as the program.
  GBytes* source = g_bytes_new_static(kLocalOnly, sizeof kLocalOnly - 1);
  // Held until OnFilterSaved, so the manager stays alive for the whole asynchronous save.
  g_object_ref(G_OBJECT(manager));
  storeSave(store, "local-files-only", source, nullptr, &OnFilterSaved,
            new FilterRequest{manager, std::move(ready)});
  g_bytes_unref(source);
}

void EndWebProcess(wxWebView* view) {
  using Terminate = void (*)(void*);
  static const auto terminate = WebKit<Terminate>("webkit_web_view_terminate_web_process");
  // Does nothing when the view, its backend or the WebKit function is missing.
  if (void* web = view ? view->GetNativeBackend() : nullptr; web && terminate) terminate(web);
}
