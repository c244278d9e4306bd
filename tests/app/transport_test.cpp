// The reader's control of the audio on the real main window: pause and
// continue, stop, mute, winding, the speed and volume steps with their ends,
// the play and mute buttons' looks, the reading options behind the menu's
// check marks, and the style and colour of the marks with the colour dialog.
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/slider.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/prompts.h"
#include "platform/text_view.h"
#include "player/app/control_ids.h"
#include "player/app/main_window.h"
#include "player/app/popup_panel.h"
#include "player/app/ui_texts.h"
#include "player/book/folders.h"
#include "support/book_spoken_book.h"
#include "support/gui_audio_fixtures.h"
#include "support/gui_main_window.h"
#include "support/temp_folder.h"
#include "support/wx_test_env.h"

namespace {

using spoken_book::SharedBooks;
using spoken_book::SharedStandardBook;
using spoken_book::Written;

// One heading of six phrases in one file; phrases 2 and 4 are a footnote and
// a sidebar.
const Written& KindsBook() {
  static const Written book = [] {
    spoken_book::Book b;
    b.title = "Kinds test book";
    b.identifier = "kel-kinds-0001";
    b.headings = {{1,
                   {"Kinds.", "A plain sentence.", "A footnote sentence.", "Plain again.",
                    "A sidebar sentence.", "The end."},
                   "k0.mp3"}};
    b.kinds = {{0, 2, "footnote"}, {0, 4, "sidebar"}};
    return spoken_book::Write(SharedBooks().Path() + "kinds/", b);
  }();
  return book;
}

bool SameBitmap(const wxBitmap& a, const wxBitmap& b) {
  if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize()) return false;
  const wxImage ia = a.ConvertToImage(), ib = b.ConvertToImage();
  return std::memcmp(ia.GetData(), ib.GetData(), static_cast<size_t>(ia.GetWidth()) * ia.GetHeight() * 3) ==
         0;
}

class Transport : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fx.SeedReturningReader()); }

  CFennick2Dlg& W() { return fx.Window(); }
  int Mark() { return W().ParList.GetSelectionMark(); }
  int PlayState() { return W().MediaPlayer.get_playState(); }
  double Position() { return W().MediaPlayer.get_controls()->get_currentPosition(); }
  COcx1_player::IWMPSettings& Settings() { return *W().MediaPlayer.get_settings(); }
  std::string Cell(int row, int column) { return W().ParList.GetItemText(row, column); }

  void Open(const std::string& folder) {
    prompts::QueueAnswer(folder + "ncc.html");
    fx.SendCommand(kCmdOpenBook);
    ASSERT_TRUE(W().BookOpen);
    ASSERT_TRUE(PumpUntil([&] { return PlayState() == COcx1_player::kPlaying && Mark() >= 0; }, 10000));
  }

  // The play or mute button shows the two bitmaps.
  bool Shows(int button, int normal, int focus) {
    wxBitmapButton* b = W().Button(button);
    return SameBitmap(b->GetBitmapLabel(), CFennick2Dlg::LoadButtonBitmap(normal)) &&
           SameBitmap(b->GetBitmapFocus(), CFennick2Dlg::LoadButtonBitmap(focus));
  }

  // The style attribute of the mark on the phrase at the reading position.
  std::string MarkStyle() {
    W().PageScriptsBusy = true;
    const auto style = W().TextView->RunScript(
        "(() => { const e = document.getElementById('" + Cell(Mark(), par_col::kFragment) +
        "'); return e && e.hasAttribute('data-kel-phrase') ? e.getAttribute('style') : ''; })()");
    W().PageScriptsBusy = false;
    return style.value_or("<no page>");
  }

  bool Checked(int id) { return W().GetMenuBar()->FindItem(id)->IsChecked(); }

  // An item chosen in the open menu, in the toolkit's order: a check item's
  // tick is turned first, then the menu sends the command.
  void ChooseFromMenu(int id) {
    wxMenuItem* item = W().GetMenuBar()->FindItem(id);
    ASSERT_NE(item, nullptr);
    if (item->GetKind() == wxITEM_CHECK) item->Check(!item->IsChecked());
    if (item->GetKind() == wxITEM_RADIO) item->Check(true);
    item->GetMenu()->SendEvent(id, item->IsCheckable() ? item->IsChecked() : -1);
  }

  // Where the panel's two sliders stand.
  int VolumeSlider() { return W().Panel->VolumeSlider()->GetValue(); }
  int SpeedSlider() { return W().Panel->SpeedSlider()->GetValue(); }

  MainWindowFixture fx;
};

