/*
 * Builds DAISY 2.02 test books with real speech. Write speaks each phrase with espeak-ng, trims
 * the silence around it and appends it to the samples of its heading's audio file, recording the
 * phrase's clip as begin and end seconds. It then encodes each audio file with lame, keeping the
 * WAV beside it, and writes one SMIL per heading, ncc.html and text.html from those clips.
 * StandardBook, MixedHeadingsBook and PagedBook describe books; SharedStandardBook and
 * SharedPagedBook write two of them once per run into SharedBooks, and SourceSamples reads a kept
 * WAV back at another rate.
 */
#include "support/book_spoken_book.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "support/temp_folder.h"

namespace spoken_book {
namespace {

// Used as the rate of every WAV written, for clip seconds, the clock and the trim margin, so the
// speech samples are taken to be at this rate.
constexpr int kRate = 22050;  // espeak-ng's own rate

// Single-quotes text for the shell; a quote inside becomes '\'' (close, escaped quote, reopen), so
// it's turns into 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The samples of a mono 16-bit WAV file as espeak-ng writes it.
std::string PcmOf(const std::string& wav) {
  // The first "data" found is taken as the data chunk; the 8 bytes skipped are its tag and 4-byte
  // length, and the rest of the file is returned. Text without "data" gives no samples.
  const size_t data = wav.find("data");
  return data == std::string::npos ? std::string() : wav.substr(data + 8);
}

// The samples without the silence espeak-ng puts before and after the words
// (a few milliseconds of it kept), so that at a clip boundary one phrase's
// voice runs straight into the next one's: a gap there would be heard.
std::string Trimmed(const std::string& pcm) {
  const size_t count = pcm.size() / 2;
  auto loud = [&](size_t i) {
    const int16_t v =
        static_cast<int16_t>(static_cast<uint8_t>(pcm[2 * i]) | (static_cast<uint8_t>(pcm[2 * i + 1]) << 8));
    return v > 600 || v < -600;
  };
  // first stops at the first sample above 600 in magnitude and last just past the final one; when
  // none is loud both end at count, leaving only the margin before the end.
  size_t first = 0, last = count;
  while (first < count && !loud(first)) ++first;
  while (last > first && !loud(last - 1)) --last;
  // 110 samples, 5 ms at 22050 Hz: with voice from sample 1000 up to 5000, samples 890 to 5110 are
  // kept.
  const size_t margin = kRate / 200;
  first = first > margin ? first - margin : 0;
  last = std::min(count, last + margin);
  return pcm.substr(2 * first, 2 * (last - first));
}

std::string WavOf(const std::string& pcm) {
  auto le = [](uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
    return s;
  };
  const uint32_t size = static_cast<uint32_t>(pcm.size());
  // A 44-byte header: the RIFF size is the file length less 8 (1000 sample bytes give 1036), then
  // a 16-byte fmt chunk for PCM, one channel, kRate, two bytes per sample frame and 16 bits.
  return "RIFF" + le(36 + size, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(kRate, 4) +
         le(kRate * 2, 4) + le(2, 2) + le(16, 2) + "data" + le(size, 4) + pcm;
}

std::string Seconds(size_t samples) {
  char text[32];
  // Three decimals, as the SMIL clip times take them: 33075 samples give "1.500".
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(samples) / kRate);
  return text;
}

std::string Clock(size_t samples) {
  // Whole seconds, cut down: 3000000 samples are 136 s, "00:02:16".
  const int total = static_cast<int>(samples / kRate);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", total / 3600, total / 60 % 60, total % 60);
  return text;
}

std::string Escape(const std::string& text) {
  std::string out;
  // Only <, > and & are replaced; quotes stay, so the result fits element text.
  for (char c : text) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else
      out += c;
  }
  return out;
}

}  // namespace

double Clip::Begin() const { return std::atof(begin.c_str()); }
double Clip::End() const { return std::atof(end.c_str()); }

