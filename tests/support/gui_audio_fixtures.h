#pragma once
// Audio for the tests of the sound layers: files made with sox, lame and
// twolame in a test's folder, a sink description that captures what was
// played as raw samples, and the few measures the tests take of them.
#include <cstdint>
#include <string>
#include <vector>

class TempFolder;

namespace audio_fixtures {

constexpr int kCaptureRate = 44100;

// Makes folder/name from a sox synth effect chain (e.g. "3 sine 440", "3 whitenoise"),
// mono at 44.1 kHz, then encodes it by the name's extension: ".wav" as it is,
// ".mp3" with lame (lame_options, e.g. "-V 4" or "-b 128"), ".mp2" with twolame.
// Returns the path; fails the calling test (and returns "") when a tool fails.
std::string MakeAudio(const TempFolder& folder, const std::string& name, const std::string& synth,
                      const std::string& lame_options = "-b 128");

// A file that collects what a sink plays, as mono 16-bit samples at
// kCaptureRate. It is written through a descriptor (fdsink), because a
// filesink empties its file at every flushing seek.
class Capture {
 public:
  explicit Capture(const std::string& path);
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  // The sink description; sync paces the sink in real time.
  std::string Sink(bool sync) const;
  // Everything captured so far.
  std::vector<int16_t> Samples() const;
  // Starts the capture over.
  void Clear();

 private:
  std::string m_path;
  int m_fd;
};

// Frequency in Hz by counting upward zero crossings (for a clean tone).
double ZeroCrossingFrequency(const std::vector<int16_t>& samples, size_t begin, size_t end);

// Root mean square of samples[begin, end).
double Rms(const std::vector<int16_t>& samples, size_t begin, size_t end);

// The lag in samples, within [-max_lag, max_lag], at which signal[0, length) best
// matches reference[expected + lag, ...) by normalised cross-correlation;
// correlation receives the best score (1 is a perfect match).
long BestLag(const std::vector<int16_t>& signal, size_t signal_begin, size_t length,
             const std::vector<int16_t>& reference, long expected, long max_lag, double* correlation);

// Every fourth sample of samples[begin, end), each the mean of four: sound at
// a quarter of its rate, enough to tell speech apart, and quick to compare.
std::vector<int16_t> Quartered(const std::vector<int16_t>& samples, size_t begin = 0,
                               size_t end = static_cast<size_t>(-1));

// Where in heard (seconds from its start) the first 0.15 s of the clip at
// clipBegin of source is heard, searched within the first withinSeconds; -1
// when it is not heard there. Both at rate samples a second.
double ClipHeardAt(const std::vector<int16_t>& heard, const std::vector<int16_t>& source, double clipBegin,
                   double withinSeconds, int rate);

// Where in heard (seconds from its start) the `seconds` of source from
// `from` seconds on are heard, searched within the first withinSeconds; -1
// when they are not. A match of the same recording scores far above 0.85;
// speech of the same voice elsewhere, in pitch with it by chance, stays
// below (the longer the snippet and the shorter the search, the surer).
// Both at rate samples a second (a quartered rate is quick and enough).
double SnippetHeardAt(const std::vector<int16_t>& heard, const std::vector<int16_t>& source, double from,
                      double withinSeconds, int rate, double seconds = 0.4);

}  // namespace audio_fixtures
