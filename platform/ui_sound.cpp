#include "platform/ui_sound.h"

#include <gst/gst.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <utility>

#include "platform/gst_audio.h"
#include "platform/trace.h"
#include "player/book/folders.h"

namespace {

// A synchronous prompt holds the GUI thread; one that never reaches its end
// (a sink that hangs) must not hold it for ever. Prompts last about a second.
constexpr GstClockTime kLongestWait = 30 * GST_SECOND;
// A prompt played in turn whose end is not seen (a sink that hangs) gives
// way to what follows it this long after its own length.
constexpr double kEndGraceSeconds = 2.0;
constexpr double kUnknownLengthSeconds = 5.0;

bool IsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void OnPromptEnded();

// The prompt player: created at the first prompt, stopped and freed when
// the process ends.
class PromptPlayer {
 public:
  ~PromptPlayer() {
    if (m_busWatch) g_source_remove(m_busWatch);
    if (m_playbin) {
      gst_element_set_state(m_playbin, GST_STATE_NULL);
      gst_object_unref(m_playbin);
    }
  }

  void Stop() {
    if (m_playbin) gst_element_set_state(m_playbin, GST_STATE_NULL);
  }

  // Starts the prompt at path; false when it cannot play. With wait the call
  // returns once it has ended; without, its end reaches OnPromptEnded.
  bool Play(const std::string& path, bool wait) {
    if (!Ready()) return false;
    // A prompt still playing is cut off.
    gst_element_set_state(m_playbin, GST_STATE_NULL);
    GError* error = nullptr;
    gchar* uri = gst_filename_to_uri(path.c_str(), &error);
    if (!uri) {
      g_clear_error(&error);
      return false;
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
    bool started = true;
    if (gst_element_set_state(m_playbin, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
      gst_element_set_state(m_playbin, GST_STATE_NULL);
      started = false;
    } else if (wait) {
      // The bus watch sees nothing of it: the end is taken off the bus here.
      GstMessage* message = gst_bus_timed_pop_filtered(
          bus, kLongestWait, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
      if (message) gst_message_unref(message);
      gst_element_set_state(m_playbin, GST_STATE_NULL);
    }
    gst_object_unref(bus);
    return started;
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
    GstBus* bus = gst_element_get_bus(m_playbin);
    GSource* watch = gst_bus_create_watch(bus);
    g_source_set_callback(watch, G_SOURCE_FUNC(&PromptPlayer::OnBusMessage), nullptr, nullptr);
    m_busWatch = g_source_attach(watch, nullptr);
    g_source_unref(watch);
    gst_object_unref(bus);
    return true;
  }

  // GUI thread: the end of a prompt that was not waited for.
  static gboolean OnBusMessage(GstBus*, GstMessage* message, gpointer) {
    const GstMessageType type = GST_MESSAGE_TYPE(message);
    if (type == GST_MESSAGE_EOS || type == GST_MESSAGE_ERROR) OnPromptEnded();
    return G_SOURCE_CONTINUE;
  }

  GstElement* m_playbin = nullptr;
  guint m_busWatch = 0;
};

PromptPlayer& Player() {
  static PromptPlayer player;
  return player;
}

// The prompt's path, or "" when it is not to be played.
std::string PromptPath(const std::string& name) {
  if (name.empty() || name.find('.') == std::string::npos) return "";
  std::string path = name;
  if (!IsFile(path)) path = ProgramFolder + "UISounds/" + name;
  return IsFile(path) ? path : "";
}

// The length of a wave file from its header; 0 when it is not one.
double WaveSeconds(const std::string& path) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return 0.0;
  unsigned char head[12];
  double seconds = 0.0;
  uint32_t byteRate = 0;
  auto le = [](const unsigned char* p) {
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
  };
  if (fread(head, 1, 12, file) == 12 && memcmp(head, "RIFF", 4) == 0 && memcmp(head + 8, "WAVE", 4) == 0) {
    unsigned char chunk[8];
    while (fread(chunk, 1, 8, file) == 8) {
      const uint32_t size = le(chunk + 4);
      if (memcmp(chunk, "fmt ", 4) == 0) {
        unsigned char fmt[16];
        if (size < 16 || fread(fmt, 1, 16, file) != 16) break;
        byteRate = le(fmt + 8);
        if (fseek(file, static_cast<long>(size - 16 + (size & 1)), SEEK_CUR) != 0) break;
      } else if (memcmp(chunk, "data", 4) == 0) {
        if (byteRate) seconds = static_cast<double>(size) / byteRate;
        break;
      } else if (fseek(file, static_cast<long>(size + (size & 1)), SEEK_CUR) != 0) {
        break;
      }
    }
  }
  fclose(file);
  return seconds;
}

// The prompts played in turn: those still to come, what follows them, and
// the guard against an end that never comes.
struct PromptTurns {
  std::deque<std::string> waiting;
  std::function<void()> done;
  guint guard = 0;
  bool playing = false;  // a prompt of the turns is playing
};
PromptTurns& Turns() {
  static PromptTurns turns;
  return turns;
}

// Forgets the turns and what was to follow them.
void DropTurns() {
  PromptTurns& turns = Turns();
  if (turns.guard) g_source_remove(turns.guard);
  turns.guard = 0;
  turns.waiting.clear();
  turns.done = nullptr;
  turns.playing = false;
}

gboolean OnGuardOver(gpointer);

// Starts the next waiting prompt that plays; false when none is left.
bool StartNextTurn() {
  PromptTurns& turns = Turns();
  while (!turns.waiting.empty()) {
    const std::string path = std::move(turns.waiting.front());
    turns.waiting.pop_front();
    if (!Player().Play(path, false)) continue;
    if (TraceOn()) Trace("prompt: " + path.substr(path.rfind('/') + 1) + " plays");
    const double seconds = WaveSeconds(path);
    const double limit = (seconds > 0.0 ? seconds : kUnknownLengthSeconds) + kEndGraceSeconds;
    turns.guard = g_timeout_add(static_cast<guint>(limit * 1000), &OnGuardOver, nullptr);
    turns.playing = true;
    return true;
  }
  turns.playing = false;
  return false;
}

// GUI thread: the prompt of the turns has ended; the next one, or what follows.
void OnPromptEnded() {
  PromptTurns& turns = Turns();
  if (!turns.playing) return;
  if (turns.guard) g_source_remove(turns.guard);
  turns.guard = 0;
  if (StartNextTurn()) return;
  std::function<void()> done = std::move(turns.done);
  DropTurns();
  Trace("prompt: the last of the turns has ended");
  if (done) done();
}

// GUI thread: no end was seen in time.
gboolean OnGuardOver(gpointer) {
  Trace("prompt: no end seen in time, cut off");
  Turns().guard = 0;
  Player().Stop();
  OnPromptEnded();
  return G_SOURCE_REMOVE;
}

}  // namespace

void PlayUISound(const std::string& name, bool wait) {
  const std::string path = PromptPath(name);
  if (path.empty()) return;
  // Prompts played in turn are cut off: what follows them goes on now.
  std::function<void()> done = std::move(Turns().done);
  DropTurns();
  if (done) done();
  Player().Play(path, wait);
}

bool PlayUISoundsInTurn(const std::vector<std::string>& names, std::function<void()> done) {
  DropTurns();
  for (const std::string& name : names) {
    const std::string path = PromptPath(name);
    if (!path.empty()) Turns().waiting.push_back(path);
  }
  if (!StartNextTurn()) {
    DropTurns();
    return false;
  }
  Turns().done = std::move(done);
  return true;
}

void ForgetUISoundsInTurn() { DropTurns(); }

void StopUISounds() {
  DropTurns();
  Player().Stop();
}