int Written::ParRow(int heading, int phrase) const {
  // Counts the phrases of every earlier heading, then adds phrase: with the standard book's 3, 2,
  // 3 and 2 phrases, ParRow(2, 1) is 3 + 2 + 1 = 6.
  int row = 0;
  for (int h = 0; h < heading; ++h) row += static_cast<int>(clips[h].size());
  return row + phrase;
}

std::vector<int16_t> SourceSamples(const Written& book, const std::string& audio, int rate) {
  const std::string pcm = PcmOf(ReadFile(book.folder + audio + ".wav"));
  std::vector<int16_t> source(pcm.size() / 2);
  for (size_t i = 0; i < source.size(); ++i)
    source[i] =
        static_cast<int16_t>(static_cast<uint8_t>(pcm[2 * i]) | (static_cast<uint8_t>(pcm[2 * i + 1]) << 8));
  std::vector<int16_t> samples;
  if (source.empty()) return samples;
  // Linear interpolation: step is source samples per output sample, so at rate 44100 step is 0.5
  // and every second output is the mean of two neighbours.
  const double step = static_cast<double>(kRate) / rate;
  // Stopping while at + 1 is inside the source keeps source[i + 1] valid; the last source sample
  // is never a starting point.
  for (double at = 0; at + 1 < source.size(); at += step) {
    const size_t i = static_cast<size_t>(at);
    const double f = at - i;
    samples.push_back(static_cast<int16_t>(source[i] * (1 - f) + source[i + 1] * f));
  }
  return samples;
}

Book StandardBook() {
  Book book;
  // Headings 1 and 2 continue a1.mp3 and no heading names a2.mp3; title, identifier, date and
  // setInfo keep Book's defaults.
  book.headings = {
      {1, {"Spoken test book.", "The first chapter begins here.", "It has a second sentence."}, "a0.mp3"},
      {2, {"Part two.", "Two speaks on in the same file."}, "a1.mp3"},
      {1, {"Chapter three.", "Three continues that file.", "And ends it."}, "a1.mp3"},
      {1, {"The last chapter.", "Goodbye from the last chapter."}, "a3.mp3"},
  };
  return book;
}

Book MixedHeadingsBook() {
  Book book;
  book.title = "Mixed headings";
  book.identifier = "kel-mixed-0001";
  auto heading = [](int level, const std::string& text) {
    Heading h;
    h.level = level;
    h.phrases = {text, text + " goes on."};
    return h;
  };
  book.headings = {heading(1, "Plain one"),      heading(1, "Parent two"),  heading(2, "Plain two one"),
                   heading(2, "Parent two two"), heading(3, "Deep one"),    heading(2, "Plain two three"),
                   heading(1, "Plain three"),    heading(1, "Parent four"), heading(2, "Plain four one")};
  for (size_t i = 0; i < book.headings.size(); ++i) book.headings[i].audio = "a" + std::to_string(i) + ".mp3";
  return book;
}

Book PagedBook() {
  Book book;
  book.title = "Paged test book";
  book.identifier = "kel-paged-0001";
  book.headings = {
      {1, {"Paged book.", "Page one starts here.", "Page two starts here.", "More of page two."}, "a0.mp3"},
      {1, {"Chapter two.", "Page three is in chapter two.", "Its last words."}, "a0.mp3"},
      {1, {"Chapter three.", "Page four in small roman letters."}, "a2.mp3"},
      {1, {"Chapter four.", "Page twelve is the last page."}, "a2.mp3"},
  };
  // Each entry is {heading, phrase, text}: page "3" is heading 1's phrase 1, "iv" heading 2's
  // phrase 1.
  book.pages = {{0, 1, "1"}, {0, 2, "2"}, {1, 1, "3"}, {2, 1, "iv"}, {3, 1, "12"}};
  book.groups = {{0, 2, "Gruppe A"}, {1, 1, "Gruppe B"}, {3, 1, "Gruppe C"}};
  return book;
}

