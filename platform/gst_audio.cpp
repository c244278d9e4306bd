#include "platform/gst_audio.h"

#include <dirent.h>
#include <gst/gst.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

namespace gst_audio {

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string Folded(const std::string& name) {
  gchar* folded = g_utf8_casefold(name.c_str(), -1);
  std::string result = folded ? folded : name;
  g_free(folded);
  return result;
}

// The entry of folder whose name equals name but for letter case; "" when none.
std::string FindEntryIgnoringCase(const std::string& folder, const std::string& name) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return "";
  const std::string wanted = Folded(name);
  std::string found;
  while (dirent* entry = readdir(dir)) {
    if (Folded(entry->d_name) == wanted) {
      found = entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

bool EnsureGstreamer() {
  static const bool started = [] {
    GError* error = nullptr;
    if (gst_init_check(nullptr, nullptr, &error)) return true;
    fprintf(stderr, "GStreamer could not start: %s\n", error ? error->message : "unknown error");
    g_clear_error(&error);
    return false;
  }();
  return started;
}

GstElement* MakeAudioSink(const std::string& description) {
  std::string chosen = description;
  if (chosen.empty()) {
    const char* env = getenv("KEL_ORVANE_AUDIO_SINK");
    if (env && *env) chosen = env;
  }
  if (chosen.empty()) return nullptr;
  GError* error = nullptr;
  GstElement* sink = gst_parse_bin_from_description(chosen.c_str(), TRUE, &error);
  if (!sink || error) {
    fprintf(stderr, "Audio sink \"%s\" not usable: %s\n", chosen.c_str(),
            error ? error->message : "unknown error");
    g_clear_error(&error);
    if (sink) gst_object_unref(sink);
    return nullptr;
  }
  return sink;
}

std::string ResolvePathCase(const std::string& path) {
  if (path.empty() || Exists(path)) return path;
  std::string resolved;
  size_t start = 0;
  if (path[0] == '/') {
    resolved = "/";
    start = 1;
  }
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (!part.empty()) {
      std::string next = resolved + part;
      if (!Exists(next)) {
        const std::string match = FindEntryIgnoringCase(resolved, part);
        if (match.empty()) return path;
        next = resolved + match;
      }
      resolved = next;
      if (end < path.size()) resolved += "/";
    }
    start = end + 1;
  }
  return resolved;
}

std::string FileUri(const std::string& path) {
  GError* error = nullptr;
  gchar* uri = gst_filename_to_uri(path.c_str(), &error);
  g_clear_error(&error);
  std::string result = uri ? uri : "";
  g_free(uri);
  return result;
}

}  // namespace gst_audio
