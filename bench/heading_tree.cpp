// heading_tree: how long a book's headings take to reach the docked heading
// tree of the real main window until the window answers again (a timer it
// set fires) and until the toolkit has measured every row, for 10,000 to
// 100,000 headings, with the time per heading, so that the growth with the
// count can be read off; and how long moving to a heading near the end of
// such a tree takes. Run by hand, on a display
// (xvfb-run -a build/bench/heading_tree):
//   build/bench/heading_tree [RUNS]
// Two shapes: every heading on the top level (the widest level a toolkit
// walks), and a book's shape of chapters with ten sections each.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/main_window_bench.h"
#include "player/app/global_settings.h"
#include "player/app/heading_tree_ctrl.h"
#include "player/app/toc_tree_view.h"

namespace {

using main_window_bench::Clock;
using main_window_bench::Ms;

struct Shape {
  const char* name;
  int sectionsPerChapter;  // 0: all on the top level
};

// Fills the tree through the writer the book reader uses, as an opening does.
void Fill(HeadingTreeCtrl* tree, int count, const Shape& shape) {
  TocTreeView view(tree);
  TocTreeWriter::Item chapter = TocTreeWriter::kRoot;
  for (int i = 0; i < count; ++i) {
    const bool section = shape.sectionsPerChapter > 0 && i % (shape.sectionsPerChapter + 1) != 0;
    const std::string text = (section ? "Section " : "Chapter ") + std::to_string(i + 1);
    TocTreeWriter::Item item = view.AppendItem(section ? chapter : TocTreeWriter::kRoot, text, i);
    if (!section) chapter = item;
  }
  view.Build();
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::string data = "/tmp/kel-bench-heading-tree-" + std::to_string(getpid()) + "/";
  main_window_bench::Session session("heading_tree", data);
  CFennick2Dlg* window = session.window();
  if (!window) return 1;
  GlobalSettings.TreeShown = 1;
  window->Show();
  window->LayoutControls();
  session.PumpFor(500);
  HeadingTreeCtrl* tree = window->DockedTree;

  // The window answers again once its event loop has had nothing to do
  // for a while (the toolkit measures rows in idle time).
  const auto settle = [&](Clock::time_point from) {
    Clock::time_point lastBusy = Clock::now();
    bool idle = false;
    session.PumpUntil(
        [&] {
          if (wxTheApp->Pending()) lastBusy = Clock::now();
          idle = Ms(lastBusy, Clock::now()) > 300;
          return idle;
        },
        600000);
    return Ms(from, lastBusy);
  };

  std::printf("%-9s %9s %12s %12s %12s %12s %14s\n", "shape", "headings", "answers ms", "all rows ms",
              "us/heading", "to last ms", "next x100 ms");
  for (const Shape shape : {Shape{"flat", 0}, Shape{"chapters", 10}}) {
    for (const int count : {10000, 20000, 50000, 100000}) {
      std::vector<double> shown, answers, last, steps;
      for (int run = 0; run < runs; ++run) {
        tree->DeleteAllItems();
        settle(Clock::now());
        // The reading's end as an opening does it: the tree handed over,
        // the first heading selected and shown with the keyboard's row on it.
        const Clock::time_point start = Clock::now();
        Fill(tree, count, shape);
        const wxDataViewItem first = toc::FirstItem(tree);
        tree->Select(first);
        tree->EnsureVisible(first);
        toc::MoveCursor(tree, first);
        // A timer the window sets now fires once the window answers again;
        // the toolkit goes on measuring rows in the time left between events.
        Clock::time_point answered{};
        wxTimer probe;
        probe.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { answered = Clock::now(); });
        probe.StartOnce(1);
        shown.push_back(settle(start));
        answers.push_back(Ms(start, answered));
        // A jump to the last heading (a bookmark, the book's end).
        const Clock::time_point jump = Clock::now();
        const wxDataViewItem end = toc::FindByHeadingIndex(tree, count - 1);
        tree->Select(end);
        tree->EnsureVisible(end);
        toc::MoveCursor(tree, end);
        last.push_back(settle(jump));
        // A hundred headings on from the middle, as the heading button walks.
        wxDataViewItem at = toc::FindByHeadingIndex(tree, count / 2);
        const Clock::time_point walk = Clock::now();
        for (int i = 0; i < 100 && at.IsOk(); ++i) {
          at = toc::NextHeading(tree, at);
          if (!at.IsOk()) break;
          tree->Select(at);
          tree->EnsureVisible(at);
          toc::MoveCursor(tree, at);
          session.PumpUntil([] { return !wxTheApp->Pending(); }, 10000);
        }
        steps.push_back(Ms(walk, Clock::now()));
      }
      const double ms = main_window_bench::Percentile(shown, 0.5);
      std::printf("%-9s %9d %12.0f %12.0f %12.2f %12.0f %14.0f\n", shape.name, count,
                  main_window_bench::Percentile(answers, 0.5), ms, ms * 1000.0 / count,
                  main_window_bench::Percentile(last, 0.5), main_window_bench::Percentile(steps, 0.5));
      std::fflush(stdout);
    }
  }
  tree->DeleteAllItems();
  session.End();
  std::filesystem::remove_all(data);
  return 0;
}
