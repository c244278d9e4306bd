#include "platform/media_player.h"

#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/gst_audio.h"
#include "platform/guarded_call.h"
#include "platform/trace.h"
#include "player/book/book_file_lookup.h"

namespace {

// playbin's flags: audio only (a cover picture in an MP3 must not open a
// video window), volume in software so every sink honours it.
constexpr guint kPlayFlagAudio = 1 << 1;
constexpr guint kPlayFlagSoftVolume = 1 << 4;

// The rates and positions the pipeline is given.
constexpr double kSlowestRate = 1.0 / 16;
constexpr double kFastestRate = 16.0;
constexpr double kLatestPosition = 1e9;  // seconds, some thirty years

double ToSeconds(gint64 ns) { return static_cast<double>(ns) / GST_SECOND; }
gint64 ToNanoseconds(double seconds) { return static_cast<gint64>(seconds * GST_SECOND + 0.5); }

// Takes pipelines that are done with to NULL and lets them go, on a thread of
// its own: tearing a pipeline down joins its streaming threads and closes its
// sink, which would hold up the GUI thread at every change of file. Started
// at the first pipeline handed over; Stop() waits for the ones still queued.
class PipelineReaper {
 public:
  ~PipelineReaper() { Stop(); }

  // Takes over the caller's reference.
  void Take(GstElement* pipeline) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(pipeline);
    if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
    m_wake.notify_one();
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stopping = true;
      m_wake.notify_one();
    }
    if (m_thread.joinable()) m_thread.join();
    m_stopping = false;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
      if (m_queue.empty()) return;  // stopping, and nothing left
      GstElement* pipeline = m_queue.front();
      m_queue.pop_front();
      lock.unlock();
      gst_element_set_state(pipeline, GST_STATE_NULL);
      gst_object_unref(pipeline);
      lock.lock();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<GstElement*> m_queue;
  bool m_stopping = false;
  std::thread m_thread;
};

}  // namespace

// Owns the playbin, its bus watch and the queue of events not yet delivered.
// Everything but the sink's probe runs on the GUI thread.
//
// A medium that closes (another file, "", an error) takes its playbin with
// it: the playbin is cut off (its bus watch goes, its sink lets nothing more
// through and tells this player nothing more) and handed to the reaper, and
// a fresh one takes its place. The next medium thus never waits for the last
// one's teardown, and nothing of the last one reaches the player any more.
class COcx1_player::Impl {
 public:
  Impl();
  ~Impl();

  // refuse: fail as a missing file, whatever path holds.
  void Open(const std::string& path, bool refuse = false);
  // The medium could not be opened: closed, with the error event.
  void FailOpen(const char* why);
  // A file turned down fails a moment later, as a missing file's error
  // comes from the bus: what the caller asks meanwhile (play) counts.
  static gboolean OnRefusal(gpointer data);
  guint m_refusalSource = 0;
  std::string m_refusal;
  // Lets the medium's playbin go (see above) and forgets its preroll and seek.
  void CloseMedium();
  void Play();
  void Pause();
  void PauseStopped();
  void Stop();
  double Position() const;
  void SetPosition(double seconds);
  void SetRate(double rate);
  void SetVolume(int volume);
  void SetMute(bool mute);
  double Duration() const;
  void Shutdown();
  void HoldSound(bool hold);

  std::string m_url;
  int m_openState = kOpenUndefined;
  int m_playState = kStopped;
  double m_rate = 1.0;
  int m_volume = 50;
  bool m_mute = false;
  bool m_cueOnly = false;  // play() only finds the place (CueOnly)
  int m_errorCount = 0;
  std::string m_sinkDescription;

  std::function<void(int)> m_onPlayStateChange;
  std::function<void()> m_onError;

  std::mutex m_probeMutex;
  std::function<void(double)> m_probe;  // guarded by m_probeMutex
  std::atomic<bool> m_probeArmed{false};
  // Sequence numbers of the last segment that reached the sink, and of the
  // segment whose first buffer reached it; a seek's segment carries the
  // seek's number, so the second tells when a seek has landed.
  std::atomic<guint32> m_sinkSegmentSeqnum{GST_SEQNUM_INVALID};
  std::atomic<guint32> m_landedSeqnum{GST_SEQNUM_INVALID};

 private:
  struct Event {
    bool error;
    int state;
  };

