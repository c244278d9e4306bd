// Bookmarks and search on the real main window: the walk over three
// bookmarks with the menu states, one bookmark, deleting, a bookmark set
// once the media ended, picking the current one again, the bookmarks after
// the book is opened again; the three searches with the count message, the
// walk over the hits and where their jumps land.
#include <gtest/gtest.h>
#include <wx/listbox.h>
#include <wx/menu.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/prompts.h"
#include "platform/text_view.h"
#include "player/app/control_ids.h"
#include "player/app/main_window.h"
#include "player/app/popup_panel.h"
#include "player/app/toc_tree_view.h"
#include "player/book/folders.h"
#include "player/book/scrambled_file.h"
#include "support/book_spoken_book.h"
#include "support/gui_main_window.h"
#include "support/temp_folder.h"
#include "support/wx_test_env.h"

namespace {

using spoken_book::SharedBooks;
using spoken_book::SharedStandardBook;
using spoken_book::Written;

// A book for the searches: terms in the first and the last phrase of a
// heading, twice in one phrase, an umlaut.
const Written& SearchBook() {
  static const Written book = [] {
    spoken_book::Book b;
    b.title = "Search book";
    b.identifier = "kel-search-0001";
    b.headings = {
        {1,
         {"Needle at the start.", "A plain phrase.", "Needle and another needle.", "The end has a needle."},
         "s0.mp3"},
        {1, {"Second chapter.", "No match here.", "Grüße aus München."}, "s1.mp3"},
        {1, {"Third chapter with a needle."}, "s2.mp3"},
    };
    return spoken_book::Write(SharedBooks().Path() + "search/", b);
  }();
  return book;
}

class Reading : public testing::Test {
 protected:
  // Opens the book in folder through the file dialog, as never read before.
  void OpenFolder(const std::string& folder) {
    ASSERT_TRUE(WriteScrambledLines(DataFolder + "AResume.rv", {}));
    prompts::QueueAnswer(folder + "ncc.html");
    fx.SendCommand(kCmdOpenBook);
    ASSERT_TRUE(W().BookOpen);
  }
  // The same, and waits until it plays.
  void Open(const Written& book) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(book.folder));
    ASSERT_TRUE(PumpUntil([&] { return PlayState() == COcx1_player::kPlaying; }, 20000)) << "not playing";
    prompts::Reset();
  }
  CFennick2Dlg& W() { return fx.Window(); }
  int PlayState() { return W().MediaPlayer.get_playState(); }
  int Mark() { return W().ParList.GetSelectionMark(); }
  int Heading() { return toc::HeadingIndex(W().TocTree, W().TocTree->GetSelection()); }
  bool Enabled(int id) { return W().GetMenuBar()->IsEnabled(id); }
  // next, previous, delete
  std::vector<bool> BookmarkStates() {
    return {Enabled(kCmdNextBookmark), Enabled(kCmdPreviousBookmark), Enabled(kCmdDeleteBookmark)};
  }
  std::vector<bool> HitStates() { return {Enabled(kCmdNextSearchHit), Enabled(kCmdPreviousSearchHit)}; }
  // Goes to a phrase, through its heading when that is another, and lets it play.
  void GoTo(int row) {
    const int heading = std::atoi(W().ParList.GetItemText(row, par_col::kTreeId).c_str());
    if (heading != Heading()) W().SelectHeadingById(heading);
    W().SelectParRow(row);
    ASSERT_TRUE(PumpUntil([&] { return PlayState() == COcx1_player::kPlaying; }, 10000));
  }
  // A search with the term typed into the dialog; the count message's text,
  // "" when none was shown.
  std::string Search(int command, const std::string& term) {
    prompts::Reset();
    prompts::QueueAnswer("ok:" + term);
    prompts::QueueAnswer("ok");
    fx.SendCommand(command);
    for (const std::string& asked : prompts::Asked())
      if (asked.rfind("message\t", 0) == 0) return asked.substr(asked.rfind('\t') + 1);
    return "";
  }
  std::vector<int> HitRows() {
    std::vector<int> rows;
    for (int r = 0; r < W().SearchHitList.GetItemCount(); ++r)
      rows.push_back(std::atoi(W().SearchHitList.GetItemText(r, hit_col::kEventId).c_str()));
    return rows;
  }
  MainWindowFixture fx;
};