TEST_F(Transport, SpeedStepsReachTwoUpwardAndPointSixDownward) {
  Open(SharedStandardBook().folder);
  fx.SendCommand(kCmdSpeedNormal);
  EXPECT_DOUBLE_EQ(Settings().get_rate(), 1.0);
  EXPECT_EQ(SpeedSlider(), 10);
  // Each step moves the panel's speed slider along (fastest at its top).
  for (int i = 0; i < 7; ++i) {
    fx.SendCommand(kCmdSpeedUp);
    EXPECT_EQ(SpeedSlider(), std::max(0, 8 - 2 * i)) << "step " << i;
  }
  EXPECT_NEAR(Settings().get_rate(), 2.0, 1e-9);
  EXPECT_NEAR(W().PlaybackRate, 2.0, 1e-9);
  fx.SendCommand(kCmdSpeedNormal);
  EXPECT_DOUBLE_EQ(W().PlaybackRate, 1.0);
  EXPECT_EQ(SpeedSlider(), 10);
  for (int i = 0; i < 5; ++i) fx.SendCommand(kCmdSpeedDown);
  EXPECT_NEAR(Settings().get_rate(), 0.6, 1e-9);
  EXPECT_NEAR(W().PlaybackRate, 0.6, 1e-9);
  EXPECT_EQ(SpeedSlider(), 14);
  // A slider left elsewhere is put back where the player's rate says by the
  // next command that looks at the player.
  W().Panel->SetSpeedPosition(3);
  fx.SendCommand(kCmdPauseContinue);
  EXPECT_EQ(SpeedSlider(), 14);
  fx.SendCommand(kCmdPauseContinue);
  // A rate of 1.9 (the speed slider's) goes up to 2.1, as given.
  W().SetPlayerRate(1.9);
  fx.SendCommand(kCmdSpeedUp);
  EXPECT_NEAR(Settings().get_rate(), 2.1, 1e-9);
  fx.SendCommand(kCmdSpeedUp);
  EXPECT_NEAR(Settings().get_rate(), 2.1, 1e-9);
  // The rate stays when the next phrase seeks.
  fx.SendCommand(kCmdNextPhrase);
  EXPECT_NEAR(Settings().get_rate(), 2.1, 1e-9);
}

TEST_F(Transport, VolumeStepsStopAtSilenceAndAtTheTop) {
  Open(SharedStandardBook().folder);
  fx.SendCommand(kCmdVolumeNormal);
  EXPECT_EQ(Settings().get_volume(), 50);
  EXPECT_EQ(VolumeSlider(), 5);
  // The panel's volume slider follows every step (loudest at its top).
  for (int i = 0; i < 7; ++i) {
    fx.SendCommand(kCmdVolumeUp);
    EXPECT_EQ(VolumeSlider(), std::max(0, 4 - i)) << "step up " << i;
  }
  EXPECT_EQ(Settings().get_volume(), 100);
  EXPECT_EQ(W().PlaybackVolume, 100);
  for (int i = 0; i < 12; ++i) {
    fx.SendCommand(kCmdVolumeDown);
    EXPECT_EQ(VolumeSlider(), std::min(10, i + 1)) << "step down " << i;
  }
  EXPECT_EQ(Settings().get_volume(), 0);
  EXPECT_EQ(W().PlaybackVolume, 0);
  fx.SendCommand(kCmdVolumeUp);
  EXPECT_EQ(Settings().get_volume(), 10);
  EXPECT_EQ(VolumeSlider(), 9);
  fx.SendCommand(kCmdVolumeNormal);
  EXPECT_EQ(W().PlaybackVolume, 50);
  EXPECT_EQ(VolumeSlider(), 5);
  // The mute button and the stop button put a slider left elsewhere back.
  W().Panel->SetVolumePosition(0);
  fx.ClickButton(kIdButtonMute);
  EXPECT_EQ(VolumeSlider(), 5);
  fx.ClickButton(kIdButtonMute);
  W().Panel->SetVolumePosition(8);
  fx.ClickButton(kIdButtonStop);
  EXPECT_EQ(VolumeSlider(), 5);
}