  // What the sink's probe (a streaming thread) works for: this player while
  // the sink belongs to its current playbin, none once the playbin is cut
  // off. Freed with the probe.
  struct SinkTap {
    std::mutex mutex;
    Impl* player;  // guarded by mutex
  };

  // A fresh playbin in NULL, with its bus watch, the player's volume and mute.
  void BuildPipeline();
  // Cuts the playbin off and hands it to the reaper (on the last step of
  // closing: tears it down here); none is left.
  void DropPipeline(bool here);

  // GUI thread: the one dispatch function of the bus.
  static gboolean OnBusMessage(GstBus* bus, GstMessage* message, gpointer self);
  // GUI thread (idle source on the default context): delivers queued events.
  static gboolean OnDeliverEvents(gpointer self);
  // A streaming thread: notes segments and the first buffer after an open or a seek.
  static GstPadProbeReturn OnSinkData(GstPad* pad, GstPadProbeInfo* info, gpointer self);

  void HandleAsyncDone();
  bool SeekOnItsWay() const;
  // Lets the sound start, at once or, while the pipeline settles (a flushing
  // seek's preroll), once it has settled.
  void StartSound();
  void HandleEndOfStream();
  void HandleError(GstMessage* message);
  void SetPlayState(int state);
  void Queue(Event event);
  void Seek(double seconds);
  void InstallSink();

  GstElement* m_playbin = nullptr;
  bool m_playbinUsed = false;  // m_playbin has left NULL
  SinkTap* m_tap = nullptr;    // of the sink in m_playbin, owned by its probe
  PipelineReaper m_reaper;
  guint m_busWatch = 0;
  guint m_deliverSource = 0;
  std::deque<Event> m_events;
  std::string m_installedSink;      // description of the sink in m_playbin
  bool m_prerolled = false;         // the open medium has reached PAUSED once
  bool m_holding = false;           // the sound waits for HoldSound(false)
  bool m_seekPending = false;       // m_seekTarget waits for the preroll
  bool m_startWhenSettled = false;  // StartSound waits for the next ASYNC_DONE
  bool m_seekSettled = true;        // the last seek's segment reached the sink, and an ASYNC_DONE came after
  std::atomic<guint32> m_seekSeqnum{GST_SEQNUM_INVALID};  // the last seek made; read by the sink's probe
  double m_seekTarget = 0.0;
  // Length from the file's frames, until GStreamer knows better; below 0
  // until it is first asked for.
  mutable double m_estimatedDuration = -1.0;
  std::string m_resolvedPath;
};

COcx1_player::Impl::Impl() {
  if (!gst_audio::EnsureGstreamer()) return;
  BuildPipeline();
}

COcx1_player::Impl::~Impl() { Shutdown(); }

void COcx1_player::Impl::BuildPipeline() {
  m_playbin = gst_element_factory_make("playbin", nullptr);
  if (!m_playbin) {
    static bool told = false;
    if (!told) fprintf(stderr, "GStreamer has no playbin: no audio can play\n");
    told = true;
    return;
  }
  gst_object_ref_sink(m_playbin);
  m_playbinUsed = false;
  m_installedSink.clear();  // never a description: the new playbin gets its sink
  m_sinkSegmentSeqnum = GST_SEQNUM_INVALID;
  m_landedSeqnum = GST_SEQNUM_INVALID;
  g_object_set(m_playbin, "flags", kPlayFlagAudio | kPlayFlagSoftVolume, nullptr);
  if (GstElement* tempo = gst_element_factory_make("scaletempo", nullptr)) {
    g_object_set(m_playbin, "audio-filter", tempo, nullptr);
  } else {
    static bool told = false;
    if (!told) fprintf(stderr, "GStreamer has no scaletempo: speed changes will change the pitch\n");
    told = true;
  }
  g_object_set(m_playbin, "volume", m_volume / 100.0, "mute", m_mute ? TRUE : FALSE, nullptr);
  GstBus* bus = gst_element_get_bus(m_playbin);
  // On GLib's global default context, which wxGTK's event loop runs on the
  // GUI thread, whatever thread-default context the caller has.
  GSource* watch = gst_bus_create_watch(bus);
  g_source_set_callback(watch, G_SOURCE_FUNC(&Impl::OnBusMessage), this, nullptr);
  m_busWatch = g_source_attach(watch, nullptr);
  g_source_unref(watch);
  gst_object_unref(bus);
}

void COcx1_player::Impl::DropPipeline(bool here) {
  if (m_busWatch) g_source_remove(m_busWatch);
  m_busWatch = 0;
  if (m_tap) {
    std::lock_guard<std::mutex> lock(m_tap->mutex);
    m_tap->player = nullptr;
  }
  m_tap = nullptr;
  if (!m_playbin) return;
  // Whatever the bus still holds of it is old news.
  if (GstBus* bus = gst_element_get_bus(m_playbin)) {
    gst_bus_set_flushing(bus, TRUE);
    gst_object_unref(bus);
  }
  if (here || !m_playbinUsed) {
    gst_element_set_state(m_playbin, GST_STATE_NULL);
    gst_object_unref(m_playbin);
  } else {
    m_reaper.Take(m_playbin);
  }
  m_playbin = nullptr;
}

void COcx1_player::Impl::Shutdown() {
  m_onPlayStateChange = nullptr;
  m_onError = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_probeMutex);
    m_probe = nullptr;
  }
  m_events.clear();
  if (m_deliverSource) g_source_remove(m_deliverSource);
  m_deliverSource = 0;
  if (m_refusalSource) g_source_remove(m_refusalSource);
  m_refusalSource = 0;
  DropPipeline(true);
  // The playbins handed over before are gone once it returns.
  m_reaper.Stop();
  m_openState = kOpenUndefined;
  m_playState = kStopped;
}

void COcx1_player::Impl::InstallSink() {
  // The sink is made anew only when its description changed (tests change
  // it between files).
  const char* env = getenv("KEL_ORVANE_AUDIO_SINK");
  const std::string wanted = m_sinkDescription + "\n" + (env ? env : "");
  if (wanted == m_installedSink) return;
  m_installedSink = wanted;
  GstElement* sink = gst_audio::MakeAudioSink(m_sinkDescription);
  if (!sink) sink = gst_element_factory_make("autoaudiosink", nullptr);
  if (!sink) return;
  if (m_tap) {
    // The sink it belonged to goes out of the playbin.
    std::lock_guard<std::mutex> lock(m_tap->mutex);
    m_tap->player = nullptr;
  }
  m_tap = nullptr;
  if (GstPad* pad = gst_element_get_static_pad(sink, "sink")) {
    m_tap = new SinkTap{{}, this};
    gst_pad_add_probe(
        pad,
        static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST |
                                     GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
        &Impl::OnSinkData, m_tap, [](gpointer tap) { delete static_cast<SinkTap*>(tap); });
    gst_object_unref(pad);
  }
  g_object_set(m_playbin, "audio-sink", sink, nullptr);
}

void COcx1_player::Impl::CloseMedium() {
  if (m_refusalSource) g_source_remove(m_refusalSource);
  m_refusalSource = 0;
  if (m_playbinUsed) {
    DropPipeline(false);
    BuildPipeline();
  }
  m_prerolled = false;
  m_seekPending = false;
  m_startWhenSettled = false;
  m_seekSettled = true;
  m_seekSeqnum = GST_SEQNUM_INVALID;
  m_seekTarget = 0.0;
}

void COcx1_player::Impl::Open(const std::string& path, bool refuse) {
  if (TraceOn()) Trace("player: open \"" + path + "\"");
  if (!m_playbin) return;
  // Nothing of the old medium arrives later: it leaves with its playbin.
  CloseMedium();
  if (!m_playbin) return;
  m_url = path;
  SetPlayState(kStopped);
  if (path.empty() && !refuse) {
    m_openState = kOpenUndefined;
    return;
  }
  m_resolvedPath = PathAsOnDisk(path);
  // GStreamer's file source would wait in open() for a pipe's writer, with
  // the GUI thread, for ever.
  if (refuse || !IsRegularFile(m_resolvedPath)) {
    m_refusal = refuse ? "not played" : "no such file, or not a file";
    m_openState = kMediaOpening;
    m_refusalSource = g_idle_add(&Impl::OnRefusal, this);
    return;
  }
  m_estimatedDuration = -1.0;  // not reckoned yet
  const std::string uri = gst_audio::FileUri(m_resolvedPath);
  InstallSink();
  g_object_set(m_playbin, "uri", uri.c_str(), nullptr);
  m_openState = kMediaOpening;
  m_probeArmed = true;
  m_playbinUsed = true;
  // The rest happens on the bus: ASYNC_DONE opens, ERROR fails.
  gst_element_set_state(m_playbin, GST_STATE_PAUSED);
}

