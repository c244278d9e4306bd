// The real player's heading tree as a screen reader reads it over AT-SPI, on
// a generated book and on the real books: every heading in the book's order
// with its level; Down and Up in the tree (real key presses through the X
// server) visit them in that order from wherever playback has moved; and
// after the title clip the first heading's own phrases are heard before the
// book goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/x11_windows.h"
#include "support/book_reading.h"
#include "support/book_spoken_book.h"
#include "support/gui_program.h"
#include "support/temp_folder.h"

namespace {

const char* const kCaption = "KEL - KEL Orvane";
constexpr unsigned kDockedTree = 1073;
constexpr unsigned kCmdAutoPlay = 32840;
const std::string kTreeScript = "/usr/bin/python3 '" KEL_SOURCE_DIR "/tests/app/atspi_tree.py'";

struct Row {
  int level = 0;
  std::string text;
  bool operator==(const Row& other) const { return level == other.level && text == other.text; }
};

std::string Show(const std::vector<Row>& rows) {
  std::string out;
  for (const Row& r : rows) out += "\n  " + std::to_string(r.level) + " " + r.text;
  return out;
}

// The mixed book with a longer first heading, under an identifier of its own.
const spoken_book::Written& MixedBook() {
  static const spoken_book::Written written = [] {
    spoken_book::Book book = spoken_book::MixedHeadingsBook();
    book.identifier = "kel-mixed-program-0001";
    book.headings[0].phrases.push_back("Plain one ends.");
    return spoken_book::Write(spoken_book::SharedBooks().Path() + "mixed/", book);
  }();
  return written;
}

struct Case {
  std::string book;  // a shared book's folder name, or "generated"
  // Down and Up start where playback has moved by itself, in a sub-heading
  // (else from the first heading).
  bool intoSubHeading;
  // A text the current-text field shows while the first heading is still the
  // selected one, after the title clip: its own phrases are heard ("": not looked at).
  std::string firstHeadingPhrase;
};

const Case kCases[] = {
    {"generated", true, "Plain one goes on."},
    {"mountains-skip-en-win1252", false, "About this digital talking book"},
    {"gongitsune-ja", false, ""},
    {"daisy-brochure-en", false, ""},
    {"dontworrybehappy-en-tts", false, ""},
    {"mental-health-en-tts", false, ""},
};

std::string FolderOf(const Case& c) {
  if (c.book == "generated") return MixedBook().folder;
  const std::string folder = std::string(KEL_SHARED_BOOKS_DIR) + "/" + c.book + "/";
  return std::filesystem::exists(folder + "ncc.html") ? folder : std::string();
}

// The tree as the book engine builds it, in its own order: what the player
// must show.
std::vector<Row> BookOrder(const std::string& folder) {
  BookReading reading;
  if (reading.Read(folder) != kNccRead) return {};
  std::vector<Row> rows;
  int index = 0;
  for (const MemoryTocTree::Entry& e : reading.tree.PreOrder()) {
    // The headings' indices run in the NCC's order.
    EXPECT_EQ(e.data, index++) << e.text;
    rows.push_back({e.depth, e.text});
  }
  return rows;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class HeadingTreeProgram : public testing::TestWithParam<Case> {
 protected:
  void TearDown() override {
    if (!m_player) return;
    X11TopLevels x11(m_session.Display().c_str());
    x11.RequestClose(x11.FindByCaption(kCaption));
    EXPECT_EQ(m_player->WaitExit(20000), 0) << m_player->Stderr();
  }

  std::string Tree(const std::string& arguments, int* status = nullptr) {
    return m_session.Run(kTreeScript + " " + arguments + " 2>&1", status);
  }
  // The selected row's text and the current-text field's.
  std::vector<std::string> Current() {
    std::string out = Tree("current");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    std::vector<std::string> fields = Fields(out);
    fields.resize(2);
    return fields;
  }
  std::vector<Row> ShownRows() {
    int status = 1;
    std::istringstream in(Tree("rows", &status));
    std::vector<Row> rows;
    for (std::string line; std::getline(in, line);) {
      const std::vector<std::string> f = Fields(line);
      if (f.size() >= 2) rows.push_back({std::atoi(f[0].c_str()), f[1]});
    }
    EXPECT_EQ(status, 0);
    return rows;
  }
  bool Command(unsigned id) {
    int status = 1;
    m_session.AskPlayer("Command", std::to_string(id), &status);
    return status == 0;
  }
  void KeysToWindow(const std::string& keys) {
    X11TopLevels x11(m_session.Display().c_str());
    m_session.Run("xdotool windowfocus --sync " + std::to_string(x11.FindByCaption(kCaption)) + " key " +
                  keys);
  }
  bool FocusInTree() {
    const std::optional<unsigned> focus = m_session.QueryFocus();
    return focus && (*focus & 0xFFFFu) == kDockedTree;
  }

  ProgramSession m_session{true};
  std::unique_ptr<ProgramProcess> m_player;
};

}  // namespace

TEST_P(HeadingTreeProgram, ReadsTheHeadingsInTheBooksOrderAndDownAndUpVisitThem) {
  const Case& c = GetParam();
  const std::string folder = FolderOf(c);
  if (folder.empty()) GTEST_SKIP() << "no shared book " << c.book;
  const std::vector<Row> expected = BookOrder(folder);
  ASSERT_GT(expected.size(), 1u);

  m_session.Folder().Write("answers.txt", folder + "ncc.html\n");
  m_player = m_session.Start();
  ASSERT_TRUE(m_session.WaitForMainWindow()) << m_player->Stderr();
  // The player registers with the accessibility bus shortly after it shows.
  int status = 1;
  WaitUntil(
      [&] {
        Tree("current", &status);
        return status == 0;
      },
      20000, 100);
  ASSERT_EQ(status, 0) << "awaited: the heading tree over AT-SPI\n" << Tree("current");

  // The field's changes are followed from before the book opens, so that a
  // slow machine misses none of the first heading's phrases.
  const std::string watched = m_session.Folder().Path() + "watched.txt";
  if (!c.firstHeadingPhrase.empty()) {
    const std::string script =
        m_session.Folder().Write("watch.sh", kTreeScript + " watch " + Quoted(c.firstHeadingPhrase) +
                                                 " 120 " + Quoted(expected[1].text) + " >'" + watched +
                                                 "' 2>&1\necho $? >'" + watched + ".status'\n");
    m_session.Run("sh '" + script + "' >/dev/null 2>&1 &");
    const bool listening =
        WaitUntil([&] { return m_session.Folder().Read("watched.txt").rfind("ready", 0) == 0; }, 60000, 100);
    ASSERT_TRUE(listening) << "awaited: the watch of the current-text field\n"
                           << m_session.Folder().Read("watched.txt");
  }

  // Ctrl+O, the file dialog answered with the book.
  KeysToWindow("ctrl+o");
  const bool open = WaitUntil([&] { return !Current()[0].empty(); }, 60000, 100);
  ASSERT_TRUE(open) << "awaited: a selected heading in the tree after the book opened";

  // After the title clip the first heading's own phrases follow.
  if (!c.firstHeadingPhrase.empty()) {
    std::string result;
    WaitUntil(
        [&] {
          result = m_session.Folder().Read("watched.txt.status");
          return !result.empty();
        },
        150000, 100);
    EXPECT_EQ(std::atoi(result.c_str()), 0)
        << "awaited: \"" << c.firstHeadingPhrase << "\" before \"" << expected[1].text
        << "\" in the current-text field (status " << result << "); seen:\n"
        << m_session.Folder().Read("watched.txt");
    EXPECT_FALSE(result.empty()) << "the watch did not end";
  }

  // The rows, every branch expanded, as a screen reader reads them.
  const std::vector<Row> shown = ShownRows();
  EXPECT_EQ(shown, expected) << "shown:" << Show(shown) << "\nexpected:" << Show(expected);
  auto levelOf = [&](const std::string& text) {
    for (const Row& r : expected)
      if (r.text == text) return r.level;
    return 0;
  };

  // Playback moves on by itself, into a sub-heading.
  if (c.intoSubHeading) {
    const bool reached = WaitUntil([&] { return levelOf(Current()[0]) > 1; }, 90000, 100);
    ASSERT_TRUE(reached) << "awaited: playback reaching a sub-heading; at \"" << Current()[0] << "\"";
  }
  // From here on only the keys move: the end of a heading stays there.
  ASSERT_TRUE(Command(kCmdAutoPlay));

  // The focus into the tree (F6 goes back and forth).
  for (int i = 0; i < 3 && !FocusInTree(); ++i) {
    KeysToWindow("F6");
    WaitUntil([&] { return FocusInTree(); }, 10000, 100);
  }
  ASSERT_TRUE(FocusInTree()) << "awaited: the focus in the heading tree";

  const std::string from = Current()[0];
  size_t at = 0;
  while (at < expected.size() && expected[at].text != from) ++at;
  ASSERT_LT(at, expected.size()) << "the selected heading \"" << from << "\" is not in the book";
  if (c.intoSubHeading) {
    EXPECT_GT(expected[at].level, 1) << "playback did not stop in a sub-heading";
  }
  // Down to the last heading, then Up to the first: each key the next row.
  auto press = [&](const char* key, size_t to) {
    std::string out = Tree(std::string("key ") + key, &status);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    const std::vector<std::string> f = Fields(out);
    EXPECT_EQ(status, 0) << key << " from \"" << expected[at].text << "\" selected no other heading: " << out;
    EXPECT_EQ(f.empty() ? "" : f[0], expected[to].text) << key << " from \"" << expected[at].text << "\"";
    at = to;
  };
  while (at + 1 < expected.size() && !HasFailure()) press("Down", at + 1);
  while (at > 0 && !HasFailure()) press("Up", at - 1);
}

INSTANTIATE_TEST_SUITE_P(Books, HeadingTreeProgram, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (char ch : info.param.book)
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });
