// The main road on the real main window: a book opened through the file
// dialog or the last-book file, its title clip, its phrases one after the
// other with the phrase marked in the page, moving by phrase and heading, and
// resuming where the reader stopped. Real WebKit and GStreamer; the audio
// goes to a sink that needs no sound card (or is captured and compared).
#include <gtest/gtest.h>
#include <wx/dataview.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/prompts.h"
#include "platform/text_view.h"
#include "player/app/control_ids.h"
#include "player/app/main_window.h"
#include "player/app/toc_tree_view.h"
#include "player/app/ui_texts.h"
#include "player/book/folders.h"
#include "support/book_spoken_book.h"
#include "support/gui_audio_fixtures.h"
#include "support/gui_main_window.h"
#include "support/temp_folder.h"
#include "support/wx_test_env.h"

namespace {

using spoken_book::SharedStandardBook;
using spoken_book::Written;

std::string RealBook(const std::string& name) {
  const std::string folder = std::string(KEL_SHARED_BOOKS_DIR) + "/" + name + "/";
  return std::filesystem::exists(folder + "ncc.html") ? folder : std::string();
}

class Playback : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fx.SeedReturningReader()); }

  CFennick2Dlg& W() { return fx.Window(); }
  int Mark() { return W().ParList.GetSelectionMark(); }
  int Heading() { return toc::HeadingIndex(W().TocTree, W().TocTree->GetSelection()); }
  int PlayState() { return W().MediaPlayer.get_playState(); }
  double Position() { return W().MediaPlayer.get_controls()->get_currentPosition(); }
  std::string Cell(int row, int column) { return W().ParList.GetItemText(row, column); }
  std::string CurrentText() { return W().CurrentTextField->GetValue().utf8_string(); }

  void OpenThroughDialog(const std::string& folder) {
    prompts::QueueAnswer(folder + "ncc.html");
    fx.SendCommand(kCmdOpenBook);
  }

  // Runs a script in the shown page while no marking may start.
  std::optional<std::string> PageScript(const std::string& script) {
    W().PageScriptsBusy = true;
    const auto result = W().TextView->RunScript(script);
    W().PageScriptsBusy = false;
    return result;
  }

  // The ids of the elements that hold a phrase mark in the shown page.
  std::string MarkedIds() {
    const auto ids = PageScript(
        "Array.from(document.querySelectorAll('[data-kel-phrase]'))"
        ".filter(e => /background-color/i.test(e.getAttribute('style')))"
        ".map(e => e.id).join(',')");
    return ids ? *ids : "<no page>";
  }

  // Waits until the page marks exactly the phrase at the reading position
  // (each look holds the marking off while it runs: see PageScript).
  bool MarkedAtReadingPosition(int timeout_ms) {
    return PumpUntilEvery([&] { return MarkedIds() == Cell(Mark(), par_col::kFragment); }, 40, timeout_ms);
  }

  MainWindowFixture fx;
};

// --- opening, title clip, phrases in turn, the page mark -------------------