void COcx1_player::Impl::Play() {
  if (TraceOn())
    Trace("player: play (state " + std::to_string(m_playState) + (m_prerolled ? ", prerolled" : "") +
          (m_holding ? ", held" : "") + (m_cueOnly ? ", cue only" : "") + ")");
  if (!m_playbin || m_openState == kOpenUndefined || m_playState == kPlaying) return;
  if (m_cueOnly) {
    PauseStopped();
    return;
  }
  SetPlayState(kPlaying);
  // Before the preroll the start waits for it, so that a seek asked for
  // meanwhile is made before any sound comes out; during a hold, for its end.
  if (m_prerolled && !m_holding) StartSound();
}

void COcx1_player::Impl::StartSound() {
  // A pipeline set to playing while a seek settles carries the start
  // through by itself once it has: a pause that follows at once may then
  // come too late, and the rest of the file is let through behind it.
  m_startWhenSettled = !m_seekSettled;
  if (TraceOn() && m_startWhenSettled) Trace("player: starts once settled");
  if (!m_startWhenSettled) gst_element_set_state(m_playbin, GST_STATE_PLAYING);
}

void COcx1_player::Impl::HoldSound(bool hold) {
  if (TraceOn() && hold != m_holding) Trace(std::string("player: sound ") + (hold ? "held" : "let go"));
  if (hold == m_holding) return;
  m_holding = hold;
  if (!m_playbin || !m_prerolled || m_playState != kPlaying) return;
  if (hold) {
    m_startWhenSettled = false;
    gst_element_set_state(m_playbin, GST_STATE_PAUSED);
  } else {
    StartSound();
  }
}

void COcx1_player::Impl::Pause() {
  if (TraceOn()) Trace("player: pause (state " + std::to_string(m_playState) + ")");
  if (!m_playbin || m_playState != kPlaying) return;
  SetPlayState(kPaused);
  m_startWhenSettled = false;
  if (m_prerolled) gst_element_set_state(m_playbin, GST_STATE_PAUSED);
}

void COcx1_player::Impl::PauseStopped() {
  if (!m_playbin || m_openState == kOpenUndefined || m_playState != kStopped) return;
  // A stopped pipeline already stands paused at its place (see Stop).
  SetPlayState(kPaused);
}

void COcx1_player::Impl::Stop() {
  if (TraceOn()) Trace("player: stop");
  if (!m_playbin || m_openState == kOpenUndefined) return;
  SetPlayState(kStopped);
  m_startWhenSettled = false;
  if (m_prerolled) {
    gst_element_set_state(m_playbin, GST_STATE_PAUSED);
    Seek(0.0);
  } else {
    m_seekTarget = 0.0;
    m_seekPending = false;
  }
}

double COcx1_player::Impl::Position() const {
  if (!m_playbin || m_openState == kOpenUndefined) return 0.0;
  if (!m_prerolled || m_seekPending || SeekOnItsWay()) return m_seekTarget;
  gint64 position = 0;
  if (!gst_element_query_position(m_playbin, GST_FORMAT_TIME, &position)) return m_seekTarget;
  return ToSeconds(position);
}

void COcx1_player::Impl::SetPosition(double seconds) {
  if (TraceOn())
    Trace("player: position " + std::to_string(seconds) + (m_prerolled ? "" : " (after the preroll)"));
  if (!m_playbin || m_openState == kOpenUndefined) return;
  // A position from a damaged file: no number is the start, and one past
  // any audio file's end is held where it still converts to nanoseconds.
  seconds = std::isfinite(seconds) ? std::clamp(seconds, 0.0, kLatestPosition) : 0.0;
  if (m_prerolled) {
    Seek(seconds);
  } else {
    m_seekTarget = seconds;
    m_seekPending = true;
  }
}

void COcx1_player::Impl::SetRate(double rate) {
  // Backwards, none or no number: refused. Beyond the tempo element's reach
  // (a huge rate makes it ask for a buffer of absurd size): held at its ends.
  if (!(rate > 0.0)) return;
  rate = std::clamp(rate, kSlowestRate, kFastestRate);
  if (rate == m_rate) return;
  m_rate = rate;
  // The rate of a GStreamer pipeline is a property of its segment: a seek to
  // where it stands sets it.
  if (m_playbin && m_prerolled) Seek(Position());
}