TEST_F(Transport, WindingMovesByAThousandthOfTheFileAndNotBeforeItsStart) {
  Open(SharedStandardBook().folder);
  fx.SendCommand(kCmdPauseContinue);
  ASSERT_EQ(PlayState(), COcx1_player::kPaused);
  ASSERT_TRUE(PumpUntil([&] { return W().MediaPlayer.get_openState() == COcx1_player::kMediaOpen; }, 5000));
  const double duration = W().MediaPlayer.get_currentMedia()->get_duration();
  ASSERT_GT(duration, 1.0);
  W().MediaPlayer.get_controls()->put_currentPosition(0.5);
  fx.SendCommand(kCmdWindForward);
  EXPECT_NEAR(Position(), 0.5 + duration / 1000.0, 1e-6);
  fx.ClickButton(kIdButtonForward);
  EXPECT_NEAR(Position(), 0.5 + 2 * duration / 1000.0, 1e-6);
  fx.SendCommand(kCmdWindBackward);
  fx.ClickButton(kIdButtonRewind);
  EXPECT_NEAR(Position(), 0.5, 1e-6);
  // Closer to the start than one step: the file's start.
  W().MediaPlayer.get_controls()->put_currentPosition(duration / 4000.0);
  fx.SendCommand(kCmdWindBackward);
  EXPECT_DOUBLE_EQ(Position(), 0.0);
}

TEST_F(Transport, PauseContinuesAtTheSamePlaceAndTheButtonsShowTheState) {
  Open(SharedStandardBook().folder);
  ASSERT_TRUE(PumpUntil([&] { return Shows(kIdButtonPlay, 163, 162); }, 5000))
      << "the pause symbol while playing";
  EXPECT_TRUE(Shows(kIdButtonMute, 159, 158));
  ASSERT_TRUE(PumpUntil([&] { return Position() > 0.3; }, 5000));
  fx.SendCommand(kCmdPauseContinue);
  EXPECT_EQ(PlayState(), COcx1_player::kPaused);
  ASSERT_TRUE(PumpUntil([&] { return Shows(kIdButtonPlay, 165, 164); }, 5000))
      << "the play symbol while paused";
  const double pausedAt = Position();
  const int pausedMark = Mark();
  PumpFor(300);
  EXPECT_NEAR(Position(), pausedAt, 0.01);
  fx.ClickButton(kIdButtonPlay);
  EXPECT_EQ(PlayState(), COcx1_player::kPlaying);
  ASSERT_TRUE(PumpUntil([&] { return Position() > pausedAt + 0.1; }, 5000));
  EXPECT_LT(Position(), pausedAt + 1.0);
  EXPECT_EQ(Mark(), pausedMark);
  EXPECT_TRUE(PumpUntil([&] { return Shows(kIdButtonPlay, 163, 162); }, 5000));
  // The mute button follows the player's mute setting.
  fx.ClickButton(kIdButtonMute);
  EXPECT_TRUE(Settings().get_mute());
  EXPECT_TRUE(Shows(kIdButtonMute, 161, 160));
  fx.ClickButton(kIdButtonMute);
  EXPECT_FALSE(Settings().get_mute());
  EXPECT_TRUE(Shows(kIdButtonMute, 159, 158));
}

