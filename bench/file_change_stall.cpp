// file_change_stall: how the real main window keeps answering while a book
// of many short audio files plays through, from heading to heading (each
// heading with its own text document and its sound prompt) and from file to
// file within a heading:
//   - the longest stall of the GUI thread: the longest time its main loop
//     (GLib's default context, which also runs inside nested loops such as
//     the wait for a script of the page) did not come round, as a heartbeat
//     source every millisecond sees it; once as the clock shows it, and once
//     without the time the thread stood ready but waited for a processor
//     (the kernel's run-queue wait, /proc/thread-self/schedstat), which on a
//     machine busy with other work is not the program's own; apart for the
//     start of playback (the book's first file, with the window's first
//     drawing of the opened book) and for the changes of file after it, and
//     the longest stalls of these with where they were, and
//   - the time from a change of file (the phrase of the next file started)
//     to that file's first sound, apart for changes within a heading and for
//     changes of heading, whose sound follows the heading's sound prompt.
// Run by hand, on a display (Xvfb will do):
//   build/bench/file_change_stall [FOLDER]
// The book goes into FOLDER (a fresh temporary folder by default, removed
// afterwards). The audio goes to KEL_ORVANE_AUDIO_SINK when set, else to
// "fakesink sync=true" (real-time pace without a sound card). The target:
// no stall of 50 ms or more.
#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <algorithm>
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
#include "player/book/folders.h"
#include "player/book/scrambled_file.h"

namespace {

using main_window_bench::Clock;
using main_window_bench::Ms;
using main_window_bench::Percentile;
constexpr int kHeadings = 12;
constexpr int kFilesPerHeading = 2;
constexpr int kPhrasesPerFile = 2;  // of a second each
constexpr double kFileSeconds = 2.0;

std::string Xhtml(const std::string& title, const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
         "<head><title>" +
         title + "</title></head>\n<body>\n" + body + "</body>\n</html>\n";
}

// The book: kHeadings headings, each with its own SMIL file and text
// document and kFilesPerHeading MP3 files (without a length header, as many
// productions have them) of kPhrasesPerFile phrases.
bool WriteBook(const std::string& folder) {
  std::string ncc =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
      "<title>Stall</title>\n<meta name=\"dc:title\" content=\"Stall Book\"/>\n"
      "<meta name=\"dc:identifier\" content=\"bench-stall\"/>\n<meta name=\"dc:date\" "
      "content=\"2024-01-01\"/>\n"
      "<meta name=\"ncc:charset\" content=\"utf-8\"/>\n<meta name=\"ncc:tocItems\" content=\"" +
      std::to_string(kHeadings) +
      "\"/>\n<meta name=\"ncc:totalTime\" content=\"0:00:48\"/>\n"
      "<meta name=\"ncc:setInfo\" content=\"1 of 1\"/>\n</head>\n<body>\n";
  for (int h = 0; h < kHeadings; ++h) {
    const std::string id = std::to_string(h);
    const std::string text = "text" + id + ".html";
    ncc += "<h1 id=\"h" + id + "\"><a href=\"s" + id + ".smil#t" + id + "_0\">Chapter " + id + "</a></h1>\n";
    std::string smil =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<smil>\n<head>\n"
        "<meta name=\"ncc:timeInThisSmil\" content=\"0:00:04\"/>\n</head>\n<body>\n<seq dur=\"4.0s\">\n";
    std::string html;
    for (int f = 0; f < kFilesPerHeading; ++f) {
      const std::string audio = "a" + id + "_" + std::to_string(f);
      for (int p = 0; p < kPhrasesPerFile; ++p) {
        const std::string pid = "t" + id + "_" + std::to_string(f * kPhrasesPerFile + p);
        html += "<p><span id=\"" + pid + "\">Phrase " + std::to_string(p) + " of file " + std::to_string(f) +
                " of chapter " + id + ".</span></p>\n";
        smil += "<par endsync=\"last\" id=\"" + pid + "\">\n<text src=\"" + text + "#" + pid + "\" id=\"x" +
                pid + "\"/>\n<audio src=\"" + audio + ".mp3\" clip-begin=\"npt=" + std::to_string(p) +
                ".000s\" clip-end=\"npt=" + std::to_string(p + 1) + ".000s\" id=\"a" + pid + "\"/>\n</par>\n";
      }
      const std::string tone = folder + audio + ".wav";
      const std::string command =
          "sox -n -r 22050 -c 1 '" + tone + "' synth " + std::to_string(kFileSeconds) + " sine " +
          std::to_string(300 + 10 * h + 5 * f) + " vol 0.3 && lame --quiet -t -b 64 '" + tone + "' '" +
          folder + audio + ".mp3' && rm '" + tone + "'";
      if (std::system(command.c_str()) != 0) return false;
    }
    smil += "</seq>\n</body>\n</smil>\n";
    std::ofstream(folder + "s" + id + ".smil") << smil;
    std::ofstream(folder + text) << Xhtml("Chapter " + id, html);
  }
  std::ofstream(folder + "ncc.html") << ncc << "</body>\n</html>\n";
  return true;
}

// The time the calling thread has stood ready to run but waited for a
// processor, in milliseconds; -1 when the kernel does not tell.
class RunQueueWait {
 public:
  RunQueueWait() : m_fd(open("/proc/thread-self/schedstat", O_RDONLY)) {}
  ~RunQueueWait() {
    if (m_fd >= 0) close(m_fd);
  }
  double Ms() const {
    char text[128];
    const ssize_t n = m_fd >= 0 ? pread(m_fd, text, sizeof text - 1, 0) : -1;
    if (n <= 0) return -1;
    text[n] = 0;
    unsigned long long running = 0, waiting = 0;
    if (std::sscanf(text, "%llu %llu", &running, &waiting) != 2) return -1;
    return waiting / 1e6;
  }

