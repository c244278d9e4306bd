// Phrase starts in a VBR MP3: how long from selecting a clip to its first
// sample reaching the audio sink, and how exactly the sound starts at the
// clip's begin, over 200 random clip begins. Run by hand:
//
//   build/bench/media_seek [clips]
//
// It makes a two-minute spoken VBR MP3 (espeak-ng, sox, lame -V 4) in a
// temporary folder. Accuracy is measured on the sound: the first 50 ms heard
// after each seek are looked up in the whole file decoded from 0. Latency
// uses KEL_ORVANE_AUDIO_SINK when set, else "fakesink sync=true" (real-time
// pace without a sound card).
#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/media_player.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 44100;

bool PumpUntil(const std::function<bool()>& done, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) usleep(200);
  }
  return true;
}

void PumpFor(int ms) {
  PumpUntil([] { return false; }, ms);
}

std::vector<int16_t> ReadSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                      (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  }
  return samples;
}

double Rms(const std::vector<int16_t>& samples, size_t begin, size_t end) {
  end = std::min(end, samples.size());
  double sum = 0;
  for (size_t i = begin; i < end; ++i) sum += double(samples[i]) * samples[i];
  return begin < end ? std::sqrt(sum / (end - begin)) : 0.0;
}

size_t FileSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return in ? static_cast<size_t>(in.tellg()) / 2 : 0;
}

// Lag (samples) in [-max_lag, max_lag] at which heard[0, n) best matches reference[at + lag, ...).
long BestLag(const std::vector<int16_t>& heard, size_t n, const std::vector<int16_t>& reference, long at,
             long max_lag) {
  long best_lag = 0;
  double best = -2;
  for (long lag = -max_lag; lag <= max_lag; ++lag) {
    const long start = at + lag;
    if (start < 0 || static_cast<size_t>(start) + n > reference.size() || n > heard.size()) continue;
    double dot = 0, e1 = 0, e2 = 0;
    for (size_t i = 0; i < n; ++i) {
      dot += double(heard[i]) * reference[start + i];
      e1 += double(heard[i]) * heard[i];
      e2 += double(reference[start + i]) * reference[start + i];
    }
    const double score = (e1 > 0 && e2 > 0) ? dot / std::sqrt(e1 * e2) : 0;
    if (score > best) {
      best = score;
      best_lag = lag;
    }
  }
  return best_lag;
}

void PrintStats(const char* what, std::vector<double> values, const char* unit) {
  if (values.empty()) {
    printf("%-52s no samples\n", what);
    return;
  }
  std::sort(values.begin(), values.end());
  const double median = values[values.size() / 2];
  printf("%-52s median %8.3f %s   worst %8.3f %s   (n=%zu)\n", what, median, unit, values.back(), unit,
         values.size());
}

bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::string MakeSpokenMp3(const std::string& folder) {
  std::string text;
  for (int i = 0; i < 14; ++i) {
    text += "Chapter " + std::to_string(i + 1) +
            ". The reader moves by phrase, by heading and by page, and every phrase starts where its clip "
            "begins. "
            "Speed and volume change at once, and the place is never lost. ";
  }
  const std::string wav = folder + "speech.wav", wav44 = folder + "speech44.wav", mp3 = folder + "speech.mp3";
  std::ofstream(folder + "text.txt") << text;
  if (!Run("espeak-ng -f '" + folder + "text.txt' -w '" + wav + "'") ||
      !Run("sox '" + wav + "' -r 44100 -c 1 '" + wav44 + "'") ||
      !Run("lame --quiet -V 4 '" + wav44 + "' '" + mp3 + "'"))
    return "";
  return mp3;
}

}  // namespace