Written Write(const std::string& folder_in, const Book& book) {
  Written written;
  // A missing trailing slash is added, so every name below is folder plus file.
  written.folder = folder_in.back() == '/' ? folder_in : folder_in + "/";
  const std::string& folder = written.folder;
  std::filesystem::create_directories(folder);

  // Speak every phrase; the phrases of one audio file follow each other.
  std::map<std::string, std::string> pcm_of_audio;
  std::vector<std::string> audio_order;
  size_t total_samples = 0;
  for (size_t h = 0; h < book.headings.size(); ++h) {
    const Heading& heading = book.headings[h];
    if (!pcm_of_audio.count(heading.audio)) audio_order.push_back(heading.audio);
    // operator[] starts an empty string on first use; a later heading naming the same file appends
    // to it, so its clips continue that file's time.
    std::string& pcm = pcm_of_audio[heading.audio];
    written.clips.emplace_back();
    for (size_t p = 0; p < heading.phrases.size(); ++p) {
      const std::string wav = folder + "phrase.wav";
      const std::string command = "espeak-ng -s 190 -w " + Quote(wav) + " " + Quote(heading.phrases[p]);
      // ADD_FAILURE fails the test without stopping it; the return leaves the clips made so far,
      // with no audio, SMIL or NCC written.
      if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "espeak-ng failed: " << command;
        return written;
      }
      const std::string spoken = Trimmed(PcmOf(ReadFile(wav)));
      std::filesystem::remove(wav);
      Clip clip;
      clip.audio = heading.audio;
      // begin counts the samples already in the file and end those after this phrase: a file
      // holding 33075 samples gives begin "1.500", and 22050 more give end "2.500", which is also
      // the next clip's begin, text for text.
      clip.begin = Seconds(pcm.size() / 2);
      pcm += spoken;
      clip.end = Seconds(pcm.size() / 2);
      // Summed over all files, so totalTime is all the speech of the book.
      total_samples += spoken.size() / 2;
      written.clips.back().push_back(clip);
    }
  }
  for (const std::string& audio : audio_order) {
    // The WAV stays as "<audio>.wav" (e.g. "a0.mp3.wav") for SourceSamples; lame writes the named
    // file at 64 kbit/s, and a failure there is recorded while the other files go on.
    const std::string wav = folder + audio + ".wav";
    WriteFile(wav, WavOf(pcm_of_audio[audio]));
    const std::string command = "lame --quiet -b 64 " + Quote(wav) + " " + Quote(folder + audio);
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "lame failed: " << command;
  }
  written.totalTime = Clock(total_samples);

  // Counts every NCC entry (headings, pages and groups) for ncc:tocItems.
  int toc_items = 0;
  std::string ncc_body, text_body;
  for (size_t h = 0; h < book.headings.size(); ++h) {
    const Heading& heading = book.headings[h];
    const std::string hs = std::to_string(h);
    const std::string smil = "h" + hs + ".smil";
    const std::string level = std::to_string(heading.level);
    ++toc_items;
    // The heading links to its first par, p<h>_0, and shows its first phrase, so a heading needs
    // at least one phrase; change adds rel="next".
    ncc_body += "<h" + level + " id=\"n" + hs + "\"><a href=\"" + smil + "#p" + hs + "_0\"" +
                (heading.change ? " rel=\"next\"" : "") + ">" + Escape(heading.phrases[0]) + "</a></h" +
                level + ">\n";
    for (const PhraseEntry& page : book.pages) {
      if (page.heading != static_cast<int>(h)) continue;
      ++toc_items;
      ncc_body += "<span class=\"page-normal\" id=\"pg" + hs + "_" + std::to_string(page.phrase) +
                  "\"><a href=\"" + smil + "#p" + hs + "_" + std::to_string(page.phrase) + "\">" +
                  Escape(page.text) + "</a></span>\n";
    }
    for (const PhraseEntry& group : book.groups) {
      if (group.heading != static_cast<int>(h)) continue;
      ++toc_items;
      ncc_body += "<div class=\"group\" id=\"g" + hs + "_" + std::to_string(group.phrase) + "\"><a href=\"" +
                  smil + "#x" + hs + "_" + std::to_string(group.phrase) + "\">" + Escape(group.text) +
                  "</a></div>\n";
    }

    std::string pars;
    const std::vector<Clip>& clips = written.clips[h];
    for (size_t p = 0; p < heading.phrases.size(); ++p) {
      const std::string id = hs + "_" + std::to_string(p);
      std::string kind;
      for (const PhraseEntry& k : book.kinds)
        if (k.heading == static_cast<int>(h) && k.phrase == static_cast<int>(p))
          kind = " system-required=\"" + k.text + "-on\"";
      pars += "<par endsync=\"last\" id=\"p" + id + "\"" + kind + ">\n";
      pars += "<text src=\"text.html#t" + id + "\" id=\"x" + id + "\" />\n";
      pars += "<audio src=\"" + clips[p].audio + "\" clip-begin=\"npt=" + clips[p].begin +
              "s\" clip-end=\"npt=" + clips[p].end + "s\" id=\"a" + id + "\" />\n";
      pars += "</par>\n";
      const std::string link = "<a href=\"" + smil + "#p" + id + "\">" + Escape(heading.phrases[p]) + "</a>";
      // The first phrase becomes the heading element at its level and the others paragraphs, each
      // linking back to its par.
      if (p == 0)
        text_body += "<h" + level + " id=\"t" + id + "\">" + link + "</h" + level + ">\n";
      else
        text_body += "<p><span id=\"t" + id + "\">" + link + "</span></p>\n";
    }
    // Runs from the first clip's begin to the last clip's end, so a heading continuing a shared
    // file is timed from where it starts in it: 1.500 to 4.200 gives dur "2.700s" and "00:00:02".
    const double length = clips.back().End() - clips.front().Begin();
    char dur[32];
    std::snprintf(dur, sizeof dur, "%.3f", length);
    WriteFile(folder + smil,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<smil>\n<head>\n"
              "<meta name=\"dc:format\" content=\"Daisy 2.02\" />\n"
              "<meta name=\"ncc:timeInThisSmil\" content=\"" +
                  Clock(static_cast<size_t>(length * kRate)) + "\" />\n</head>\n<body>\n<seq dur=\"" + dur +
                  "s\">\n" + pars + "</seq>\n</body>\n</smil>\n");
  }

  WriteFile(
      folder + "ncc.html",
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
      "<meta http-equiv=\"Content-type\" content=\"text/html; charset=utf-8\" />\n"
      "<title>" +
          Escape(book.title) +
          "</title>\n"
          "<meta name=\"dc:title\" content=\"" +
          book.title +
          "\" />\n"
          "<meta name=\"dc:date\" content=\"" +
          book.date +
          "\" />\n"
          "<meta name=\"dc:identifier\" content=\"" +
          book.identifier +
          "\" />\n"
          "<meta name=\"dc:format\" content=\"Daisy 2.02\" />\n"
          "<meta name=\"ncc:charset\" content=\"utf-8\" />\n"
          "<meta name=\"ncc:setInfo\" content=\"" +
          book.setInfo +
          "\" />\n"
          "<meta name=\"ncc:tocItems\" content=\"" +
          std::to_string(toc_items) +
          "\" />\n"
          "<meta name=\"ncc:totalTime\" content=\"" +
          written.totalTime +
          "\" />\n"
          "</head>\n<body>\n" +
          ncc_body + "</body>\n</html>\n");
  WriteFile(
      folder + "text.html",
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\n"
      "<title>" +
          Escape(book.title) + "</title>\n</head>\n<body>\n" + text_body + "</body>\n</html>\n");
  return written;
}

const TempFolder& SharedBooks() {
  // Made on the first call and never deleted, so its destructor does not run at exit.
  static TempFolder* folder = new TempFolder;
  return *folder;
}

const Written& SharedStandardBook() {
  // A function-local static: the book is spoken on the first call only, and later calls return the
  // same one.
  static const Written book = Write(SharedBooks().Path() + "standard/", StandardBook());
  return book;
}

const Written& SharedPagedBook() {
  static const Written book = Write(SharedBooks().Path() + "paged/", PagedBook());
  return book;
}

}  // namespace spoken_book