TEST_F(Playback, OpensThroughTheFileDialogPlaysTheTitleAndThePhrasesInTurn) {
  struct Case {
    std::string folder;
    int phrases;  // phrases of the first heading to follow
  } cases[] = {{SharedStandardBook().folder, 3}, {RealBook("dontworrybehappy-en-tts"), 3}};
  for (const Case& c : cases) {
    if (c.folder.empty()) continue;  // the real books are not there
    SCOPED_TRACE(c.folder);
    TempFolder scratch;
    audio_fixtures::Capture capture(scratch.Path() + "title.raw");
    setenv("KEL_ORVANE_AUDIO_SINK", capture.Sink(true).c_str(), 1);
    OpenThroughDialog(c.folder);
    setenv("KEL_ORVANE_AUDIO_SINK", "fakesink sync=true", 1);
    ASSERT_TRUE(W().BookOpen);
    ASSERT_FALSE(prompts::Asked().empty());
    EXPECT_EQ(prompts::Asked().front(), "open\t" + UiTexts[41] + "\tncc.html");

    // The title clip was heard in full before the reading started.
    const std::vector<int16_t> title = capture.Samples();
    const double titleSeconds =
        std::atof(Cell(0, par_col::kEnd).c_str()) - std::atof(Cell(0, par_col::kBegin).c_str());
    EXPECT_GT(title.size(), 0.9 * titleSeconds * audio_fixtures::kCaptureRate);
    EXPECT_GT(audio_fixtures::Rms(title, 0, title.size()), 100.0);

    // The phrases of the first heading follow each other, each marked in the
    // page while it is heard and repeated in the current-text field. (The
    // page itself comes a moment after the first phrase has started.)
    ASSERT_TRUE(MarkedAtReadingPosition(8000))
        << "marked " << MarkedIds() << " at " << W().TextView->get_LocationName() << ", start page "
        << W().StartPageShown << ", fragment " << W().CurrentFragment << ": "
        << PageScript("document.getElementById('" + W().CurrentFragment + "').outerHTML").value_or("?");
    for (int row = Mark(); row < c.phrases; ++row) {
      ASSERT_TRUE(PumpUntil([&] { return Mark() == row; }, 15000)) << "row " << row << ", mark " << Mark();
      ASSERT_TRUE(MarkedAtReadingPosition(1000)) << "row " << row << ": marked " << MarkedIds();
      ASSERT_EQ(Mark(), row);
      const double begin = std::atof(Cell(row, par_col::kBegin).c_str());
      const double end = std::atof(Cell(row, par_col::kEnd).c_str());
      EXPECT_GE(Position(), begin - 0.05);
      EXPECT_LE(Position(), end + 0.25);
      const auto text =
          PageScript("document.getElementById('" + Cell(row, par_col::kFragment) + "').innerText");
      ASSERT_TRUE(text.has_value());
      EXPECT_EQ(CurrentText(), *text);
    }
    EXPECT_EQ(Heading(), 0);
  }
}

TEST_F(Playback, ContiguousClipsPlayOnWithoutAGap) {
  const Written& book = SharedStandardBook();
  TempFolder scratch;
  audio_fixtures::Capture capture(scratch.Path() + "phrases.raw");
  std::atomic<int> starts{0};
  // Every start or seek of the player is counted, and its sound captured.
  W().MediaPlayer.SetAudioSink(capture.Sink(true));
  W().MediaPlayer.SetFirstBufferProbe([&](double) { ++starts; });
  OpenThroughDialog(book.folder);
  // Counted from the moment the first phrase is heard: its clip sought to
  // at the open has landed once the position runs on past its beginning (the
  // player gives the target while a seek is on its way).
  ASSERT_TRUE(PumpUntil(
      [&] {
        return Mark() == 0 && PlayState() == COcx1_player::kPlaying && starts > 0 &&
               Position() > std::atof(Cell(0, par_col::kBegin).c_str()) + 0.05;
      },
      15000));
  const int startsAtFirst = starts;
  ASSERT_TRUE(PumpUntil([&] { return Mark() == 2; }, 15000));
  PumpFor(300);
  W().MediaPlayer.SetFirstBufferProbe(nullptr);
  // No seek and no new start between the three phrases of one file.
  EXPECT_EQ(starts, startsAtFirst);

  // The captured sound is the file's own sound across both boundaries: the
  // offset between the two stays the same before and after each of them.
  const std::vector<int16_t> reference =
      spoken_book::SourceSamples(book, "a0.mp3", audio_fixtures::kCaptureRate);
  const std::vector<int16_t> heard = capture.Samples();
  const int rate = audio_fixtures::kCaptureRate;
  ASSERT_GT(heard.size(), static_cast<size_t>(rate));
  // Where the capture sits in the file: found on its first half second of voice.
  double correlation = 0;
  const long offset =
      audio_fixtures::BestLag(heard, rate / 10, rate / 4, reference, rate / 10, rate / 2, &correlation);
  ASSERT_GT(correlation, 0.6);
  for (int boundary = 1; boundary <= 2; ++boundary) {
    const double at = book.clips[0][boundary].Begin();
    for (double side : {-0.15, 0.05}) {
      const long in_file = static_cast<long>((at + side) * rate);
      const long in_capture = in_file - offset;
      ASSERT_GT(in_capture, 0);
      ASSERT_LT(static_cast<size_t>(in_capture + rate / 10), heard.size());
      const long lag = audio_fixtures::BestLag(heard, static_cast<size_t>(in_capture), rate / 10, reference,
                                               in_file, rate / 20, &correlation);
      EXPECT_LE(std::abs(lag), 3) << "boundary " << boundary << (side < 0 ? " before" : " after");
      EXPECT_GT(correlation, 0.6) << "boundary " << boundary << (side < 0 ? " before" : " after");
    }
  }
}