void COcx1_player::Impl::SetVolume(int volume) {
  m_volume = std::clamp(volume, 0, 100);
  if (m_playbin) g_object_set(m_playbin, "volume", m_volume / 100.0, nullptr);
}

void COcx1_player::Impl::SetMute(bool mute) {
  m_mute = mute;
  if (m_playbin) g_object_set(m_playbin, "mute", mute ? TRUE : FALSE, nullptr);
}

double COcx1_player::Impl::Duration() const {
  gint64 duration = 0;
  if (!m_playbin || m_openState != kMediaOpen) return 0.0;
  if (!gst_element_query_duration(m_playbin, GST_FORMAT_TIME, &duration) || duration <= 0) {
    // MP2 files and MP3s without a length header are timed by GStreamer only
    // after a second of playing; the reader may ask for the length before.
    // Walking the file's frames is reckoned only then, once per medium, never
    // at a change of file, where it would hold up the window.
    if (m_estimatedDuration < 0.0) m_estimatedDuration = gst_audio::EstimateMpegAudioSeconds(m_resolvedPath);
    return m_estimatedDuration;
  }
  return ToSeconds(duration);
}

void COcx1_player::Impl::Seek(double seconds) {
  m_seekTarget = seconds;
  m_seekPending = false;
  GstEvent* seek = gst_event_new_seek(
      m_rate, GST_FORMAT_TIME, static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
      GST_SEEK_TYPE_SET, ToNanoseconds(seconds), GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
  m_seekSeqnum = gst_event_get_seqnum(seek);
  m_seekSettled = false;
  m_probeArmed = true;
  const guint32 seqnum = m_seekSeqnum;
  if (!gst_element_send_event(m_playbin, seek)) {
    m_seekSeqnum = GST_SEQNUM_INVALID;
    m_seekSettled = true;
  }
  if (TraceOn())
    Trace("player: seek " + std::to_string(seqnum) + " to " + std::to_string(seconds) +
          (m_seekSeqnum == GST_SEQNUM_INVALID ? " refused" : " sent"));
}

void COcx1_player::Impl::SetPlayState(int state) {
  if (state == m_playState) return;
  m_playState = state;
  Queue({false, state});
}

void COcx1_player::Impl::Queue(Event event) {
  m_events.push_back(event);
  if (!m_deliverSource) m_deliverSource = g_idle_add(&Impl::OnDeliverEvents, this);
}

gboolean COcx1_player::Impl::OnDeliverEvents(gpointer data) {
  auto* self = static_cast<Impl*>(data);
  self->m_deliverSource = 0;
  // A handler may change the state again: its events join the queue and are
  // delivered in this same run, after the ones before them.
  while (!self->m_events.empty()) {
    const Event event = self->m_events.front();
    self->m_events.pop_front();
    GuardedCall("a command failed", [&] {
      if (event.error) {
        if (self->m_onError) self->m_onError();
      } else if (self->m_onPlayStateChange) {
        self->m_onPlayStateChange(event.state);
      }
    });
  }
  if (self->m_deliverSource) {
    g_source_remove(self->m_deliverSource);
    self->m_deliverSource = 0;
  }
  return G_SOURCE_REMOVE;
}

gboolean COcx1_player::Impl::OnBusMessage(GstBus*, GstMessage* message, gpointer data) {
  auto* self = static_cast<Impl*>(data);
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ASYNC_DONE:
      if (GST_MESSAGE_SRC(message) == GST_OBJECT(self->m_playbin)) self->HandleAsyncDone();
      break;
    case GST_MESSAGE_EOS:
      self->HandleEndOfStream();
      break;
    case GST_MESSAGE_ERROR:
      self->HandleError(message);
      break;
    case GST_MESSAGE_STATE_CHANGED:
      if (TraceOn() && GST_MESSAGE_SRC(message) == GST_OBJECT(self->m_playbin)) {
        GstState old_state, new_state, pending;
        gst_message_parse_state_changed(message, &old_state, &new_state, &pending);
        Trace(std::string("player: pipeline ") + gst_element_state_get_name(old_state) + " to " +
              gst_element_state_get_name(new_state) + ", pending " + gst_element_state_get_name(pending));
      }
      break;
    default:
      break;
  }
  return G_SOURCE_CONTINUE;
}

