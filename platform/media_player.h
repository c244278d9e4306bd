#pragma once
// COcx1_player: the hidden media player of the main window. It plays one audio
// file (MP3, MP2, WAV) at a time on GStreamer (playbin, pitch kept at any rate
// by scaletempo, accurate seeks), with the operations and the state values the
// rest of the player relies on:
//
//   MediaPlayer.put_URL(BookFolder + audio);       // "" stops and closes
//   if (auto* c = MediaPlayer.get_controls()) { c->put_currentPosition(12.5); c->play(); }
//   if (auto* s = MediaPlayer.get_settings()) s->put_rate(PlaybackRate);
//   if (MediaPlayer.get_playState() == COcx1_player::kPlaying) ...
//
// The accessors hand out views that live as long as the player (never null,
// except get_currentMedia() while no medium is set); callers may still test
// them, as they test any object they ask for.
//
// States: put_URL(file) opens the file (open state kMediaOpening, then
// kMediaOpen once it is ready) and leaves it stopped at 0 until play().
// play/pause/stop show in get_playState() at once (the audio follows a moment
// later); the end of the file gives kMediaEnded and then kStopped (position 0,
// the medium stays open). An error (missing, unreadable or undecodable file)
// closes the medium (kOpenUndefined, kStopped), adds one entry to the error
// queue and raises the Error event.
//
// Rate, volume and mute belong to the player, not to the medium: they keep
// their values across put_URL. Volume is 0 to 100 (clamped), rate 1.0 is
// normal speed.
//
// The audio goes to the system's default sink, or to the GStreamer sink
// description in the environment variable KEL_ORVANE_AUDIO_SINK when that is
// set (for example "fakesink sync=true"), or to the one given by SetAudioSink.
//
// Threads: every operation is called on the GUI thread, and both events are
// delivered there, from the GLib default main context (which wxGTK's event
// loop runs), never from inside an operation.
#include <functional>
#include <memory>
#include <string>

class COcx1_player {
 public:
  // Play states.
  static constexpr int kUndefined = 0;
  static constexpr int kStopped = 1;
  static constexpr int kPaused = 2;
  static constexpr int kPlaying = 3;
  static constexpr int kScanForward = 4;  // never entered by this player
  static constexpr int kScanReverse = 5;  // never entered by this player
  static constexpr int kMediaEnded = 8;
  // Open states.
  static constexpr int kOpenUndefined = 0;  // no medium (closed, or failed to open)
  static constexpr int kMediaOpening = 12;
  static constexpr int kMediaOpen = 13;

  class Impl;

  // Transport of the open medium.
  class IWMPControls {
   public:
    void play();
    void stop();
    void pause();
    // Seconds within the open medium; a put takes effect at once (a seek
    // still on its way already reads back as its target).
    double get_currentPosition() const;
    void put_currentPosition(double seconds);

   private:
    friend class COcx1_player;
    explicit IWMPControls(Impl* impl) : m_impl(impl) {}
    Impl* m_impl;
  };

  class IWMPSettings {
   public:
    bool get_mute() const;
    void put_mute(bool mute);
    double get_rate() const;
    void put_rate(double rate);  // 0 or less is ignored; held within 1/16 to 16
    int get_volume() const;
    void put_volume(int volume);  // clamped to 0..100

   private:
    friend class COcx1_player;
    explicit IWMPSettings(Impl* impl) : m_impl(impl) {}
    Impl* m_impl;
  };

  class IWMPMedia {
   public:
    // Length of the open medium in seconds, from the moment it is open; 0
    // before. Of MP2 files and MP3s without a length header it is reckoned
    // from size and bit rate until playing has timed them.
    double get_duration() const;

   private:
    friend class COcx1_player;
    explicit IWMPMedia(Impl* impl) : m_impl(impl) {}
    Impl* m_impl;
  };

  class IWMPError {
   public:
    int get_errorCount() const;
    void clearErrorQueue();

   private:
    friend class COcx1_player;
    explicit IWMPError(Impl* impl) : m_impl(impl) {}
    Impl* m_impl;
  };

  COcx1_player();
  ~COcx1_player();
  COcx1_player(const COcx1_player&) = delete;
  COcx1_player& operator=(const COcx1_player&) = delete;

  // Loads the file at path for playback (stopped at 0); "" stops and closes.
  // A file whose name differs from the path only in letter case is found.
  // What is not a regular file (a folder, a pipe, a device) fails to open as
  // a missing file does.
  void put_URL(const std::string& path);
  // Takes path as put_URL does, but fails it as a missing file at once: a
  // file the caller will not have played.
  void RefuseURL(const std::string& path);
  std::string get_URL() const;
  int get_openState() const;
  int get_playState() const;

  IWMPControls* get_controls() { return &m_controls; }
  IWMPSettings* get_settings() { return &m_settings; }
  IWMPMedia* get_currentMedia();  // nullptr while no medium is set
  IWMPError* get_error() { return &m_error; }

  // --- events, run on the GUI thread ---
  // The new play state, once for every change, in the order of the changes.
  void SetPlayStateChangeHandler(std::function<void(int new_state)> handler);
  // An error was added to the error queue.
  void SetErrorHandler(std::function<void()> handler);

  // While held, the sound belongs to something else (the sound prompts of a
  // heading): play() shows as playing at once and the position stays where
  // it is until the hold ends and the sound begins. Holding pauses a sound
  // that plays. The hold outlives put_URL.
  void HoldSound(bool hold);

  // A stopped medium becomes paused where it stands (a seek made while it
  // stood stopped included), so that play goes on from there; the controls'
  // pause leaves a stopped medium stopped. Nothing without a medium or in
  // any other play state.
  void PauseStopped();

  // While on, play() only finds the place: a stopped medium becomes paused
  // where it stands (a seek asked for included), a paused one stays paused,
  // and the sound never starts. For a selection that must wait at its
  // phrase: a pause right after a play cannot be relied on to catch the
  // sound, which a seek still on its way may let through in full.
  void CueOnly(bool on);

  // The first step of closing the window that owns the player: playback
  // stops, the medium closes, no event is delivered any more (the handlers
  // are dropped, the bus watch and the queued events go) and the probe is
  // removed. Later operations do nothing. Runs once; GUI thread.
  void Shutdown();

  // --- the test and benchmark seam ---
  // The GStreamer sink description used from the next put_URL on; "" goes
  // back to KEL_ORVANE_AUDIO_SINK, else the system's default sink.
  void SetAudioSink(const std::string& description);
  // Called on a GStreamer streaming thread (not the GUI thread) with the
  // position in seconds of the first buffer that reaches the audio sink after
  // each put_URL, seek or rate change; nullptr removes it.
  void SetFirstBufferProbe(std::function<void(double position)> probe);

 private:
  std::unique_ptr<Impl> m_impl;
  IWMPControls m_controls;
  IWMPSettings m_settings;
  IWMPMedia m_media;
  IWMPError m_error;
};
