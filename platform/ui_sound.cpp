#include "platform/ui_sound.h"

#include <gst/gst.h>
#include <sys/stat.h>

#include "platform/gst_audio.h"
#include "player/book/folders.h"

namespace {

// A synchronous prompt holds the GUI thread; one that never reaches its end
// (a sink that hangs) must not hold it for ever. Prompts last about a second.
constexpr GstClockTime kLongestWait = 30 * GST_SECOND;

bool IsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The prompt player: created at the first prompt, stopped and freed when
// the process ends.
class PromptPlayer {
 public:
  ~PromptPlayer() {
    if (m_playbin) {
      gst_element_set_state(m_playbin, GST_STATE_NULL);
      gst_object_unref(m_playbin);
    }
  }

  void Play(const std::string& path, bool wait) {
    if (!Ready()) return;
    // A prompt still playing is cut off.
    gst_element_set_state(m_playbin, GST_STATE_NULL);
    GError* error = nullptr;
    gchar* uri = gst_filename_to_uri(path.c_str(), &error);
    if (!uri) {
      g_clear_error(&error);
      return;
    }
    // The sink is made for each prompt, so it always follows the environment.
    GstElement* sink = gst_audio::MakeAudioSink("");
    if (sink) {
      g_object_set(m_playbin, "audio-sink", sink, nullptr);
    } else {
      g_object_set(m_playbin, "audio-sink", nullptr, nullptr);
    }
    g_object_set(m_playbin, "uri", uri, nullptr);
    g_free(uri);
    // Messages of the previous prompt mean nothing now.
    GstBus* bus = gst_element_get_bus(m_playbin);
    gst_bus_set_flushing(bus, TRUE);
    gst_bus_set_flushing(bus, FALSE);
    if (gst_element_set_state(m_playbin, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
      gst_element_set_state(m_playbin, GST_STATE_NULL);
    } else if (wait) {
      GstMessage* message = gst_bus_timed_pop_filtered(
          bus, kLongestWait, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
      if (message) gst_message_unref(message);
      gst_element_set_state(m_playbin, GST_STATE_NULL);
    }
    gst_object_unref(bus);
  }

 private:
  bool Ready() {
    if (m_playbin) return true;
    if (!gst_audio::EnsureGstreamer()) return false;
    m_playbin = gst_element_factory_make("playbin", "ui-sound");
    if (!m_playbin) return false;
    gst_object_ref_sink(m_playbin);
    // Audio only: a prompt file never shows a picture.
    g_object_set(m_playbin, "flags", 0x2, nullptr);
    return true;
  }

  GstElement* m_playbin = nullptr;
};

PromptPlayer& Player() {
  static PromptPlayer player;
  return player;
}

}  // namespace

void PlayUISound(const std::string& name, bool wait) {
  if (name.empty() || name.find('.') == std::string::npos) return;
  std::string path = name;
  if (!IsFile(path)) path = ProgramFolder + "UISounds/" + name;
  if (!IsFile(path)) return;
  Player().Play(path, wait);
}