bool COcx1_player::Impl::SeekOnItsWay() const {
  return m_seekSeqnum != GST_SEQNUM_INVALID && m_landedSeqnum.load() != m_seekSeqnum;
}

void COcx1_player::Impl::HandleAsyncDone() {
  if (TraceOn() && m_prerolled) Trace("player: async done");
  if (m_prerolled) {
    if (m_sinkSegmentSeqnum.load() == m_seekSeqnum.load()) m_seekSettled = true;
    if (m_startWhenSettled && m_playState == kPlaying && !m_holding) StartSound();
    return;
  }
  // The medium is open: make the seek and rate asked for meanwhile, then
  // start when play was asked for.
  if (TraceOn())
    Trace("player: prerolled, " +
          (m_seekPending ? "seeks to " + std::to_string(m_seekTarget) : std::string("no seek")) +
          (m_playState == kPlaying ? ", plays" : "") + (m_holding ? ", held" : ""));
  m_prerolled = true;
  m_openState = kMediaOpen;
  if (m_seekPending || m_rate != 1.0) Seek(m_seekTarget);
  if (m_playState == kPlaying && !m_holding) StartSound();
}

void COcx1_player::Impl::HandleEndOfStream() {
  if (TraceOn()) Trace("player: end of stream");
  // An end that was already on the bus when the reader stopped or paused is old news.
  if (m_openState != kMediaOpen || m_playState != kPlaying) return;
  // Like a stop at the end: ended, then stopped at 0 with the medium open.
  SetPlayState(kMediaEnded);
  SetPlayState(kStopped);
  m_startWhenSettled = false;
  gst_element_set_state(m_playbin, GST_STATE_PAUSED);
  Seek(0.0);
}

void COcx1_player::Impl::HandleError(GstMessage* message) {
  GError* error = nullptr;
  gchar* debug = nullptr;
  gst_message_parse_error(message, &error, &debug);
  FailOpen(error ? error->message : "unknown error");
  g_clear_error(&error);
  g_free(debug);
}

gboolean COcx1_player::Impl::OnRefusal(gpointer data) {
  auto* self = static_cast<Impl*>(data);
  self->m_refusalSource = 0;
  self->FailOpen(self->m_refusal.c_str());
  return G_SOURCE_REMOVE;
}

void COcx1_player::Impl::FailOpen(const char* why) {
  fprintf(stderr, "Audio \"%s\": %s\n", m_url.c_str(), why);
  // The medium is closed; the file name stays, as the reader's position does.
  CloseMedium();
  m_openState = kOpenUndefined;
  SetPlayState(kStopped);
  ++m_errorCount;
  Queue({true, 0});
}

GstPadProbeReturn COcx1_player::Impl::OnSinkData(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
  auto* tap = static_cast<SinkTap*>(data);
  std::lock_guard<std::mutex> tapLock(tap->mutex);
  Impl* self = tap->player;
  // A playbin on its way out: its last sound is not heard.
  if (!self)
    return (info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) ? GST_PAD_PROBE_OK : GST_PAD_PROBE_DROP;
  if (info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
      self->m_sinkSegmentSeqnum = gst_event_get_seqnum(event);
      if (TraceOn()) {
        const GstSegment* segment = nullptr;
        gst_event_parse_segment(event, &segment);
        Trace("sink: segment " + std::to_string(gst_event_get_seqnum(event)) + " from " +
              std::to_string(ToSeconds(static_cast<gint64>(segment->start))));
      }
    }
    return GST_PAD_PROBE_OK;
  }
  const guint32 segment_seqnum = self->m_sinkSegmentSeqnum.load();
  if (TraceOn() && self->m_landedSeqnum.load() != segment_seqnum) {
    GstBuffer* first = (info->type & GST_PAD_PROBE_TYPE_BUFFER_LIST)
                           ? gst_buffer_list_get(GST_PAD_PROBE_INFO_BUFFER_LIST(info), 0)
                           : GST_PAD_PROBE_INFO_BUFFER(info);
    if (first)
      Trace("sink: first buffer of segment " + std::to_string(segment_seqnum) + " at " +
            std::to_string(ToSeconds(static_cast<gint64>(GST_BUFFER_PTS(first)))));
  }
  self->m_landedSeqnum = segment_seqnum;
  // The armed probe reports the first buffer of the last seek's own segment,
  // so a buffer of the old place that was already on its way is not taken
  // for the landing; after an open (no seek) any segment is the first.
  const guint32 awaited = self->m_seekSeqnum.load();
  if (awaited != GST_SEQNUM_INVALID && segment_seqnum != awaited) return GST_PAD_PROBE_OK;
  if (!self->m_probeArmed.exchange(false)) return GST_PAD_PROBE_OK;
  std::lock_guard<std::mutex> lock(self->m_probeMutex);
  if (!self->m_probe) return GST_PAD_PROBE_OK;
  GstBuffer* buffer = (info->type & GST_PAD_PROBE_TYPE_BUFFER_LIST)
                          ? gst_buffer_list_get(GST_PAD_PROBE_INFO_BUFFER_LIST(info), 0)
                          : GST_PAD_PROBE_INFO_BUFFER(info);
  if (!buffer) return GST_PAD_PROBE_OK;
  double position = -1.0;
  if (GstEvent* event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0)) {
    const GstSegment* segment = nullptr;
    gst_event_parse_segment(event, &segment);
    const guint64 stream_time = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
    if (stream_time != GST_CLOCK_TIME_NONE) position = ToSeconds(static_cast<gint64>(stream_time));
    gst_event_unref(event);
  }
  self->m_probe(position);
  return GST_PAD_PROBE_OK;
}