TEST_F(Transport, PausedAudioGoesOnFromTheSamePlace) {
  const Written& book = SharedStandardBook();
  TempFolder scratch;
  audio_fixtures::Capture capture(scratch.Path() + "heard.raw");
  W().MediaPlayer.SetAudioSink(capture.Sink(true));
  Open(book.folder);
  ASSERT_TRUE(PumpUntil([&] { return Position() > 0.6; }, 5000));
  fx.SendCommand(kCmdPauseContinue);
  const double pausedAt = Position();
  // Nothing is heard while paused (what was on its way to the sink aside).
  PumpFor(200);
  capture.Clear();
  PumpFor(500);
  EXPECT_LT(capture.Samples().size(), static_cast<size_t>(audio_fixtures::kCaptureRate / 20));
  capture.Clear();
  fx.SendCommand(kCmdPauseContinue);
  const int rate = audio_fixtures::kCaptureRate;
  ASSERT_TRUE(PumpUntil([&] { return capture.Samples().size() > static_cast<size_t>(rate / 2); }, 5000));
  // What is heard first is the file's sound from where it paused.
  const std::vector<int16_t> heard = capture.Samples();
  const std::vector<int16_t> source = spoken_book::SourceSamples(book, "a0.mp3", rate);
  double correlation = 0;
  const long lag =
      audio_fixtures::BestLag(heard, rate / 50, rate / 5, source,
                              static_cast<long>(pausedAt * rate) + rate / 50, rate / 5, &correlation);
  EXPECT_GT(correlation, 0.6);
  EXPECT_LT(std::abs(lag), rate / 20) << "went on " << static_cast<double>(lag) / rate << " s away";
}

TEST_F(Transport, MuteSilencesAndStopStops) {
  TempFolder scratch;
  audio_fixtures::Capture capture(scratch.Path() + "heard.raw");
  W().MediaPlayer.SetAudioSink(capture.Sink(true));
  Open(SharedStandardBook().folder);
  const auto heardFor = [&](double seconds) {
    capture.Clear();
    const size_t want = static_cast<size_t>(seconds * audio_fixtures::kCaptureRate);
    EXPECT_TRUE(PumpUntil([&] { return capture.Samples().size() >= want; }, 10000)) << "awaited sound";
    const std::vector<int16_t> heard = capture.Samples();
    // The first tenth may still be what was under way before.
    return audio_fixtures::Rms(heard, audio_fixtures::kCaptureRate / 10, heard.size());
  };
  EXPECT_GT(heardFor(0.6), 100.0);
  fx.ClickButton(kIdButtonMute);
  EXPECT_LT(heardFor(0.6), 1.0);
  fx.ClickButton(kIdButtonMute);
  EXPECT_GT(heardFor(0.6), 100.0);

  const int mark = Mark();
  const int heading = W().HeadingList.GetSelectionMark();
  fx.ClickButton(kIdButtonStop);
  EXPECT_EQ(PlayState(), COcx1_player::kStopped);
  EXPECT_TRUE(PumpUntil([&] { return Shows(kIdButtonPlay, 165, 164); }, 5000));
  capture.Clear();
  // Stopped for good: no sound, and the reading position does not go on.
  PumpFor(800);
  EXPECT_LT(capture.Samples().size(), static_cast<size_t>(audio_fixtures::kCaptureRate / 10));
  EXPECT_EQ(PlayState(), COcx1_player::kStopped);
  EXPECT_EQ(Mark(), mark);
  EXPECT_EQ(W().HeadingList.GetSelectionMark(), heading);
  // Continuing starts the phrase at the reading position again.
  fx.SendCommand(kCmdPauseContinue);
  EXPECT_TRUE(PumpUntil([&] { return PlayState() == COcx1_player::kPlaying; }, 5000));
  const double begin = std::atof(Cell(mark, par_col::kBegin).c_str());
  EXPECT_GE(Position(), begin - 0.05);
  EXPECT_GT(heardFor(0.4), 100.0);
}