using Bookmarks = Reading;

TEST_F(Bookmarks, ThreeBookmarksWalkWithTheMenuStates) {
  Open(SharedStandardBook());
  const Written& book = SharedStandardBook();
  EXPECT_EQ(BookmarkStates(), (std::vector<bool>{false, false, false}));
  const std::vector<int> places = {book.ParRow(2, 1), book.ParRow(0, 1), book.ParRow(3, 1)};
  for (int row : places) {
    GoTo(row);
    fx.SendCommand(kCmdSetBookmark);
  }
  ASSERT_EQ(W().BookmarkList.GetItemCount(), 3);
  // In the order set, not the order in the book.
  EXPECT_EQ(W().BookmarkList.GetItemText(0, bookmark_col::kEventId), std::to_string(places[0]));
  EXPECT_EQ(BookmarkStates(), (std::vector<bool>{true, false, false}));
  struct Step {
    int command, bookmark;
    std::vector<bool> states;
  };
  const std::vector<Step> steps = {
      {kCmdNextBookmark, 0, {true, false, true}},     {kCmdNextBookmark, 1, {true, true, true}},
      {kCmdNextBookmark, 2, {false, true, true}},     {kCmdPreviousBookmark, 1, {true, true, true}},
      {kCmdPreviousBookmark, 0, {true, false, true}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE("to bookmark " + std::to_string(step.bookmark));
    fx.SendCommand(step.command);
    EXPECT_EQ(W().CurrentBookmark, step.bookmark);
    EXPECT_EQ(Mark(), places[step.bookmark]);
    EXPECT_EQ(Heading(), (std::vector<int>{2, 0, 3})[step.bookmark]);
    EXPECT_EQ(BookmarkStates(), step.states);
  }
}

TEST_F(Bookmarks, OneBookmarkThenDeleteIt) {
  Open(SharedStandardBook());
  GoTo(SharedStandardBook().ParRow(1, 1));
  fx.SendCommand(kCmdSetBookmark);
  fx.SendCommand(kCmdNextBookmark);
  EXPECT_EQ(BookmarkStates(), (std::vector<bool>{false, false, true}));
  fx.SendCommand(kCmdDeleteBookmark);
  EXPECT_EQ(W().BookmarkList.GetItemCount(), 0);
  EXPECT_EQ(BookmarkStates(), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(W().CurrentBookmark, -1);
  // The button with no bookmarks pauses and shows nothing.
  GoTo(0);
  fx.ClickButton(kIdButtonBookmarks);
  EXPECT_EQ(PlayState(), COcx1_player::kPaused);
}

TEST_F(Bookmarks, PickingTheCurrentBookmarkAgainDoesNotJump) {
  Open(SharedStandardBook());
  const Written& book = SharedStandardBook();
  GoTo(book.ParRow(2, 1));
  fx.SendCommand(kCmdSetBookmark);
  W().PickBookmark(0);
  EXPECT_EQ(Mark(), book.ParRow(2, 1));
  GoTo(book.ParRow(2, 2));
  W().PickBookmark(0);
  EXPECT_EQ(Mark(), book.ParRow(2, 2));
  EXPECT_TRUE(Enabled(kCmdDeleteBookmark));
}

// A player that stands outside the phrase at the reading position (the
// media ended, or the reader's Stop, which goes back to the file's start)
// keeps the phrase's own begin in the bookmark, and the jump plays the
// phrase, not the file from 0 s. The bookmark file holds it at once.
TEST_F(Bookmarks, SetAfterTheMediaEndedOrAStopKeepsThePhrasesBeginAndItsJumpPlaysThePhrase) {
  Open(SharedStandardBook());
  const Written& book = SharedStandardBook();
  const struct {
    const char* name;
    int row;
    std::function<void()> leave;  // leaves the player outside the phrase
  } cases[] = {
      {"the media ended", book.ParRow(3, 1),
       [&] {
         // The playback loop's timers are stopped first, so that nothing
         // moves on at the end: the media stays ended on the last phrase.
         W().KillPlaybackTimers();
         ASSERT_TRUE(PumpUntil([&] { return PlayState() == COcx1_player::kStopped; }, 20000))
             << "the last phrase did not play to its end";
       }},
      {"the reader's Stop", book.ParRow(2, 1), [&] { fx.ClickButton(kIdButtonStop); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    W().BookmarkList.DeleteAllItems();
    GoTo(c.row);
    ASSERT_NO_FATAL_FAILURE(c.leave());
    ASSERT_EQ(Mark(), c.row);
    fx.SendCommand(kCmdSetBookmark);
    ASSERT_EQ(W().BookmarkList.GetItemCount(), 1);
    const double begin = std::atof(W().ParList.GetItemText(c.row, par_col::kBegin).c_str());
    EXPECT_NEAR(std::atof(W().BookmarkList.GetItemText(0, bookmark_col::kTime).c_str()), begin, 0.001);
    // Written at once, not only when the book closes.
    const std::vector<std::string> file = ReadScrambledLines(DataFolder + "MResume.rv");
    ASSERT_GE(file.size(), 10u);
    EXPECT_NEAR(std::atof(file[file.size() - 3].c_str()), begin, 0.001) << "the bookmark file's time";
    GoTo(book.ParRow(0, 1));
    W().CurrentBookmark = -1;
    fx.SendCommand(kCmdNextBookmark);
    EXPECT_EQ(Mark(), c.row);
    ASSERT_TRUE(PumpUntil([&] { return PlayState() == COcx1_player::kPlaying; }, 10000));
    EXPECT_GE(W().MediaPlayer.get_controls()->get_currentPosition(), begin - 0.05)
        << "played from the file's start, not from the phrase";
  }
}

// A bookmark stored by an older version after a Stop holds 0 s: its jump
// plays its phrase all the same.
TEST_F(Bookmarks, AStoredTimeOutsideThePhraseJumpsToThePhrasesBegin) {
  Open(SharedStandardBook());
  const Written& book = SharedStandardBook();
  const int row = book.ParRow(2, 1);
  W().BookmarkList.AppendRow({"Chapter three.", "0.000000", "2", std::to_string(row)});
  fx.SendCommand(kCmdNextBookmark);
  EXPECT_EQ(Mark(), row);
  EXPECT_NEAR(W().MediaPlayer.get_controls()->get_currentPosition(), book.clips[2][1].Begin(), 0.05);
}

TEST_F(Bookmarks, KeptInTheirOrderWhenTheBookOpensAgainAndResumeAtTheirTime) {
  Open(SharedStandardBook());
  const Written& book = SharedStandardBook();
  GoTo(book.ParRow(2, 1));
  PumpFor(300);
  fx.SendCommand(kCmdSetBookmark);
  GoTo(book.ParRow(0, 2));
  fx.SendCommand(kCmdSetBookmark);
  const std::string first = W().BookmarkList.GetItemText(0, bookmark_col::kTime);
  // Opened again: closed (the bookmarks saved) and read back.
  prompts::QueueAnswer(book.folder + "ncc.html");
  fx.SendCommand(kCmdOpenBook);
  ASSERT_TRUE(W().BookOpen);
  ASSERT_EQ(W().BookmarkList.GetItemCount(), 2);
  EXPECT_EQ(W().BookmarkList.GetItemText(0, bookmark_col::kEventId), std::to_string(book.ParRow(2, 1)));
  EXPECT_EQ(W().BookmarkList.GetItemText(1, bookmark_col::kEventId), std::to_string(book.ParRow(0, 2)));
  EXPECT_TRUE(Enabled(kCmdNextBookmark));
  EXPECT_FALSE(Enabled(kCmdDeleteBookmark));
  fx.SendCommand(kCmdNextBookmark);
  EXPECT_EQ(Mark(), book.ParRow(2, 1));
  ASSERT_TRUE(PumpUntil([&] { return PlayState() == COcx1_player::kPlaying; }, 10000));
  EXPECT_NEAR(W().MediaPlayer.get_controls()->get_currentPosition(), std::atof(first.c_str()), 0.2);
}

TEST_F(Bookmarks, ARowTheBookDoesNotHaveGoesToItsHeadingsFirstPhrase) {
  Open(SharedStandardBook());
  W().BookmarkList.AppendRow({"Chapter three.", "1.5", "2", "9999"});
  fx.SendCommand(kCmdNextBookmark);
  EXPECT_EQ(Heading(), 2);
  EXPECT_EQ(Mark(), SharedStandardBook().ParRow(2, 0));
}

using Searches = Reading;

TEST_F(Searches, InTextFindsTheFirstAndLastPhraseAndCountsEveryOccurrence) {
  Open(SearchBook());
  const Written& book = SearchBook();
  EXPECT_EQ(Search(kCmdSearchText, "NEEDLE"), "4 Treffer.");
  EXPECT_EQ(HitRows(), (std::vector<int>{book.ParRow(0, 0), book.ParRow(0, 2), book.ParRow(0, 3)}));
  EXPECT_EQ(W().SearchTerm, "needle");
  EXPECT_TRUE(W().InTextSearchActive);
  EXPECT_EQ(HitStates(), (std::vector<bool>{true, false}));
  // Next, next, next, previous, previous, with the menu states.
  const std::vector<std::pair<int, std::vector<bool>>> steps = {{kCmdNextSearchHit, {true, false}},
                                                                {kCmdNextSearchHit, {true, true}},
                                                                {kCmdNextSearchHit, {false, true}},
                                                                {kCmdPreviousSearchHit, {true, true}},
                                                                {kCmdPreviousSearchHit, {true, false}}};
  const std::vector<int> visited = {0, 1, 2, 1, 0};
  for (size_t i = 0; i < steps.size(); ++i) {
    fx.SendCommand(steps[i].first);
    EXPECT_EQ(W().CurrentSearchHit, visited[i]);
    EXPECT_EQ(Mark(), HitRows()[visited[i]]);
    EXPECT_EQ(Heading(), 0) << "an in-text hit stays in the heading";
    EXPECT_EQ(HitStates(), steps[i].second);
  }
}

TEST_F(Searches, AHeadingChangeAfterASearchInTheTextLeavesNoHitBehind) {
  Open(SearchBook());
  EXPECT_EQ(Search(kCmdSearchText, "needle"), "4 Treffer.");
  fx.SendCommand(kCmdNextSearchHit);
  fx.SendCommand(kCmdNextSearchHit);
  ASSERT_EQ(HitStates(), (std::vector<bool>{true, true}));
  fx.ClickButton(kIdButtonSearches);  // the panel's list, filled and shown
  ASSERT_EQ(W().Panel->SearchList()->GetCount(), 3u);
  W().Panel->ClosePanel();
  W().Panel->Hide();
  W().SelectHeadingById(1);
  EXPECT_EQ(W().SearchHitList.GetItemCount(), 0);
  EXPECT_EQ(W().CurrentSearchHit, -1);
  EXPECT_EQ(HitStates(), (std::vector<bool>{false, false})) << "R and Shift+R lead nowhere now";
  EXPECT_EQ(W().Panel->SearchList()->GetCount(), 0u);
  EXPECT_FALSE(W().Panel->SearchList()->IsEnabled());
  // The book search's hits span the headings: they stay.
  EXPECT_EQ(Search(kCmdSearchBook, "needle"), "5 Treffer.");
  fx.SendCommand(kCmdNextSearchHit);
  W().SelectHeadingById(2);
  EXPECT_EQ(W().SearchHitList.GetItemCount(), 4);
  EXPECT_EQ(HitStates(), (std::vector<bool>{true, false}));
}

TEST_F(Searches, MarkupAloneFindsNothingAndShortTermsShowNoMessage) {
  Open(SearchBook());
  for (const char* term : {"span", "smil", "href"}) {
    EXPECT_EQ(Search(kCmdSearchBook, term), "0 Treffer.") << term;
    EXPECT_EQ(W().SearchHitList.GetItemCount(), 0);
    EXPECT_FALSE(Enabled(kCmdNextSearchHit));
  }
  Search(kCmdSearchBook, "needle");
  ASSERT_GT(W().SearchHitList.GetItemCount(), 0);
  EXPECT_EQ(Search(kCmdSearchBook, "n"), "");
  EXPECT_EQ(W().SearchHitList.GetItemCount(), 0);
  EXPECT_EQ(HitStates(), (std::vector<bool>{false, false}));
}

TEST_F(Searches, ATermOfBlanksIsAShortTermInEverySearch) {
  // Folded, "  " is nothing and " a" one letter: found in nearly every
  // heading and phrase, were they searched for.
  Open(SearchBook());
  for (const int command : {kCmdSearchHeadings, kCmdSearchText, kCmdSearchBook}) {
    for (const char* term : {"  ", " a", "e\t "}) {
      SCOPED_TRACE(std::to_string(command) + " \"" + term + "\"");
      ASSERT_EQ(Search(kCmdSearchHeadings, "chapter"), "2 Treffer.");
      EXPECT_EQ(Search(command, term), "") << "no count message";
      EXPECT_EQ(W().SearchHitList.GetItemCount(), 0);
      EXPECT_EQ(HitStates(), (std::vector<bool>{false, false}));
    }
  }
  // Blanks around a term of two letters are no reason to refuse it.
  EXPECT_EQ(Search(kCmdSearchHeadings, "  hird "), "1 Treffer.");
}

TEST_F(Searches, BookSearchSelectsTheHitsHeadingFirstAndFindsUmlauts) {
  Open(SearchBook());
  const Written& book = SearchBook();
  fx.SendCommand(kCmdEnglish);
  EXPECT_EQ(Search(kCmdSearchBook, "needle"), "The search result is 5 .");
  EXPECT_EQ(HitRows(),
            (std::vector<int>{book.ParRow(0, 0), book.ParRow(0, 2), book.ParRow(0, 3), book.ParRow(2, 0)}));
  EXPECT_FALSE(W().InTextSearchActive);
  fx.SendCommand(kCmdNextSearchHit);
  fx.SendCommand(kCmdNextSearchHit);
  fx.SendCommand(kCmdNextSearchHit);
  fx.SendCommand(kCmdNextSearchHit);
  EXPECT_EQ(Heading(), 2);
  EXPECT_EQ(Mark(), book.ParRow(2, 0));
  fx.SendCommand(kCmdGerman);
  EXPECT_EQ(Search(kCmdSearchBook, "MÜNCHEN"), "1 Treffer.");
  EXPECT_EQ(HitRows(), (std::vector<int>{book.ParRow(1, 2)}));
  EXPECT_EQ(W().SearchHitEntries(), (std::vector<std::string>{"Second chapter."}));
}

// A page made by an old editor: windows-1251, its charset declared in
// capitals after its title. The page view reads it so; both searches too.
TEST_F(Searches, APageDeclaredInCapitalsIsSearchedInItsCharset) {
  TempFolder copy;
  const std::string folder = copy.Path() + "book/";
  std::filesystem::copy(SearchBook().folder, folder, std::filesystem::copy_options::recursive);
  std::string body;
  for (size_t h = 0; h < SearchBook().clips.size(); ++h)
    for (size_t p = 0; p < SearchBook().clips[h].size(); ++p) {
      const std::string id = std::to_string(h) + "_" + std::to_string(p);
      // "Привет мир" in the third phrase of heading 0, "Строка" elsewhere.
      body += "<P><SPAN ID=\"t" + id + "\">" +
              (id == "0_2" ? "\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0" : "\xD1\xF2\xF0\xEE\xEA\xE0") +
              "</SPAN></P>\n";
    }
  copy.Write("book/text.html",
             "<HTML><HEAD><TITLE>Search book</TITLE>\n<META HTTP-EQUIV=\"Content-Type\" "
             "CONTENT=\"text/html; CHARSET=windows-1251\">\n</HEAD><BODY>\n" +
                 body + "</BODY></HTML>\n");
  Written book = SearchBook();
  book.folder = folder;
  Open(book);
  const auto phrase = [&] {
    const std::optional<HtmlDocument> page = W().TextView->get_Document();
    const std::optional<HtmlElement> element = page ? page->getElementById("t0_2") : std::nullopt;
    return element ? element->get_innerText() : std::string();
  };
  ASSERT_TRUE(PumpUntil([&] { return !phrase().empty(); }, 20000));
  EXPECT_EQ(phrase(), "Привет мир");
  EXPECT_EQ(Search(kCmdSearchText, "мир"), "1 Treffer.");
  EXPECT_EQ(HitRows(), (std::vector<int>{book.ParRow(0, 2)}));
  EXPECT_EQ(Search(kCmdSearchBook, "МИР"), "1 Treffer.");
  EXPECT_EQ(HitRows(), (std::vector<int>{book.ParRow(0, 2)}));
}

TEST_F(Searches, HeadingSearchListsHeadingsAsWritten) {
  Open(SearchBook());
  EXPECT_EQ(Search(kCmdSearchHeadings, "CHAPTER"), "2 Treffer.");
  EXPECT_EQ(W().SearchHitEntries(),
            (std::vector<std::string>{"Second chapter.", "Third chapter with a needle."}));
  fx.SendCommand(kCmdNextSearchHit);
  EXPECT_EQ(Heading(), 1);
  EXPECT_EQ(Mark(), SearchBook().ParRow(1, 0));
}

// Japanese is written without blanks: one character is a word there, and a
// term; one Latin letter still is not.
TEST_F(Searches, OneCharacterOfAScriptWithoutBlanksIsATerm) {
  static const Written book = [] {
    spoken_book::Book b;
    b.title = "\u4E8C\u3064\u306E\u7AE0";
    b.identifier = "kel-search-ja-0001";
    b.headings = {
        {1, {"\u4E00", "a b c."}, "j0.mp3"},
        {1, {"\u4E8C", "\u3054\u3093\u306F\u4E8C\u3064\u3002"}, "j1.mp3"},
        {1, {"\u7B2C\u4E8C\u7AE0", "\u4E09\u3064\u3002"}, "j2.mp3"},
    };
    return spoken_book::Write(SharedBooks().Path() + "search-ja/", b);
  }();
  Open(book);
  EXPECT_EQ(Search(kCmdSearchHeadings, "\u4E8C"), "2 Treffer.");
  EXPECT_EQ(W().SearchHitEntries(), (std::vector<std::string>{"\u4E8C", "\u7B2C\u4E8C\u7AE0"}));
  EXPECT_EQ(Search(kCmdSearchBook, "\u3054"), "1 Treffer.");
  EXPECT_EQ(HitRows(), (std::vector<int>{book.ParRow(1, 1)}));
  EXPECT_EQ(Search(kCmdSearchBook, "a"), "") << "no count message";
  EXPECT_EQ(W().SearchHitList.GetItemCount(), 0);
}

TEST_F(Searches, OneKanjiHeadingInTheRealBook) {
  const std::string folder = std::string(KEL_SHARED_BOOKS_DIR) + "/gongitsune-ja/";
  if (!std::filesystem::exists(folder + "ncc.html")) GTEST_SKIP() << "no book at " << folder;
  ASSERT_NO_FATAL_FAILURE(OpenFolder(folder));
  EXPECT_EQ(Search(kCmdSearchHeadings, "\u4E8C"), "1 Treffer.");
  EXPECT_EQ(W().SearchHitEntries(), (std::vector<std::string>{"\u4E8C"}));
  fx.SendCommand(kCmdNextSearchHit);
  EXPECT_EQ(W().TocTree->ItemText(W().TocTree->GetSelection()), "\u4E8C");
}

TEST_F(Searches, HeadingHitsAfterASearchInTheTextAreAllReached) {
  Open(SearchBook());
  const Written& book = SearchBook();
  ASSERT_EQ(Search(kCmdSearchText, "needle"), "4 Treffer.");
  ASSERT_EQ(Search(kCmdSearchHeadings, "chapter"), "2 Treffer.");
  // Each jump changes the heading; the heading hits stay for the next one.
  fx.SendCommand(kCmdNextSearchHit);
  EXPECT_EQ(Heading(), 1);
  EXPECT_EQ(W().SearchHitList.GetItemCount(), 2);
  EXPECT_EQ(HitStates(), (std::vector<bool>{true, false}));
  fx.SendCommand(kCmdNextSearchHit);
  EXPECT_EQ(Heading(), 2);
  EXPECT_EQ(Mark(), book.ParRow(2, 0));
  EXPECT_EQ(HitStates(), (std::vector<bool>{false, true}));
  fx.SendCommand(kCmdPreviousSearchHit);
  EXPECT_EQ(Heading(), 1);
  // The in-text search again: its hits end with the heading, as before.
  W().SelectHeadingById(0);
  ASSERT_EQ(Search(kCmdSearchText, "needle"), "4 Treffer.");
  W().SelectHeadingById(1);
  EXPECT_EQ(W().SearchHitList.GetItemCount(), 0);
}

TEST_F(Searches, JapaneseWordInTheRealBook) {
  const std::string folder = std::string(KEL_SHARED_BOOKS_DIR) + "/gongitsune-ja/";
  if (!std::filesystem::exists(folder + "ncc.html")) GTEST_SKIP() << "no book at " << folder;
  ASSERT_NO_FATAL_FAILURE(OpenFolder(folder));
  const std::string message = Search(kCmdSearchBook, "ごん");
  EXPECT_NE(message, "0 Treffer.");
  EXPECT_GT(W().SearchHitList.GetItemCount(), 0);
}

}  // namespace

namespace {

using PanelLists = Reading;

TEST_F(PanelLists, BookmarksShowInThePanelAndAPickThereJumps) {
  Open(SharedStandardBook());
  const Written& book = SharedStandardBook();
  GoTo(book.ParRow(2, 1));
  fx.SendCommand(kCmdSetBookmark);
  GoTo(book.ParRow(0, 1));
  fx.SendCommand(kCmdSetBookmark);
  fx.ClickButton(kIdButtonBookmarks);
  ASSERT_NE(W().Panel, nullptr);
  EXPECT_EQ(W().Panel->PanelCode(), kPanelBookmarks);
  wxListBox* list = W().Panel->BookmarkList();
  ASSERT_EQ(list->GetCount(), 2u);
  EXPECT_EQ(list->GetString(0).utf8_string(), W().BookmarkList.GetItemText(0, bookmark_col::kTitle));
  ASSERT_TRUE(W().Panel->OnBookmarkChosen);
  W().Panel->OnBookmarkChosen(0);
  EXPECT_EQ(Mark(), book.ParRow(2, 1));
  EXPECT_TRUE(Enabled(kCmdDeleteBookmark));
  W().Panel->ClosePanel();
}

TEST_F(PanelLists, ABookClosedLeavesThePanelsListsEmptyAndDisabled) {
  Open(SearchBook());
  fx.SendCommand(kCmdSetBookmark);
  Search(kCmdSearchBook, "needle");
  fx.SendCommand(kCmdNextSearchHit);
  CChild& panel = *W().Panel;
  panel.SetEntries(kPanelGroups, {"Gruppe A"});
  for (int code : {kPanelBookmarks, kPanelSearchTerms}) {
    fx.ClickButton(code == kPanelBookmarks ? kIdButtonBookmarks : kIdButtonSearches);
    ASSERT_GT(static_cast<wxListBox*>(panel.Control(code))->GetCount(), 0u) << code;
    panel.ClosePanel();
    panel.Hide();
  }
  W().ResetBookView();
  for (int code : {kPanelBookmarks, kPanelGroups, kPanelSearchTerms}) {
    EXPECT_EQ(static_cast<wxListBox*>(panel.Control(code))->GetCount(), 0u) << code;
    EXPECT_FALSE(panel.Control(code)->IsEnabled()) << code;
  }
  EXPECT_EQ(W().CurrentSearchHit, -1);
  EXPECT_EQ(W().CurrentBookmark, -1);
}

}  // namespace
