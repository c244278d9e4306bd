// The heading tree as the toolkit shows it (and a screen reader reads it):
// the headings in the book's order at every level, also where plain headings
// come before headings with sub-headings, and the keyboard's current row
// wherever the program moves the selection.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wx/dataview.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/prompts.h"
#include "player/app/control_ids.h"
#include "player/app/control_text.h"
#include "player/app/main_window.h"
#include "player/app/toc_tree_view.h"
#include "player/book/folders.h"
#include "player/book/scrambled_file.h"
#include "support/book_spoken_book.h"
#include "support/gui_main_window.h"
#include "support/temp_folder.h"
#include "support/wx_test_env.h"

namespace {

// The GTK tree model behind a wxDataViewCtrl, walked the way the view
// shows it: the toolkit's own order, which is what the screen and a screen
// reader get (wx's store may hold another).
struct GtkTreeIter {
  int stamp;
  void* user_data;
  void* user_data2;
  void* user_data3;
};
using GetModel = void* (*)(void* treeView);
using IterChildren = int (*)(void* model, GtkTreeIter* child, GtkTreeIter* parent);
using IterNext = int (*)(void* model, GtkTreeIter* iter);

struct Row {
  int heading;
  int depth;
  bool operator==(const Row& other) const { return heading == other.heading && depth == other.depth; }
};

void WalkShown(void* model, GtkTreeIter* parent, int depth, HeadingTreeCtrl* tree, std::vector<Row>& rows) {
  static auto children = reinterpret_cast<IterChildren>(dlsym(RTLD_DEFAULT, "gtk_tree_model_iter_children"));
  static auto next = reinterpret_cast<IterNext>(dlsym(RTLD_DEFAULT, "gtk_tree_model_iter_next"));
  GtkTreeIter iter{};
  for (bool ok = children(model, &iter, parent); ok; ok = next(model, &iter)) {
    // wx keeps the item's id in the iterator.
    rows.push_back({toc::HeadingIndex(tree, wxDataViewItem(iter.user_data)), depth});
    GtkTreeIter copy = iter;
    WalkShown(model, &copy, depth + 1, tree, rows);
  }
}

std::vector<Row> ShownRows(HeadingTreeCtrl* tree) {
  static auto getModel = reinterpret_cast<GetModel>(dlsym(RTLD_DEFAULT, "gtk_tree_view_get_model"));
  std::vector<Row> rows;
  if (getModel) WalkShown(getModel(tree->GtkGetTreeView()), nullptr, 1, tree, rows);
  return rows;
}

// The rows in the book's order: HeadingList's order, at the tree level
// each heading has in the store.
std::vector<Row> BookOrder(CFennick2Dlg& w) {
  std::vector<Row> rows;
  for (int row = 0; row < w.HeadingList.GetItemCount(); ++row) {
    const int heading = std::atoi(w.HeadingList.GetItemText(row, heading_col::kTreeId).c_str());
    rows.push_back({heading, toc::Level(w.TocTree, toc::FindByHeadingIndex(w.TocTree, heading))});
  }
  return rows;
}

std::string Show(const std::vector<Row>& rows) {
  std::string out;
  for (const Row& r : rows) out += std::to_string(r.heading) + "@" + std::to_string(r.depth) + " ";
  return out;
}

const spoken_book::Written& MixedBook() {
  static const spoken_book::Written written =
      spoken_book::Write(spoken_book::SharedBooks().Path() + "mixed/", spoken_book::MixedHeadingsBook());
  return written;
}

class HeadingTree : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { ASSERT_TRUE(WriteScrambledLines(DataFolder + "AResume.rv", {})); }

  // Opens the book through the file dialog and waits until it is open.
  bool Open(const std::string& folder) {
    prompts::QueueAnswer(folder + "ncc.html");
    fx.SendCommand(kCmdOpenBook);
    return PumpUntil([&] { return fx.Window().BookOpen && toc::Count(fx.Window().TocTree) > 0; }, 60000);
  }

  MainWindowFixture fx;
};

