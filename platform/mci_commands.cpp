/*
 * Carries out multimedia command strings on GStreamer. SendCommandString splits a command into
 * words. It passes open to Open, and play, stop and close to the device named by the second word,
 * found by lower-case name in the map from Devices. Each Device drives its own playbin by popping
 * its bus on the calling thread: Open prerolls it to PAUSED; Play seeks, sets it PLAYING and, with
 * wait, blocks in WaitForEnd until end of stream, an error or a stall. Close destroys the device.
 */
#include "platform/mci_commands.h"

#include <gst/gst.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "platform/gst_audio.h"
#include "player/book/book_file_lookup.h"

namespace mci {

namespace {

// Bounds every preroll wait, after Open and after each seek in Play; no ASYNC_DONE within this
// time counts as failure.
constexpr GstClockTime kOpenTimeout = 10 * GST_SECOND;
// A playing device whose position stands still this long has failed.
constexpr auto kStallLimit = std::chrono::seconds(3);

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Words separated by blanks; a double-quoted part is one word without its quotes.
std::vector<std::string> Words(const std::string& command) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < command.size()) {
    if (std::isspace(static_cast<unsigned char>(command[i]))) {
      ++i;
      continue;
    }
    std::string word;
    // An unclosed quote makes the rest of the command one word; a quoted empty pair gives an empty
    // word.
    if (command[i] == '"') {
      const size_t end = command.find('"', i + 1);
      word = command.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
      i = end == std::string::npos ? command.size() : end + 1;
    } else {
      while (i < command.size() && !std::isspace(static_cast<unsigned char>(command[i])))
        word += command[i++];
    }
    words.push_back(word);
  }
  return words;
}

bool ParseMilliseconds(const std::string& text, gint64* ms) {
  // Digits only, at most twelve: 999999999999 ms times GST_MSECOND (10^6) is about 10^18, still
  // below the gint64 limit of about 9.2 * 10^18.
  if (text.empty() || text.size() > 12) return false;
  gint64 value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + (c - '0');
  }
  *ms = value;
  return true;
}

// One open file: a playbin of its own, driven by popping its bus directly
// (the caller's thread waits; no main loop runs meanwhile).
class Device {
 public:
  // Going to NULL before the unref stops the pipeline's streaming; a Device whose Open failed
  // after the playbin was made is torn down here too.
  ~Device() {
    if (m_playbin) {
      gst_element_set_state(m_playbin, GST_STATE_NULL);
      gst_object_unref(m_playbin);
    }
  }

  bool Open(const std::string& path) {
    if (!gst_audio::EnsureGstreamer()) return false;
    m_playbin = gst_element_factory_make("playbin", nullptr);
    if (!m_playbin) return false;
    gst_object_ref_sink(m_playbin);
    g_object_set(m_playbin, "flags", 1u << 1 /* audio only */, nullptr);
    if (GstElement* sink = gst_audio::MakeAudioSink("")) g_object_set(m_playbin, "audio-sink", sink, nullptr);
    // GStreamer's file source would wait in open() for a pipe's writer.
    const std::string file = PathAsOnDisk(path);
    if (!IsRegularFile(file)) return false;
    const std::string uri = gst_audio::FileUri(file);
    if (uri.empty()) return false;
    g_object_set(m_playbin, "uri", uri.c_str(), nullptr);
    // PAUSED completes asynchronously; WaitForPreroll makes Open return only after ASYNC_DONE, an
    // error or the timeout.
    if (gst_element_set_state(m_playbin, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) return false;
    return WaitForPreroll();
  }

  // Plays [from, to) in milliseconds (-1: from where it stands, to the end).
  int Play(gint64 from, gint64 to, bool wait) {
    // Drop what an earlier play without wait left on the bus.
    GstBus* bus = gst_element_get_bus(m_playbin);
    gst_bus_set_flushing(bus, TRUE);
    gst_bus_set_flushing(bus, FALSE);
    gst_object_unref(bus);
    // Paused first, so the flushing seek makes the pipeline preroll again and WaitForPreroll below
    // has an ASYNC_DONE to find.
    gst_element_set_state(m_playbin, GST_STATE_PAUSED);
    // Always a seek: it also clears the end of an earlier range.
    gint64 start = from >= 0 ? from * GST_MSECOND : 0;
    // Without from, the start is the current position: after a waited play to 2500, play to 4000
    // goes on from about 2500. A failed query leaves 0.
    if (from < 0) gst_element_query_position(m_playbin, GST_FORMAT_TIME, &start);
    const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    const gint64 stop = to >= 0 ? to * GST_MSECOND : -1;
    if (!gst_element_seek(m_playbin, 1.0, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, start, GST_SEEK_TYPE_SET,
                          stop)) {
      return kPlaybackFailed;
    }
    if (!WaitForPreroll()) return kPlaybackFailed;
    if (gst_element_set_state(m_playbin, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
      return kPlaybackFailed;
    // Without wait the device plays on; a later play or stop takes it from wherever it is.
    if (!wait) return kOk;
    const int result = WaitForEnd();
    gst_element_set_state(m_playbin, GST_STATE_PAUSED);
    return result;
  }

  void Stop() { gst_element_set_state(m_playbin, GST_STATE_PAUSED); }

 private:
  bool WaitForPreroll() {
    GstBus* bus = gst_element_get_bus(m_playbin);
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, kOpenTimeout, static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR));
    gst_object_unref(bus);
    // A timeout gives no message and fails just like an error; only an error is reported.
    const bool ok = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_ASYNC_DONE;
    if (message && !ok) Report(message);
    if (message) gst_message_unref(message);
    return ok;
  }

  int WaitForEnd() {
    GstBus* bus = gst_element_get_bus(m_playbin);
    gint64 last_position = -1;
    auto last_move = std::chrono::steady_clock::now();
    int result = kOk;
    for (;;) {
      // Polls every 100 ms so a stall can be seen between messages; EOS and ERROR both end the
      // wait.
      GstMessage* message = gst_bus_timed_pop_filtered(
          bus, 100 * GST_MSECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
      if (message) {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
          Report(message);
          result = kPlaybackFailed;
        }
        gst_message_unref(message);
        break;
      }
      gint64 position = -1;
      gst_element_query_position(m_playbin, GST_FORMAT_TIME, &position);
      const auto now = std::chrono::steady_clock::now();
      if (position != last_position) {
        last_position = position;
        last_move = now;
      } else if (now - last_move > kStallLimit) {
        fprintf(stderr, "Title clip: the audio stopped moving; given up\n");
        result = kPlaybackFailed;
        break;
      }
    }
    gst_object_unref(bus);
    return result;
  }

  static void Report(GstMessage* message) {
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR) return;
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    fprintf(stderr, "Title clip: %s\n", error ? error->message : "unknown error");
    g_clear_error(&error);
  }

