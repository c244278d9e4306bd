// open_to_sound: what a reader waits for on the real main window, with the
// large book of the book-engine benchmark (100,000 phrases):
//   - from the open command to the first sound of the book's first phrase
//     (the progress dialog's reading, the spoken title heard in full, then
//     the phrase started by the player), and
//   - from the next-phrase command to the next phrase's first sound.
// Run by hand, on a display (Xvfb will do):
//   build/bench/open_to_sound [FOLDER]
// The book goes into FOLDER (a fresh temporary folder by default, removed
// afterwards), with its text documents and one spoken-length tone file that
// every heading's audio name points to. The audio goes to
// KEL_ORVANE_AUDIO_SINK when set, else to "fakesink sync=true" (real-time
// pace without a sound card). The first sound is the first buffer that
// reaches the sink.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/big_book.h"
#include "bench/main_window_bench.h"
#include "platform/prompts.h"
#include "player/app/control_ids.h"
#include "player/app/main_window.h"
#include "player/book/scrambled_file.h"

namespace {

using main_window_bench::Clock;
using main_window_bench::Ms;
using main_window_bench::Percentile;
constexpr int kOpenRuns = 3;
constexpr int kPhraseSteps = 60;

// What the big book names but does not hold: its text documents, one span
// per phrase, and its audio, one 102-second file behind every heading's name.
bool CompleteBook(const std::string& folder) {
  using big_book::kHeadings;
  using big_book::kParsPerSmil;
  for (int file = 0; file * 100 < kHeadings; ++file) {
    std::string html =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
        "<head><title>Benchmark</title></head>\n<body>\n";
    for (int h = file * 100; h < std::min(kHeadings, (file + 1) * 100); ++h)
      for (int p = 0; p < kParsPerSmil; ++p) {
        const std::string id = "t" + std::to_string(h) + "_" + std::to_string(p);
        html += "<p><span id=\"" + id + "\">Phrase " + std::to_string(p) + " of chapter " +
                std::to_string(h) + ".</span></p>\n";
      }
    std::ofstream(folder + "content" + std::to_string(file) + ".html") << html << "</body>\n</html>\n";
  }
  const std::string command = "sox -n -r 22050 -c 1 '" + folder + "tone.wav' synth 102 sine 300 vol 0.3 && " +
                              "lame --quiet -b 64 '" + folder + "tone.wav' '" + folder + "bk0.mp3'";
  if (std::system(command.c_str()) != 0) return false;
  std::filesystem::remove(folder + "tone.wav");
  for (int h = 1; h < kHeadings; ++h)
    std::filesystem::create_symlink("bk0.mp3", folder + "bk" + std::to_string(h) + ".mp3");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("KEL_ORVANE_AUDIO_SINK")) setenv("KEL_ORVANE_AUDIO_SINK", "fakesink sync=true", 1);
  bool temporary = false;
  const std::string folder = big_book::WorkFolder(argc, argv, "kel-open-to-sound", temporary);
  if (folder.empty()) return 1;
  const std::string book = folder + "book/";
  std::filesystem::create_directories(book);
  big_book::Generate(book);
  if (!CompleteBook(book)) {
    std::fprintf(stderr, "sox or lame failed\n");
    return 1;
  }

  main_window_bench::Session session("open_to_sound", folder + "data/");
  CFennick2Dlg* window = session.window();
  if (!window) return 1;
  window->PlaybackVolume = 50;
  session.PumpFor(500);

  std::atomic<int> starts{0};
  std::atomic<int64_t> startedAt{0};
  window->MediaPlayer.SetFirstBufferProbe([&](double) {
    startedAt = Clock::now().time_since_epoch().count();
    ++starts;
  });
  auto send = [&](int id) { session.Command(id); };
  auto firstSoundSince = [&](Clock::time_point from, int startsBefore) {
    if (!session.PumpUntil([&] { return starts > startsBefore; }, 20000)) return -1.0;
    return Ms(from, Clock::time_point(Clock::duration(startedAt.load())));
  };

  // From the open command to the first phrase's first sound, with no stored place.
  std::vector<double> toSound, toResume;
  for (int run = 0; run < kOpenRuns; ++run) {
    prompts::QueueAnswer("");  // closes the book of the run before, opens none
    send(kCmdOpenBook);
    WriteScrambledLines(DataFolder + "AResume.rv", {});
    prompts::QueueAnswer(book + "ncc.html");
    const int before = starts;
    const Clock::time_point command = Clock::now();
    send(kCmdOpenBook);
    const Clock::time_point returned = Clock::now();
    const double sound = firstSoundSince(command, before);
    if (sound < 0 || window->ParList.GetItemCount() != big_book::kHeadings * big_book::kParsPerSmil) {
      std::fprintf(stderr, "the book did not open and play\n");
      return 1;
    }
    toSound.push_back(sound);
    toResume.push_back(Ms(command, returned));
  }
  const double title = std::atof(window->ParList.GetItemText(0, par_col::kEnd).c_str());
  std::printf(
      "open command to first sound of the first phrase: median %.0f ms (%d runs; of it the title clip "
      "%.0f ms, the progress dialog's 1000 ms wait before it reads, and the first heading's sound "
      "prompts, each heard in full)\n",
      Percentile(toSound, 0.5), kOpenRuns, title * 1000);
  std::printf("  the command itself returned after %.0f ms (median)\n", Percentile(toResume, 0.5));

  // From the next-phrase command to the next phrase's first sound.
  std::vector<double> toNext;
  int heading = 0;
  for (int step = 0; step < kPhraseSteps; ++step) {
    session.PumpFor(150);  // a moment of listening
    const int mark = window->ParList.GetSelectionMark();
    if (window->ParList.GetItemText(mark, par_col::kTreeId) !=
        window->ParList.GetItemText(mark + 1, par_col::kTreeId)) {
      window->SelectHeadingById(++heading);
      session.PumpFor(300);
      continue;
    }
    const int before = starts;
    const Clock::time_point command = Clock::now();
    send(kCmdNextPhrase);
    const double sound = firstSoundSince(command, before);
    if (sound < 0 || window->ParList.GetSelectionMark() != mark + 1) {
      std::fprintf(stderr, "the next phrase did not start\n");
      return 1;
    }
    toNext.push_back(sound);
  }
  std::printf(
      "next-phrase command to the next phrase's first sound: median %.1f ms, 90th percentile %.1f ms, "
      "worst %.1f ms (%zu steps)\n",
      Percentile(toNext, 0.5), Percentile(toNext, 0.9), Percentile(toNext, 1.0), toNext.size());

  session.End();
  if (temporary) std::filesystem::remove_all(folder);
  return 0;
}