 private:
  int m_fd;
};

// A stall of the GUI thread: by the clock, without the waits for a
// processor, and the phrase row where it ended.
struct Stall {
  double clock = 0, own = 0;
  std::string where;
};

// The longest stalls of a stretch of playback.
struct Stalls {
  static constexpr size_t kKept = 5;
  Stall longest, longestOwn;
  std::vector<Stall> worst;  // the kKept longest by the clock, longest first

  void Add(const Stall& stall) {
    if (stall.clock > longest.clock) longest = stall;
    if (stall.own > longestOwn.own) longestOwn = stall;
    if (worst.size() == kKept && stall.clock <= worst.back().clock) return;
    worst.insert(std::upper_bound(worst.begin(), worst.end(), stall,
                                  [](const Stall& a, const Stall& b) { return a.clock > b.clock; }),
                 stall);
    if (worst.size() > kKept) worst.pop_back();
  }
};

// What the heartbeat sees of the window, at every turn of the main loop.
struct Watch {
  CFennick2Dlg* window = nullptr;
  bool measuring = false;
  Clock::time_point last{};
  RunQueueWait runQueue;
  double lastWait = 0;
  Stalls atStart, atChanges;  // before the first change of file, and from it on
  std::vector<double> gaps;
  // The file whose first sound is awaited.
  std::string audio;
  std::string heading;
  Clock::time_point changedAt{};
  double startPosition = 0;
  bool awaiting = false;
  bool atHeading = false;
  int changes = 0;
  std::vector<double> withinHeading, atHeadingChange;

  void Start() {
    last = Clock::now();
    lastWait = runQueue.Ms();
    measuring = true;
  }