  GstElement* m_playbin = nullptr;
};

// Open devices by their lower-case name. Never destroyed: a device still
// open at exit goes with the process.
std::map<std::string, std::unique_ptr<Device>>& Devices() {
  static auto* devices = new std::map<std::string, std::unique_ptr<Device>>;
  return *devices;
}

int Open(const std::vector<std::string>& words) {
  if (words.size() < 2) return kBadArgument;
  std::string alias = words[1];
  for (size_t i = 2; i < words.size(); ++i) {
    const std::string key = Lower(words[i]);
    // The value after type is skipped unread; wait and shareable are accepted and change nothing,
    // and any other word is refused.
    if ((key == "type" || key == "alias") && i + 1 < words.size()) {
      if (key == "alias") alias = words[i + 1];
      ++i;
    } else if (key != "wait" && key != "shareable") {
      return kBadArgument;
    }
  }
  auto& devices = Devices();
  // Aliases compare without case; a name in use is refused before any file is touched.
  if (devices.count(Lower(alias))) return kAliasInUse;
  auto device = std::make_unique<Device>();
  // A device that failed to open is destroyed here and never enters the map.
  if (!device->Open(words[1])) return kCannotOpen;
  devices[Lower(alias)] = std::move(device);
  return kOk;
}

int Play(Device& device, const std::vector<std::string>& words) {
  gint64 from = -1, to = -1;
  bool wait = false;
  // Options begin after the device name; a from or to with nothing after it falls to the last
  // branch and is refused.
  for (size_t i = 2; i < words.size(); ++i) {
    const std::string key = Lower(words[i]);
    if (key == "wait") {
      wait = true;
    } else if (key == "from" && i + 1 < words.size()) {
      if (!ParseMilliseconds(words[++i], &from)) return kBadArgument;
    } else if (key == "to" && i + 1 < words.size()) {
      if (!ParseMilliseconds(words[++i], &to)) return kBadArgument;
    } else {
      return kBadArgument;
    }
  }
  // from 2500 to 1000 is refused; equal ends pass on.
  if (from >= 0 && to >= 0 && to < from) return kBadArgument;
  return device.Play(from, to, wait);
}

}  // namespace

int SendCommandString(const std::string& command) {
  const std::vector<std::string> words = Words(command);
  if (words.empty()) return kUnknownCommand;
  const std::string verb = Lower(words[0]);
  if (verb == "open") return Open(words);
  if (verb != "play" && verb != "stop" && verb != "close") return kUnknownCommand;
  if (words.size() < 2) return kBadArgument;
  auto& devices = Devices();
  const auto found = devices.find(Lower(words[1]));
  if (found == devices.end()) return kUnknownDevice;
  // Erasing destroys the Device, whose destructor takes its playbin to NULL.
  if (verb == "close") {
    devices.erase(found);
    return kOk;
  }
  if (verb == "stop") {
    found->second->Stop();
    return kOk;
  }
  return Play(*found->second, words);
}

}  // namespace mci