// --- the published operations ---

COcx1_player::COcx1_player()
    : m_impl(std::make_unique<Impl>()),
      m_controls(m_impl.get()),
      m_settings(m_impl.get()),
      m_media(m_impl.get()),
      m_error(m_impl.get()) {}

COcx1_player::~COcx1_player() = default;

void COcx1_player::put_URL(const std::string& path) { m_impl->Open(path); }
void COcx1_player::RefuseURL(const std::string& path) { m_impl->Open(path, true); }
void COcx1_player::Shutdown() { m_impl->Shutdown(); }
void COcx1_player::HoldSound(bool hold) { m_impl->HoldSound(hold); }
void COcx1_player::PauseStopped() { m_impl->PauseStopped(); }
void COcx1_player::CueOnly(bool on) { m_impl->m_cueOnly = on; }
std::string COcx1_player::get_URL() const { return m_impl->m_url; }
int COcx1_player::get_openState() const { return m_impl->m_openState; }
int COcx1_player::get_playState() const { return m_impl->m_playState; }

COcx1_player::IWMPMedia* COcx1_player::get_currentMedia() {
  return m_impl->m_url.empty() ? nullptr : &m_media;
}

void COcx1_player::SetPlayStateChangeHandler(std::function<void(int)> handler) {
  m_impl->m_onPlayStateChange = std::move(handler);
}
void COcx1_player::SetErrorHandler(std::function<void()> handler) { m_impl->m_onError = std::move(handler); }
void COcx1_player::SetAudioSink(const std::string& description) { m_impl->m_sinkDescription = description; }
void COcx1_player::SetFirstBufferProbe(std::function<void(double)> probe) {
  std::lock_guard<std::mutex> lock(m_impl->m_probeMutex);
  m_impl->m_probe = std::move(probe);
}

void COcx1_player::IWMPControls::play() { m_impl->Play(); }
void COcx1_player::IWMPControls::stop() { m_impl->Stop(); }
void COcx1_player::IWMPControls::pause() { m_impl->Pause(); }
double COcx1_player::IWMPControls::get_currentPosition() const { return m_impl->Position(); }
void COcx1_player::IWMPControls::put_currentPosition(double seconds) { m_impl->SetPosition(seconds); }

bool COcx1_player::IWMPSettings::get_mute() const { return m_impl->m_mute; }
void COcx1_player::IWMPSettings::put_mute(bool mute) { m_impl->SetMute(mute); }
double COcx1_player::IWMPSettings::get_rate() const { return m_impl->m_rate; }
void COcx1_player::IWMPSettings::put_rate(double rate) { m_impl->SetRate(rate); }
int COcx1_player::IWMPSettings::get_volume() const { return m_impl->m_volume; }
void COcx1_player::IWMPSettings::put_volume(int volume) { m_impl->SetVolume(volume); }

double COcx1_player::IWMPMedia::get_duration() const { return m_impl->Duration(); }

int COcx1_player::IWMPError::get_errorCount() const { return m_impl->m_errorCount; }
void COcx1_player::IWMPError::clearErrorQueue() { m_impl->m_errorCount = 0; }