TEST_F(Transport, TheFourStylesAndAChosenColourShowOnTheNextPhrase) {
  Open(SharedStandardBook().folder);
  W().AutoPlay = false;
  struct Case {
    const char* name;
    int command;
    const char* answer;  // the colour dialog's, nullptr when there is none
    const char* style;   // in the mark's style attribute
    const char* color;   // HighlightColor afterwards
  } cases[] = {
      {"italic", kCmdHighlightItalic, nullptr,
       "font-style: italic; color: #000000; background-color: #ffffff", "#ff8000"},
      {"bold", kCmdHighlightBold, nullptr, "font-weight: bold; color: #000000; background-color: #ffffff",
       "#ff8000"},
      {"font colour", kCmdHighlightColour, "#00ff00", "color: #00ff00; background-color: #000000", "#00ff00"},
      {"background", kCmdHighlightBackground, "#0000ff", "background-color: #0000ff; color: #ffffff",
       "#0000ff"},
      // Cancelled: the background in blue stays.
      {"cancelled font colour", kCmdHighlightColour, "", "background-color: #0000ff; color: #ffffff",
       "#0000ff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prompts::Reset();
    if (c.answer) prompts::QueueAnswer(c.answer);
    fx.SendCommand(c.command);
    EXPECT_EQ(W().HighlightColor, c.color);
    for (int id : {kCmdHighlightBackground, kCmdHighlightItalic, kCmdHighlightBold, kCmdHighlightColour}) {
      const bool marked = std::string(c.style).rfind("background", 0) == 0    ? id == kCmdHighlightBackground
                          : std::string(c.style).rfind("color", 0) == 0       ? id == kCmdHighlightColour
                          : std::string(c.style).rfind("font-weight", 0) == 0 ? id == kCmdHighlightBold
                                                                              : id == kCmdHighlightItalic;
      EXPECT_EQ(Checked(id), marked) << "item " << id;
    }
    if (c.answer) {
      // The dialog starts from its own colour: orange for the background, white for the font.
      ASSERT_EQ(prompts::Asked().size(), 1u);
      EXPECT_EQ(prompts::Asked()[0],
                std::string("colour\t\t") + (c.command == kCmdHighlightBackground ? "#FF8000" : "#FFFFFF"));
    }
    // The next phrase shows it (the first heading's three phrases, then back).
    const int next = Mark() + 1 < 3 ? Mark() + 1 : 0;
    if (next == 0)
      W().SelectParRow(0);
    else
      fx.SendCommand(kCmdNextPhrase);
    ASSERT_EQ(Mark(), next);
    EXPECT_TRUE(PumpUntilEvery([&] { return MarkStyle() == c.style; }, 40, 15000))
        << "mark style " << MarkStyle();
  }
}

TEST_F(Transport, ColourDialogPausesOnlyAPlayingPlayerAndResumesWithAutoPlay) {
  Open(SharedStandardBook().folder);
  std::vector<int> states;
  W().MediaPlayer.SetPlayStateChangeHandler([&](int state) { states.push_back(state); });
  prompts::QueueAnswer("#123456");
  fx.SendCommand(kCmdHighlightBackground);
  // Paused, then playing again (after whatever the opening still had under way).
  const auto pausedThenPlaying = [&] {
    for (size_t i = 0; i + 1 < states.size(); ++i)
      if (states[i] == COcx1_player::kPaused && states[i + 1] == COcx1_player::kPlaying) return true;
    return false;
  };
  EXPECT_TRUE(PumpUntil(pausedThenPlaying, 5000));
  EXPECT_EQ(PlayState(), COcx1_player::kPlaying);
  EXPECT_EQ(W().HighlightColor, "#123456");
  // Paused by the reader: the dialog leaves it paused.
  fx.SendCommand(kCmdPauseContinue);
  prompts::QueueAnswer("");
  fx.SendCommand(kCmdHighlightColour);
  PumpFor(200);
  EXPECT_EQ(PlayState(), COcx1_player::kPaused);
  W().MediaPlayer.SetPlayStateChangeHandler([this](int state) { W().OnPlayStateChange(state); });
}

TEST_F(Transport, OptionTogglesFollowTheMenuCheckMarks) {
  Open(SharedStandardBook().folder);
  ASSERT_TRUE(Checked(kCmdAutoPlay));
  // The playback loop may clear AutoPlay and leave the mark: the mark decides.
  W().AutoPlay = false;
  fx.SendCommand(kCmdAutoPlay);
  EXPECT_FALSE(Checked(kCmdAutoPlay));
  EXPECT_FALSE(W().AutoPlay);
  fx.SendCommand(kCmdAutoPlay);
  EXPECT_TRUE(Checked(kCmdAutoPlay));
  EXPECT_TRUE(W().AutoPlay);
  struct Case {
    int command;
    bool CFennick2Dlg::*option;
  } cases[] = {{kCmdSkipFootnotes, &CFennick2Dlg::SkipFootnotes},
               {kCmdSkipSidebars, &CFennick2Dlg::SkipSidebars},
               {kCmdSkipProdnotes, &CFennick2Dlg::SkipProdnotes},
               {kCmdSkipPageNumbers, &CFennick2Dlg::SkipPageNumbers}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const bool before = Checked(c.command);
    fx.SendCommand(c.command);
    EXPECT_EQ(Checked(c.command), !before);
    EXPECT_EQ(W().*c.option, !before);
    fx.SendCommand(c.command);
    EXPECT_EQ(Checked(c.command), before);
    EXPECT_EQ(W().*c.option, before);
  }
}

TEST_F(Transport, SkipOptionsChangeWhatTheNextPhrasesPlay) {
  const Written& book = KindsBook();
  Open(book.folder);
  W().AutoPlay = false;
  ASSERT_TRUE(W().GetMenuBar()->IsEnabled(kCmdSkipFootnotes));
  ASSERT_TRUE(W().GetMenuBar()->IsEnabled(kCmdSkipSidebars));
  // The phrases heard from the first one on, by the next-phrase command.
  const auto walk = [&] {
    W().SelectParRow(0);
    std::vector<int> rows;
    for (int i = 0; i < 6 && Mark() < 5; ++i) {
      fx.SendCommand(kCmdNextPhrase);
      rows.push_back(Mark());
    }
    return rows;
  };
  EXPECT_EQ(walk(), (std::vector<int>{1, 2, 3, 4, 5}));
  fx.SendCommand(kCmdSkipFootnotes);
  EXPECT_EQ(walk(), (std::vector<int>{1, 3, 4, 5}));
  fx.SendCommand(kCmdSkipSidebars);
  EXPECT_EQ(walk(), (std::vector<int>{1, 3, 5}));
  fx.SendCommand(kCmdSkipFootnotes);
  EXPECT_EQ(walk(), (std::vector<int>{1, 2, 3, 5}));
  // What plays is the phrase shown: the sidebar's clip is never sought.
  const double begin = std::atof(Cell(5, par_col::kBegin).c_str());
  EXPECT_TRUE(PumpUntil([&] { return Position() >= begin - 0.05; }, 5000));
  EXPECT_EQ(W().CurrentFragment, Cell(5, par_col::kFragment));
}

TEST_F(Transport, EveryCheckAndRadioItemChosenFromTheOpenMenuDoesWhatItSays) {
  Open(SharedStandardBook().folder);
  const struct {
    int command;
    bool CFennick2Dlg::*option;
  } options[] = {{kCmdAutoPlay, &CFennick2Dlg::AutoPlay},
                 {kCmdSkipFootnotes, &CFennick2Dlg::SkipFootnotes},
                 {kCmdSkipSidebars, &CFennick2Dlg::SkipSidebars},
                 {kCmdSkipProdnotes, &CFennick2Dlg::SkipProdnotes},
                 {kCmdSkipPageNumbers, &CFennick2Dlg::SkipPageNumbers}};
  for (const auto& o : options) {
    SCOPED_TRACE(o.command);
    const bool before = W().*o.option;
    ASSERT_EQ(Checked(o.command), before);
    ChooseFromMenu(o.command);
    EXPECT_EQ(W().*o.option, !before) << "the option did not change";
    EXPECT_EQ(Checked(o.command), !before) << "the tick does not show the option";
    ChooseFromMenu(o.command);
    EXPECT_EQ(W().*o.option, before);
    EXPECT_EQ(Checked(o.command), before);
  }

  // The mark styles: the tick on the chosen one only, also when it is
  // chosen again, and a cancelled colour leaves style and ticks as they were.
  const int styles[] = {kCmdHighlightBackground, kCmdHighlightItalic, kCmdHighlightBold, kCmdHighlightColour};
  const auto ticks = [&] {
    std::string t;
    for (int id : styles) t += Checked(id) ? '1' : '0';
    return t;
  };
  ChooseFromMenu(kCmdHighlightBold);
  EXPECT_EQ(ticks(), "0010");
  EXPECT_TRUE(W().HighlightStyle.bold);
  ChooseFromMenu(kCmdHighlightBold);
  EXPECT_EQ(ticks(), "0010") << "chosen again";
  prompts::QueueAnswer("");
  ChooseFromMenu(kCmdHighlightBackground);
  EXPECT_EQ(ticks(), "0010") << "the colour dialog cancelled";
  EXPECT_TRUE(W().HighlightStyle.bold);
  prompts::QueueAnswer("#102030");
  ChooseFromMenu(kCmdHighlightColour);
  EXPECT_EQ(ticks(), "0001");
  EXPECT_EQ(W().HighlightColor, "#102030");
  ChooseFromMenu(kCmdHighlightItalic);
  EXPECT_EQ(ticks(), "0100");

  // The languages, a radio pair.
  ChooseFromMenu(kCmdEnglish);
  EXPECT_EQ(LanguageIndex, 1);
  EXPECT_TRUE(Checked(kCmdEnglish));
  EXPECT_FALSE(Checked(kCmdGerman));
  ChooseFromMenu(kCmdGerman);
  EXPECT_EQ(LanguageIndex, 0);
  EXPECT_TRUE(Checked(kCmdGerman));
  EXPECT_FALSE(Checked(kCmdEnglish));
  prompts::Reset();
}

// After the reader's Stop the player stands at the file's start. Every
// command that pauses and plays again without moving (a page or group
// command at an end, a page the book does not have) starts the stopped
// phrase, and the playback loop follows it to the next one.
TEST_F(Transport, AfterStopTheCommandsThatPlayOnStartTheStoppedPhraseAndTheLoopFollows) {
  const Written& book = spoken_book::SharedPagedBook();
  const struct {
    const char* name;
    const char* page;  // the page gone to before the stop
    int group;         // the group gone to before, -1 none
    std::function<void(CFennick2Dlg&)> command;
  } cases[] = {
      {"next page at the last page", "12", -1, [](CFennick2Dlg& w) { w.NextPage(); }},
      {"previous page at the first page", "1", -1, [](CFennick2Dlg& w) { w.PreviousPage(); }},
      {"a page the book does not have", "3", -1, [](CFennick2Dlg& w) { w.GoToPageText("99"); }},
      {"previous group before the first", "3", -1, [](CFennick2Dlg& w) { w.PreviousGroup(); }},
      {"next group at the last", "iv", 2, [](CFennick2Dlg& w) { w.NextGroup(); }},
      {"Space", "3", -1, [](CFennick2Dlg& w) { w.TogglePause(); }},
  };
  Open(book.folder);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.group >= 0) W().SelectGroupFromPanel(c.group);
    ASSERT_TRUE(W().GoToPageText(c.page));
    ASSERT_TRUE(PumpUntil([&] { return PlayState() == COcx1_player::kPlaying; }, 10000));
    const int mark = Mark();
    const double begin = std::atof(Cell(mark, par_col::kBegin).c_str());
    const double end = std::atof(Cell(mark, par_col::kEnd).c_str());
    fx.ClickButton(kIdButtonStop);
    ASSERT_EQ(PlayState(), COcx1_player::kStopped);
    prompts::QueueAnswer("ok");  // the message of the page not found
    c.command(W());
    prompts::Reset();
    ASSERT_TRUE(PumpUntil([&] { return PlayState() == COcx1_player::kPlaying; }, 5000)) << "nothing plays";
    EXPECT_EQ(Mark(), mark);
    EXPECT_GE(Position(), begin - 0.05) << "played from " << Position() << " s, not from the phrase";
    EXPECT_LE(Position(), end);
    // The loop goes on with it: the mark moves on when its clip is heard.
    EXPECT_TRUE(PumpUntil([&] { return Mark() != mark; }, 20000)) << "the mark stayed on the stopped phrase";
  }
}

// A pending resume ends when the reader plays or pauses by their own command.
TEST_F(Transport, TheReadersOwnPauseIsNotUndoneByAResumeLeftPending) {
  Open(SharedStandardBook().folder);
  // The panel paused (the resume waits for its close), and went without it.
  W().PausePlaybackForPanel();
  ASSERT_TRUE(W().ResumePending);
  fx.SendCommand(kCmdPauseContinue);
  ASSERT_TRUE(PumpUntil([&] { return PlayState() == COcx1_player::kPlaying; }, 5000));
  fx.SendCommand(kCmdPauseContinue);
  ASSERT_EQ(PlayState(), COcx1_player::kPaused);
  // A menu opened and closed.
  W().MenuInterruption(false);
  W().MenuInterruption(true);
  PumpFor(300);
  EXPECT_EQ(PlayState(), COcx1_player::kPaused) << "the reader's pause was undone";
}

}  // namespace