  void Beat() {
    if (!measuring) return;
    const Clock::time_point now = Clock::now();
    const double wait = runQueue.Ms();
    const double gap = Ms(last, now);
    const double own = wait >= 0 ? gap - (wait - lastWait) : gap;
    last = now;
    lastWait = wait;
    gaps.push_back(gap);
    const int mark = window->ParList.GetSelectionMark();
    const std::string rowAudio = window->ParList.GetItemText(mark, par_col::kAudio);
    const std::string rowHeading = window->ParList.GetItemText(mark, par_col::kTreeId);
    if (gap >= 1.5) {
      const Stall stall{gap, own, "at phrase row " + std::to_string(mark) + " (" + rowAudio + ")"};
      (changes == 0 ? atStart : atChanges).Add(stall);
    }
    COcx1_player::IWMPControls* controls = window->MediaPlayer.get_controls();
    const double position = controls->get_currentPosition();
    if (rowAudio != audio) {
      atHeading = !heading.empty() && rowHeading != heading;
      const bool first = audio.empty();
      audio = rowAudio;
      heading = rowHeading;
      changedAt = now;
      startPosition = std::atof(window->ParList.GetItemText(mark, par_col::kBegin).c_str());
      awaiting = !first;  // the first file is the start of playback, not a change
      if (!first) ++changes;
      return;
    }
    if (awaiting && window->MediaPlayer.get_playState() == COcx1_player::kPlaying &&
        position > startPosition + 0.005) {
      // The sound began as long before now as it has played.
      const double ms = Ms(changedAt, now) - (position - startPosition) * 1000.0;
      (atHeading ? atHeadingChange : withinHeading).push_back(ms);
      awaiting = false;
    }
  }
};

gboolean OnHeartbeat(gpointer data) {
  static_cast<Watch*>(data)->Beat();
  return G_SOURCE_CONTINUE;
}

void Report(const char* what, const Stalls& stalls) {
  std::printf("  %s: by the clock %.1f ms %s; without the waits for a processor %.1f ms %s\n", what,
              stalls.longest.clock, stalls.longest.where.c_str(), stalls.longestOwn.own,
              stalls.longestOwn.where.c_str());
  for (const Stall& stall : stalls.worst)
    std::printf("    %.1f ms (%.1f ms without the waits) %s\n", stall.clock, stall.own, stall.where.c_str());
}

void Report(const char* what, const std::vector<double>& ms) {
  std::printf("  %s: median %.1f ms, 90th percentile %.1f ms, worst %.1f ms (%zu changes)\n", what,
              Percentile(ms, 0.5), Percentile(ms, 0.9), Percentile(ms, 1.0), ms.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("KEL_ORVANE_AUDIO_SINK")) setenv("KEL_ORVANE_AUDIO_SINK", "fakesink sync=true", 1);
  bool temporary = false;
  const std::string folder = big_book::WorkFolder(argc, argv, "kel-file-change-stall", temporary);
  if (folder.empty()) return 1;
  const std::string book = folder + "book/";
  std::filesystem::create_directories(book);
  if (!WriteBook(book)) {
    std::fprintf(stderr, "sox or lame failed\n");
    return 1;
  }

  main_window_bench::Session session("file_change_stall", folder + "data/");
  CFennick2Dlg* window = session.window();
  if (!window) return 1;
  window->Show();
  window->PlaybackVolume = 50;
  window->AutoPlay = true;

  Watch watch;
  watch.window = window;
  const guint heartbeat = g_timeout_add(1, &OnHeartbeat, &watch);
  session.PumpFor(1000);

  // No stored place and no title clip: the book starts at its first phrase.
  WriteScrambledLines(DataFolder + "AResume.rv", {});
  prompts::QueueAnswer(book + "ncc.html");
  session.Command(kCmdOpenBook);
  if (!window->BookOpen) {
    std::fprintf(stderr, "the book did not open\n");
    return 1;
  }
  window->SelectHeadingById(0);
  // From here on: the opening itself (reading the book) is not playback.
  watch.Start();
  const int lastRow = window->ParList.GetItemCount() - 1;
  const double seconds = kHeadings * kFilesPerHeading * kFileSeconds;
  const bool through = session.PumpUntil([&] { return window->ParList.GetSelectionMark() >= lastRow; },
                                         static_cast<int>(seconds * 1000 * 3));
  watch.measuring = false;
  if (!through) std::fprintf(stderr, "playback did not reach the last file\n");

  std::printf(
      "longest GUI-thread stall while %d headings of %d files each played through (target: under 50 ms):\n",
      kHeadings, kFilesPerHeading);
  Report("across the changes of file", watch.atChanges);
  Report("at the start of playback, the first file", watch.atStart);
  std::printf("  99.9th percentile of the main loop's turns: %.1f ms\n", Percentile(watch.gaps, 0.999));
  std::printf("change of file to its first sound:\n");
  Report("within a heading", watch.withinHeading);
  Report("at a change of heading, after its sound prompt", watch.atHeadingChange);

  g_source_remove(heartbeat);
  session.End();
  if (temporary) std::filesystem::remove_all(folder);
  return through ? 0 : 1;
}
