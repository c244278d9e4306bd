/*
 * Estimates the playing length of MPEG audio files by walking their frame headers, and wraps three
 * GStreamer helpers: one-time startup, building an audio sink from a pipeline description, and
 * turning a path into a file URI. EstimateMpegAudioSeconds skips ID3v2 and ID3v1 tags and reads at
 * most the first megabyte. It then finds the first two adjacent frames with ParseFrameHeader and
 * sums frame durations. When only part of the file was read, it scales that sum to the whole file.
 * MakeAudioSink and FileUri call into GStreamer, so EnsureGstreamer must have succeeded first.
 */
#include "platform/gst_audio.h"

#include <gst/gst.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace gst_audio {

namespace {

// One parsed frame: length counts the 4-byte header and any padding byte, and is the step to the
// next frame.
struct FrameHeader {
  int sample_rate;  // Hz
  int samples;      // per frame
  int length;       // bytes of the whole frame
};

// The MPEG audio frame header at p (4 bytes), when it is one.
bool ParseFrameHeader(const unsigned char* p, FrameHeader* header) {
  static const int kBitrates[5][16] = {
      {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},  // MPEG-1 layer I
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},     // MPEG-1 layer II
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},      // MPEG-1 layer III
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},     // MPEG-2/2.5 layer I
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},          // MPEG-2/2.5 layer II, III
  };
  static const int kSampleRates[3] = {44100, 48000, 32000};
  // Needs eleven set sync bits. Version 1, layer code 0 (which gives 4) and rate index 3 are
  // reserved.
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  const int version = (p[1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
  const int layer = 4 - ((p[1] >> 1) & 3);
  const int bitrate_index = p[2] >> 4;
  const int rate_index = (p[2] >> 2) & 3;
  if (version == 1 || layer == 4 || rate_index == 3) return false;
  const bool mpeg1 = version == 3;
  const int table = mpeg1 ? layer - 1 : (layer == 1 ? 3 : 4);
  const int bitrate = kBitrates[table][bitrate_index] * 1000;
  if (bitrate == 0) return false;  // free format or invalid: no length to go by
  // MPEG-2 halves and MPEG-2.5 quarters the MPEG-1 rate: index 0 gives 22050 or 11025 Hz.
  const int sample_rate = kSampleRates[rate_index] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
  const int padding = (p[2] >> 1) & 1;
  header->sample_rate = sample_rate;
  if (layer == 1) {
    header->samples = 384;
    header->length = (12 * bitrate / sample_rate + padding) * 4;
  } else {
    header->samples = (layer == 3 && !mpeg1) ? 576 : 1152;
    // MPEG-1 layer III at 128 kbps and 44100 Hz: 144 * 128000 / 44100 = 417 bytes, or 418 with
    // padding.
    header->length = header->samples / 8 * bitrate / sample_rate + padding;
  }
  return header->length > 4;
}

}  // namespace

double EstimateMpegAudioSeconds(const std::string& path) {
  // Phrase files are small: the frames of the first megabyte are walked, and
  // a longer file is reckoned at their average size.
  constexpr size_t kScanBytes = 1 << 20;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return 0.0;
  fseeko(file, 0, SEEK_END);
  const off_t size = ftello(file);
  off_t start = 0;
  unsigned char head[10];
  fseeko(file, 0, SEEK_SET);
  if (fread(head, 1, sizeof head, file) == sizeof head && memcmp(head, "ID3", 3) == 0) {
    // The ID3v2 size is synchsafe, seven bits per byte, and excludes the 10-byte header added
    // here.
    start = 10 + ((head[6] & 0x7F) << 21 | (head[7] & 0x7F) << 14 | (head[8] & 0x7F) << 7 | (head[9] & 0x7F));
    if (head[5] & 0x10) start += 10;  // footer
  }
  off_t end = size;
  unsigned char tail[3];
  if (size >= 128 && fseeko(file, size - 128, SEEK_SET) == 0 && fread(tail, 1, 3, file) == 3 &&
      memcmp(tail, "TAG", 3) == 0) {
    end -= 128;  // ID3v1
  }
  // Empty when the tags cover the whole file, so no frame is found and 0 is returned.
  std::vector<unsigned char> bytes(end > start ? std::min<size_t>(kScanBytes, end - start) : 0);
  fseeko(file, start, SEEK_SET);
  bytes.resize(fread(bytes.data(), 1, bytes.size(), file));
  fclose(file);
  // Only then is the walked sum exact; otherwise it is scaled by size below.
  const bool whole_file = static_cast<off_t>(bytes.size()) == end - start;
  // The first frame may follow some junk: it is where two frames follow each other.
  for (size_t first = 0; first + 4 <= bytes.size(); ++first) {
    FrameHeader header, next;
    if (!ParseFrameHeader(&bytes[first], &header)) continue;
    const size_t second = first + header.length;
    if (second + 4 > bytes.size() || !ParseFrameHeader(&bytes[second], &next) ||
        next.sample_rate != header.sample_rate) {
      continue;
    }
    double seconds = 0.0;
    size_t at = first;
    // The walk stops at the first bytes that are not a header, or at a frame cut off by the
    // buffer's end.
    while (at + 4 <= bytes.size() && ParseFrameHeader(&bytes[at], &next) &&
           at + next.length <= bytes.size()) {
      seconds += static_cast<double>(next.samples) / next.sample_rate;
      at += next.length;
    }
    if (whole_file || at <= first) return seconds;
    // 60 s walked over 1,000,000 bytes, with 3,000,000 audio bytes from first onward, gives 180 s.
    return seconds * static_cast<double>(end - start - first) / static_cast<double>(at - first);
  }
  return 0.0;
}

bool EnsureGstreamer() {
  // The function-local static runs gst_init_check on the first call only; a failure is kept and
  // not retried.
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
  // Empty means no sink of our own, and the caller falls back to the default.
  if (chosen.empty()) return nullptr;
  GError* error = nullptr;
  // TRUE ghosts the unlinked pads so the bin acts as one sink; a bin returned together with an
  // error is still dropped.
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

std::string FileUri(const std::string& path) {
  GError* error = nullptr;
  gchar* uri = gst_filename_to_uri(path.c_str(), &error);
  // The error text is discarded, so a failure shows only as an empty result.
  g_clear_error(&error);
  std::string result = uri ? uri : "";
  g_free(uri);
  return result;
}

}  // namespace gst_audio