int main(int argc, char** argv) {
  const int clips = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
  char folder_template[] = "/tmp/kel-bench-XXXXXX";
  if (!mkdtemp(folder_template)) return 1;
  const std::string folder = std::string(folder_template) + "/";
  const std::string mp3 = MakeSpokenMp3(folder);
  if (mp3.empty()) {
    fprintf(stderr, "could not make the test audio (espeak-ng, sox, lame)\n");
    return 1;
  }

  // --- accuracy: the sound after each seek against the file decoded from 0 ---
  const std::string capture = folder + "capture.raw";
  const int fd = open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
  COcx1_player player;
  std::vector<int> states;
  player.SetPlayStateChangeHandler([&](int state) { states.push_back(state); });
  player.SetAudioSink(
      "audioconvert ! audioresample ! audio/x-raw,format=S16LE,channels=1,rate=44100 ! fdsink fd=" +
      std::to_string(fd) + " sync=false");
  auto& controls = *player.get_controls();
  player.put_URL(mp3);
  states.clear();
  controls.play();
  if (!PumpUntil([&] { return !states.empty() && states.back() == COcx1_player::kStopped; }, 60000)) {
    fprintf(stderr, "the reference decode did not end\n");
    return 1;
  }
  const std::vector<int16_t> reference = ReadSamples(capture);
  const double duration = reference.size() / double(kRate);
  printf("VBR MP3 (lame -V 4) of %.1f s, %d random clip begins\n", duration, clips);

  std::mt19937 random(20261215);
  std::uniform_real_distribution<double> begin_of(0.0, duration - 1.0);
  std::vector<double> targets;
  for (int i = 0; i < clips; ++i) targets.push_back(std::round(begin_of(random) * 1000.0) / 1000.0);

  constexpr size_t kWindow = kRate / 20;
  int silent = 0;
  std::vector<double> content_error_ms, timestamp_error_ms;
  // The last position reported: the open's preroll comes first, the seek's
  // first buffer after it, and both before any sound is written.
  std::atomic<double> first_position{-1.0};
  player.SetFirstBufferProbe([&](double position) { first_position = position; });
  for (const double target : targets) {
    player.put_URL(mp3);  // the file played before stops writing here
    if (ftruncate(fd, 0) != 0) return 1;
    controls.put_currentPosition(target);
    first_position = -1.0;
    controls.play();
    if (!PumpUntil([&] { return FileSamples(capture) >= 4096; }, 10000)) continue;
    if (first_position.load() >= 0)
      timestamp_error_ms.push_back(std::abs(first_position.load() - target) * 1000.0);
    // A pause between words matches anything: only clip begins with sound count.
    const long at = std::lround(target * kRate);
    if (Rms(reference, at, at + kWindow) < 300.0) {
      ++silent;
      continue;
    }
    const std::vector<int16_t> heard = ReadSamples(capture);
    const long lag = BestLag(heard, kWindow, reference, at, kRate / 10);
    content_error_ms.push_back(std::abs(lag) * 1000.0 / kRate);
  }
  player.put_URL("");
  close(fd);

  // --- latency: a phrase selected while the book plays, and in a newly opened file ---
  const char* env_sink = getenv("KEL_ORVANE_AUDIO_SINK");
  const std::string sink = env_sink && *env_sink ? env_sink : "fakesink sync=true";
  player.SetAudioSink(sink);
  std::atomic<bool> arrived{false};
  std::atomic<int64_t> arrived_at{0};
  player.SetFirstBufferProbe([&](double) {
    arrived_at = Clock::now().time_since_epoch().count();
    arrived = true;
  });
  std::vector<double> seek_latency_ms, open_latency_ms;
  player.put_URL(mp3);
  controls.play();
  PumpFor(300);
  for (const double target : targets) {
    arrived = false;
    const auto selected = Clock::now();
    controls.put_currentPosition(target);
    controls.play();
    if (!PumpUntil([&] { return arrived.load(); }, 5000)) continue;
    seek_latency_ms.push_back((arrived_at.load() - selected.time_since_epoch().count()) / 1e6);
    PumpFor(40);
  }
  for (const double target : targets) {
    arrived = false;
    const auto selected = Clock::now();
    player.put_URL(mp3);
    controls.put_currentPosition(target);
    controls.play();
    // The open's preroll reaches the sink first; the seek's buffer is the one heard.
    if (!PumpUntil([&] { return arrived.load() && controls.get_currentPosition() > target; }, 5000)) continue;
    open_latency_ms.push_back((arrived_at.load() - selected.time_since_epoch().count()) / 1e6);
  }
  player.put_URL("");

  printf("\nSeek accuracy (sound heard vs. clip begin)\n");
  PrintStats("  sound offset, |lag| of the first 50 ms heard", content_error_ms, "ms");
  printf("  (%d clip begins in a pause between words not measured by sound)\n", silent);
  PrintStats("  first buffer's timestamp vs. clip begin", timestamp_error_ms, "ms");
  printf("\nPhrase-start latency, select to first buffer at the sink (%s)\n", sink.c_str());
  PrintStats("  seek within the playing file", seek_latency_ms, "ms");
  PrintStats("  new file: put_URL + seek + play", open_latency_ms, "ms");
  Run("rm -rf '" + folder + "'");
  return 0;
}
