// What marking costs in the text view of the main window, on a real book
// page: the time of HighlightCurrentPhrase from phrase to phrase, through the
// ids the book's SMIL files point at in that page, and of HighlightSearchTerm
// marking and then unmarking a term over the whole page. Run by hand, on a
// display (xvfb-run works):
//
//   build/bench/text_view_marks <book folder> <page file name> <term> [rounds]
//
// e.g. text_view_marks ../shared/books/daisy-brochure-en daisybrochureforstickv3.html daisy
#include <unistd.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "player/app/main_window.h"
#include "player/app/ui_texts.h"
#include "player/book/folders.h"

namespace {

using Clock = std::chrono::steady_clock;

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// Runs the loop in 5 ms slices until done() returns true (then true) or timeout_ms passes (then
// false); done() is checked before each slice, so a condition that already holds returns at once
// without dispatching anything.
bool PumpUntil(wxGUIEventLoop& loop, const std::function<bool()>& done, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    loop.DispatchTimeout(5);
    wxTheApp->ProcessPendingEvents();
  }
  return true;
}

// Gathers the ids the page's phrases use, from each .smil file directly in the folder, sorted by
// path so runs repeat in the same order; each text src="file#id" whose file part matches page,
// ignoring ASCII case, gives its id. For example, text src="Page.html#p12" with page "page.html"
// gives "p12". Duplicates are kept.
std::vector<std::string> Fragments(const std::string& folder, const std::string& page) {
  std::vector<std::string> smils, fragments;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".smil") smils.push_back(entry.path().string());
  std::sort(smils.begin(), smils.end());
  const auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  for (const std::string& smil : smils) {
    std::ifstream in(smil);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at = text.find("text src=\""); at != std::string::npos;
         at = text.find("text src=\"", at + 1)) {
      // start skips the 10 characters of text src=" to reach the address.
      const size_t start = at + 10, hash = text.find('#', start), end = text.find('"', start);
      // A source with no '#' before its closing quote has hash beyond end and is skipped.
      if (hash < end && lower(text.substr(start, hash - start)) == lower(page))
        fragments.push_back(text.substr(hash + 1, end - hash - 1));
    }
  }
  return fragments;
}

// The median is sorted element n/2 and the 90% figure element n*9/10; with n = 10 that is index 9,
// the same as the worst.
void Report(const char* what, std::vector<double> ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  std::printf("%-28s n=%4zu  median %7.2f ms  90%% %7.2f ms  worst %7.2f ms\n", what, ms.size(),
              ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <book folder> <page file name> <term> [rounds]\n", argv[0]);
    return 2;
  }
  std::string folder = argv[1];
  if (folder.back() != '/') folder += '/';
  const std::string page = argv[2];
  const std::string term = argv[3];
  // A rounds argument that is not a number becomes 0, so nothing is timed and Report prints no
  // lines.
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 3;

  wxApp::SetInstance(new BenchApp);
  // Only the program name is handed to wx, so the benchmark's own arguments are not read as
  // toolkit options.
  int wxArgc = 1;
  if (!wxEntryStart(wxArgc, argv)) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  // SetActiveTarget returns the previous log target, which is deleted here.
  delete wxLog::SetActiveTarget(new wxLogStderr);
  wxGUIEventLoop loop;
  // An active loop lets PumpUntil dispatch events without ever entering a blocking Run.
  wxEventLoopBase::SetActive(&loop);

  // The program folder beside this program's build folder: build/program/.
  ProgramFolder =
      std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().string() + "/program/";
  LoadGermanTexts();
  auto* window = new CFennick2Dlg;
  if (!window->IsOk()) {
    std::fprintf(stderr, "main window resources missing in %sxrc/\n", ProgramFolder.c_str());
    return 1;
  }
  window->SetSize(1000, 700);
  window->Show();
  window->LayoutControls();
  window->BookOpen = true;
  window->BookFolder = folder;
  window->HighlightStyle.background = true;
  window->HighlightColor = "#ff8000";
  int completed = 0;
  // The window's own completion handler still runs; the counter only lets the pump below wait for
  // the first load.
  window->TextView->OnDocumentComplete = [&](const std::string& address) {
    window->OnDocumentComplete(address);
    ++completed;
  };
  window->TextView->Navigate(folder + page);
  if (!PumpUntil(
          loop, [&] { return completed > 0; }, 30000)) {
    std::fprintf(stderr, "the page did not load\n");
    return 1;
  }
  const std::vector<std::string> fragments = Fragments(folder, page);
  std::printf("%s: %zu phrases in the page\n", page.c_str(), fragments.size());

  std::vector<double> phrase, mark, unmark;
  const auto time = [](const std::function<void()>& f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  // Each round times every fragment's highlight on its own, then one marking of the term over the
  // page and one unmarking with an empty term; so phrase collects rounds times fragments samples,
  // mark and unmark one per round.
  for (int round = 0; round < rounds; ++round) {
    for (const std::string& fragment : fragments)
      phrase.push_back(time([&] { window->HighlightCurrentPhrase(fragment); }));
    mark.push_back(time([&] { window->HighlightSearchTerm(term); }));
    unmark.push_back(time([&] { window->HighlightSearchTerm(""); }));
  }
  Report("phrase to phrase", phrase);
  Report("mark the term in the page", mark);
  Report("unmark it again", unmark);
  // Destroy defers deleting a top-level window to idle time, so ProcessIdle runs it before
  // wxEntryCleanup tears the toolkit down.
  window->Destroy();
  wxTheApp->ProcessIdle();
  wxEntryCleanup();
  return 0;
}