// --- moving by phrase and by heading -----------------------------------------

TEST_F(Playback, PhraseCommandsStayWithinTheHeading) {
  const Written& book = SharedStandardBook();
  OpenThroughDialog(book.folder);
  ASSERT_TRUE(PumpUntil([&] { return Mark() == 0; }, 5000));
  W().AutoPlay = false;

  fx.SendCommand(kCmdPreviousPhrase);  // before the first phrase there is none
  EXPECT_EQ(Mark(), 0);
  W().ForceSeek = false;
  fx.SendCommand(kCmdNextPhrase);
  EXPECT_EQ(Mark(), 1);
  EXPECT_FALSE(W().ForceSeek);  // the jump sought
  EXPECT_NEAR(Position(), book.clips[0][1].Begin(), 0.05);
  fx.SendCommand(kCmdNextPhrase);
  EXPECT_EQ(Mark(), 2);
  fx.SendCommand(kCmdNextPhrase);  // the heading's last phrase: the next one is another heading's
  EXPECT_EQ(Mark(), 2);
  EXPECT_TRUE(W().ForceSeek);  // kept for the next phrase started
  fx.SendCommand(kCmdPreviousPhrase);
  EXPECT_EQ(Mark(), 1);

  W().SelectHeadingById(2);
  EXPECT_EQ(Heading(), 2);
  EXPECT_EQ(Mark(), book.ParRow(2, 0));
  fx.SendCommand(kCmdPreviousPhrase);
  EXPECT_EQ(Mark(), book.ParRow(2, 0));
  // The heading continues the file of the heading before it: it plays from its own clip.
  ASSERT_TRUE(PumpUntil([&] { return PlayState() == COcx1_player::kPlaying; }, 3000));
  EXPECT_NEAR(Position(), book.clips[2][0].Begin(), 0.3);
}

TEST_F(Playback, AutomaticPlaybackGoesOnWithTheNextHeading) {
  const Written& book = SharedStandardBook();
  OpenThroughDialog(book.folder);
  ASSERT_TRUE(PumpUntil([&] { return Mark() == 0; }, 5000));
  // Heading 0 ends with its file; heading 1 ends where heading 2 goes on in
  // the same file; the last heading ends the book, which starts over.
  int previous = Mark();
  bool inOrder = true;
  for (int heading : {1, 2, 3, 0}) {
    ASSERT_TRUE(PumpUntil(
        [&] {
          if (Mark() != previous && Mark() != previous + 1 && Mark() != 0) inOrder = false;
          previous = Mark();
          return Mark() == book.ParRow(heading, 0);
        },
        20000))
        << "heading " << heading << ", mark " << Mark();
    EXPECT_EQ(Heading(), heading);
    ASSERT_TRUE(PumpUntil([&] { return PlayState() == COcx1_player::kPlaying; }, 3000));
    EXPECT_NEAR(Position(), book.clips[heading][0].Begin(), 0.3) << "heading " << heading;
  }
  EXPECT_TRUE(inOrder);
}

