/*
 * Makes test audio with sox and an encoder, captures what a GStreamer pipeline plays into a file
 * of raw samples, and measures the capture: frequency by zero crossings, loudness, and where a
 * stretch of source audio is heard, found by normalized cross-correlation. Capture opens its file
 * once. Sink names that open descriptor in a pipeline fragment, Samples reads the file back, and
 * Clear empties it between takes. ClipHeardAt and SnippetHeardAt wrap BestLag with fixed window
 * lengths and match thresholds.
 */
#include "support/gui_audio_fixtures.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "support/temp_folder.h"

namespace audio_fixtures {

namespace {

bool Run(const std::string& command) {
  // Output is discarded; a non-zero status fails the test without stopping it and returns false.
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  EXPECT_EQ(status, 0) << command;
  return status == 0;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::string MakeAudio(const TempFolder& folder, const std::string& name, const std::string& synth,
                      const std::string& lame_options) {
  const std::string path = folder.Path() + name;
  folder.Write(name, "");  // makes the parent folders
  // A .wav name is synthesized in place; other names get a "<name>.source.wav" beside them, which
  // is kept.
  const std::string wav = EndsWith(name, ".wav") ? path : path + ".source.wav";
  // sox with no input file (-n) makes mono 16-bit 44100 Hz audio from the caller's synth
  // arguments.
  if (!Run("sox -n -r 44100 -c 1 -b 16 " + Quoted(wav) + " synth " + synth)) return "";
  if (EndsWith(name, ".mp3")) {
    if (!Run("lame --quiet " + lame_options + " " + Quoted(wav) + " " + Quoted(path))) return "";
  } else if (EndsWith(name, ".mp2")) {
    if (!Run("twolame --quiet -b 192 " + Quoted(wav) + " " + Quoted(path))) return "";
  }
  return path;
}

Capture::Capture(const std::string& path)
    : m_path(path), m_fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600)) {
  EXPECT_GE(m_fd, 0) << path;
}

Capture::~Capture() {
  if (m_fd >= 0) close(m_fd);
}

std::string Capture::Sink(bool sync) const {
  // The pipeline writes raw mono S16LE at kCaptureRate straight to this process's descriptor, the
  // layout Samples decodes; sync=true paces it to the clock.
  return "audioconvert ! audioresample ! audio/x-raw,format=S16LE,channels=1,rate=" +
         std::to_string(kCaptureRate) + " ! fdsink fd=" + std::to_string(m_fd) +
         (sync ? " sync=true" : " sync=false");
}

std::vector<int16_t> Capture::Samples() const {
  std::ifstream in(m_path, std::ios::binary);
  // Reads the file as it is now, which a playing pipeline may still extend; an odd last byte is
  // dropped.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                      (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  }
  return samples;
}

void Capture::Clear() {
  if (m_fd >= 0) {
    EXPECT_EQ(ftruncate(m_fd, 0), 0);
  }
}

double ZeroCrossingFrequency(const std::vector<int16_t>& samples, size_t begin, size_t end) {
  end = std::min(end, samples.size());
  long first = -1, last = -1, crossings = 0;
  for (size_t i = begin + 1; i < end; ++i) {
    // Only upward crossings count, one per period: 11 crossings from sample 100 to 1100 are 10
    // periods in 1000 samples, 10 * kCaptureRate / 1000 Hz; fewer than two give 0.
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      if (first < 0) first = static_cast<long>(i);
      last = static_cast<long>(i);
      ++crossings;
    }
  }
  if (crossings < 2) return 0.0;
  return (crossings - 1) * static_cast<double>(kCaptureRate) / (last - first);
}

double Rms(const std::vector<int16_t>& samples, size_t begin, size_t end) {
  end = std::min(end, samples.size());
  if (begin >= end) return 0.0;
  double sum = 0;
  for (size_t i = begin; i < end; ++i) sum += static_cast<double>(samples[i]) * samples[i];
  return std::sqrt(sum / (end - begin));
}

long BestLag(const std::vector<int16_t>& signal, size_t signal_begin, size_t length,
             const std::vector<int16_t>& reference, long expected, long max_lag, double* correlation) {
  long best_lag = 0;
  double best = -2.0;
  double signal_energy = 0;
  for (size_t i = 0; i < length && signal_begin + i < signal.size(); ++i) {
    signal_energy += static_cast<double>(signal[signal_begin + i]) * signal[signal_begin + i];
  }
  for (long lag = -max_lag; lag <= max_lag; ++lag) {
    // The reference window starts at expected + lag, and starts outside reference are skipped; a
    // signal window past the end of signal ends the search, since it does not change with lag.
    const long start = expected + lag;
    if (start < 0 || static_cast<size_t>(start) + length > reference.size()) continue;
    if (signal_begin + length > signal.size()) break;
    double dot = 0, energy = 0;
    for (size_t i = 0; i < length; ++i) {
      const double r = reference[start + i];
      dot += r * signal[signal_begin + i];
      energy += r * r;
    }
    // Normalized correlation lies from -1 to 1, and best starts at -2 so the first scored lag is
    // taken; on a tie the earlier, more negative lag stays. With no lag scored the result is 0 and
    // correlation -2.
    const double score = (energy > 0 && signal_energy > 0) ? dot / std::sqrt(energy * signal_energy) : 0.0;
    if (score > best) {
      best = score;
      best_lag = lag;
    }
  }
  if (correlation) *correlation = best;
  return best_lag;
}

std::vector<int16_t> Quartered(const std::vector<int16_t>& samples, size_t begin, size_t end) {
  std::vector<int16_t> out;
  // Averages each four samples, quartering the rate; a tail shorter than four is dropped.
  for (size_t i = begin; i + 4 <= end && i + 4 <= samples.size(); i += 4)
    out.push_back(static_cast<int16_t>((samples[i] + samples[i + 1] + samples[i + 2] + samples[i + 3]) / 4));
  return out;
}

double ClipHeardAt(const std::vector<int16_t>& heard, const std::vector<int16_t>& source, double clipBegin,
                   double withinSeconds, int rate) {
  // With expected and max_lag both half, heard is searched from 0 to twice half, and the return is
  // the start found, in seconds: withinSeconds 2 at rate 22050 gives half 22050, and lag -11025
  // gives 0.5.
  const long half = static_cast<long>(withinSeconds / 2 * rate);
  double correlation = 0;
  // The source window starts 30 ms after the clip begin and lasts 150 ms, 3307 samples at 22050
  // Hz; matches under 0.6 give -1.
  const long lag = BestLag(source, static_cast<size_t>((clipBegin + 0.03) * rate), rate * 15 / 100, heard,
                           half, half, &correlation);
  if (correlation < 0.6) return -1;
  return static_cast<double>(half + lag) / rate;
}

double SnippetHeardAt(const std::vector<int16_t>& heard, const std::vector<int16_t>& source, double from,
                      double withinSeconds, int rate, double seconds) {
  const long half = static_cast<long>(withinSeconds / 2 * rate);
  double correlation = 0;
  const long lag = BestLag(source, static_cast<size_t>(from * rate), static_cast<size_t>(seconds * rate),
                           heard, half, half, &correlation);
  // A snippet must match more closely (0.85), over a length given in seconds.
  if (correlation < 0.85) return -1;
  return static_cast<double>(half + lag) / rate;
}

}  // namespace audio_fixtures