std::string BookFolderOf(const std::string& name) {
  if (name == "generated") return MixedBook().folder;
  const std::string folder = std::string(KEL_SHARED_BOOKS_DIR) + "/" + name + "/";
  return std::filesystem::exists(folder + "ncc.html") ? folder : std::string();
}

TEST_P(HeadingTree, ShowsTheHeadingsInTheBooksOrderAtEveryLevel) {
  const std::string folder = BookFolderOf(GetParam());
  if (folder.empty()) GTEST_SKIP() << "no shared book " << GetParam();
  ASSERT_TRUE(Open(folder)) << "the book did not open within 60 s";
  CFennick2Dlg& w = fx.Window();
  const std::vector<Row> expected = BookOrder(w);
  ASSERT_FALSE(expected.empty());
  // Heading indices run in the book's order.
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(expected[i].heading, static_cast<int>(i));
  EXPECT_EQ(ShownRows(w.TocTree), expected)
      << "shown:    " << Show(ShownRows(w.TocTree)) << "\nexpected: " << Show(expected);
}

INSTANTIATE_TEST_SUITE_P(Books, HeadingTree,
                         testing::Values("generated", "mountains-skip-en-win1252", "gongitsune-ja",
                                         "daisy-brochure-en", "dontworrybehappy-en-tts",
                                         "mental-health-en-tts"),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name;
                           for (char c : info.param)
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

class HeadingTreeCursor : public HeadingTree {};

TEST_F(HeadingTreeCursor, FollowsEveryHeadingTheProgramSelects) {
  ASSERT_TRUE(Open(MixedBook().folder)) << "the book did not open within 60 s";
  CFennick2Dlg& w = fx.Window();
  // Where a jump, a bookmark or the end of a heading takes the reader, in
  // and out of sub-headings, forward and back.
  for (int heading : {4, 2, 8, 0, 3, 6}) {
    w.SelectHeadingById(heading);
    const wxDataViewItem selected = w.TocTree->GetSelection();
    ASSERT_EQ(toc::HeadingIndex(w.TocTree, selected), heading);
    EXPECT_EQ(w.TocTree->GetCurrentItem(), selected)
        << "the keyboard's row stayed behind at heading " << heading;
  }
  // The end of a heading's phrases moves on to the next heading: there too.
  w.SelectHeadingById(1);
  const int rows = w.ParList.GetItemCount();
  int last = -1;
  for (int row = 0; row < rows; ++row)
    if (std::atoi(w.ParList.GetItemText(row, par_col::kTreeId).c_str()) == 1) last = row;
  ASSERT_GE(last, 0);
  w.ForceSeek = true;
  w.SelectParRow(last);
  ASSERT_TRUE(PumpUntil([&] { return toc::HeadingIndex(w.TocTree, w.TocTree->GetSelection()) == 2; }, 30000))
      << "playback did not move on from heading 1 to its sub-heading";
  EXPECT_EQ(w.TocTree->GetCurrentItem(), w.TocTree->GetSelection());
}

TEST_F(HeadingTreeCursor, AHeadingOfMegabytesReachesTheTreeCut) {
  CFennick2Dlg& w = fx.Window();
  std::string huge = "Chapter ";
  huge.resize(50 * 1024 * 1024, 'x');
  w.DockedTree->SetHeadings({{huge, 0, -1}, {"Next", 1, -1}});
  const wxDataViewItem first = toc::FirstItem(w.DockedTree);
  w.DockedTree->Select(first);
  w.DockedTree->EnsureVisible(first);
  toc::MoveCursor(w.DockedTree, first);
  PumpFor(200);
  const std::string shown = w.DockedTree->ItemText(first);
  EXPECT_EQ(shown.size(), kControlTextMaxChars);
  EXPECT_EQ(shown.substr(0, 9), "Chapter x");
  EXPECT_EQ(w.DockedTree->ItemText(toc::FindByHeadingIndex(w.DockedTree, 1)), "Next");
  w.DockedTree->DeleteAllItems();
}

}  // namespace