TEST_F(Playback, WithoutAutomaticPlaybackTheHeadingEndsPausedAtItsFirstPhrase) {
  const Written& book = SharedStandardBook();
  OpenThroughDialog(book.folder);
  ASSERT_TRUE(PumpUntil([&] { return Mark() == 0; }, 5000));
  W().AutoPlay = false;
  // Heading 3 has a file of its own; heading 1's file goes on with heading 2.
  for (int heading : {3, 1}) {
    W().SelectHeadingById(heading);
    const int last = book.ParRow(heading, static_cast<int>(book.clips[heading].size()) - 1);
    ASSERT_TRUE(PumpUntil([&] { return Mark() == last; }, 15000)) << "heading " << heading;
    ASSERT_TRUE(PumpUntil(
        [&] { return Mark() == book.ParRow(heading, 0) && PlayState() == COcx1_player::kPaused; }, 15000))
        << "heading " << heading << ", mark " << Mark() << ", state " << PlayState();
    EXPECT_EQ(Heading(), heading);
    PumpFor(400);  // and it stays there
    EXPECT_EQ(Mark(), book.ParRow(heading, 0));
    EXPECT_EQ(PlayState(), COcx1_player::kPaused);
    EXPECT_NEAR(Position(), book.clips[heading][0].Begin(), 0.1);
  }
}

TEST_F(Playback, ALinkToASmilFileInThePageJumpsThere) {
  const Written& book = SharedStandardBook();
  OpenThroughDialog(book.folder);
  ASSERT_TRUE(MarkedAtReadingPosition(8000));
  // Clicked as a reader would, once the script that finds the link has ended.
  ASSERT_TRUE(
      PageScript("setTimeout(() => document.querySelector('a[href=\"h2.smil#p2_1\"]').click(), 0); 'ok'"));
  ASSERT_TRUE(PumpUntil([&] { return Mark() == book.ParRow(2, 1); }, 5000)) << "mark " << Mark();
  EXPECT_EQ(Heading(), 2);
  EXPECT_NEAR(Position(), book.clips[2][1].Begin(), 0.3);
  EXPECT_TRUE(MarkedAtReadingPosition(2000)) << MarkedIds();
  // The page itself stayed.
  EXPECT_EQ(W().TextView->get_LocationName(), book.folder + "text.html");
}

TEST_F(Playback, PhrasesOfSkippedKindsAreNeitherShownNorPlayed) {
  const std::string folder = RealBook("mountains-skip-en-win1252");
  if (folder.empty()) GTEST_SKIP() << "the real books are not there";
  OpenThroughDialog(folder);
  ASSERT_TRUE(W().BookOpen);
  W().SkipSidebars = true;
  W().SkipPageNumbers = true;  // producer's notes and footnotes are heard
  W().AutoPlay = false;
  int kept = 0, skippedOver = 0;
  for (int heading : {2, 3, 5}) {
    W().SelectHeadingById(heading);
    for (int step = 0; step < 12; ++step) {
      const int before = Mark();
      fx.SendCommand(kCmdNextPhrase);
      const int mark = Mark();
      const bool last = Cell(mark + 1, par_col::kTreeId) != Cell(mark, par_col::kTreeId);
      const std::string skip = Cell(mark, par_col::kSkip);
      // Only the heading's last row can hold the reading position on a skipped kind.
      if (!last) {
        EXPECT_TRUE(skip != "sidebar" && skip != "pagenumber") << "row " << mark << " " << skip;
      }
      if (skip == "prodnote") ++kept;
      skippedOver += mark - before > 1;
      EXPECT_EQ(W().CurrentFragment, Cell(mark, par_col::kFragment));
    }
  }
  EXPECT_GT(kept, 0);
  EXPECT_GT(skippedOver, 0);
}

}  // namespace
