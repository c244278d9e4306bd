// The help and the sound prompts of the real main window.
#include <gtest/gtest.h>
#include <wx/wx.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/help_viewer.h"
#include "platform/prompts.h"
#include "player/app/control_ids.h"
#include "player/app/main_window.h"
#include "player/app/ui_texts.h"
#include "player/book/folders.h"
#include "support/gui_main_window.h"
#include "support/temp_folder.h"
#include "support/wx_test_env.h"

namespace {

// The data size a finished wave capture gives; 0 while unfinished or missing.
uint32_t CapturedBytes(const std::string& path) {
  // Finds the first "data" tag and reads the 4-byte length stored after it. It returns 0 if the
  // tag or its length field is missing, or if fewer bytes follow than the length claims. So a
  // capture that is still being written reads as 0, not as a partial size.
  const std::string bytes = ReadFile(path);
  const std::size_t data = bytes.find("data");
  // The tag takes 4 bytes and the length field 4 more, so at least data + 8 bytes must exist
  // before the length can be read.
  if (data == std::string::npos || bytes.size() < data + 8) return 0;
  uint32_t size = 0;
  for (int i = 0; i < 4; ++i)
    size |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[data + 4 + i])) << (8 * i);
  // The size is reported only once every byte it announces is present in the file.
  return data + 8 + size <= bytes.size() ? size : 0;
}

// Puts the prompts into a wave file for the life of the object.
class CaptureSink {
 public:
  // Remembers whether KEL_ORVANE_AUDIO_SINK was set and to what, then overwrites it with a
  // GStreamer pipeline that converts the audio to 16-bit little-endian samples and writes a wave
  // file at the path.
  explicit CaptureSink(const std::string& path) {
    const char* old = std::getenv("KEL_ORVANE_AUDIO_SINK");
    m_had = old != nullptr;
    if (old) m_old = old;
    const std::string description =
        "audioconvert ! audio/x-raw,format=S16LE ! wavenc ! filesink location=\"" + path + "\"";
    setenv("KEL_ORVANE_AUDIO_SINK", description.c_str(), 1);
  }
  // Puts back the old value, or removes the variable if there was none, so later tests see the
  // environment they started with.
  ~CaptureSink() {
    if (m_had)
      setenv("KEL_ORVANE_AUDIO_SINK", m_old.c_str(), 1);
    else
      unsetenv("KEL_ORVANE_AUDIO_SINK");
  }

 private:
  bool m_had = false;
  std::string m_old;
};

}  // namespace

// Each case loads one language's texts and asks for help one way: menu command, F1 or a help
// event. It then checks the shown file, its title, the visible help window, and that closing
// leaves nothing shown.
TEST(MainWindowHelp, HelpOpensTheHelpFileOfTheLanguage) {
  MainWindowFixture fx;
  struct Case {
    bool english;
    const char* how;
    const char* file;
    const char* title;
  } cases[] = {
      {false, "command", "KELOV-DE.chm", "<title>KEL Orvane – Hilfe</title>"},
      {true, "F1", "KELOV-EN.chm", "<title>KEL Orvane – Help</title>"},
      {false, "F1", "KELOV-DE.chm", "<title>KEL Orvane – Hilfe</title>"},
      {true, "request", "KELOV-EN.chm", "<title>KEL Orvane – Help</title>"},
  };
  for (const Case& c : cases) {
    if (c.english)
      LoadEnglishTexts();
    else
      LoadGermanTexts();
    const std::string how = c.how;
    if (how == "command") {
      fx.SendCommand(kCmdHelp);
    } else if (how == "F1") {
      // F1 is sent with the text view focused, so the key goes through the text view.
      fx.Window().OnFocusTextView();
      fx.SendKey(WXK_F1);
    } else {
      // A wxEVT_HELP event carrying the window's id and object, fed straight to the window's own
      // handler.
      wxHelpEvent request(wxEVT_HELP, fx.Window().GetId());
      request.SetEventObject(&fx.Window());
      fx.Window().GetEventHandler()->ProcessEvent(request);
    }
    const std::string expected = ProgramFolder + "Documents/Manuals/" + c.file;
    EXPECT_EQ(help_viewer::ShownFile(), expected) << c.how;
    // The delivered file is a page in the language of its name, and the help
    // window carries its title.
    const std::string page = ReadFile(expected);
    EXPECT_NE(page.find(c.title), std::string::npos) << c.file;
    bool window_found = false;
    // Looks for any shown top-level window whose label, wrapped in title tags, equals the expected
    // page title.
    for (wxWindow* top : wxTopLevelWindows) {
      window_found |= top->IsShown() && "<title>" + top->GetLabel().utf8_string() + "</title>" == c.title;
    }
    EXPECT_TRUE(window_found) << c.title;
    // The pump lets the close take effect before ShownFile is checked for empty.
    help_viewer::CloseHelp();
    PumpFor(50);
    EXPECT_EQ(help_viewer::ShownFile(), "");
  }
  // Leaves German texts loaded so the tests that follow do not start in English.
  LoadGermanTexts();
}

TEST(MainWindowHelp, MissingHelpFileShowsNothing) {
  MainWindowFixture fx;
  TempFolder bare;
  const std::string saved = ProgramFolder;
  // An empty folder holds no Documents/Manuals, so no help file is found. The old folder is
  // restored right after the call.
  ProgramFolder = bare.Path();
  fx.Window().ShowHelp();
  ProgramFolder = saved;
  EXPECT_EQ(help_viewer::ShownFile(), "");
  // A missing help file raises no prompt either.
  EXPECT_TRUE(prompts::Asked().empty());
}

TEST(MainWindowHelp, ClosingPlaysTheClosingPromptToItsEnd) {
  TempFolder captures;
  // The reference length comes from the prompt's own wave file. The assert requires that file to
  // be complete.
  const uint32_t closing = CapturedBytes(std::string(KEL_PROGRAM_DIR) + "/UISounds/KelOrvaneClosed.wav");
  ASSERT_GT(closing, 0u);
  {
    MainWindowFixture fx;
    // Declared after the fixture, so the sink is destroyed first and the variable is restored
    // before the window fixture is torn down.
    CaptureSink sink(captures.Path() + "closed.wav");
    fx.Window().ExitPlayer();
    // Played to the end before the exit routine returned.
    EXPECT_EQ(CapturedBytes(captures.Path() + "closed.wav"), closing);
  }
  {
    // Closing to start the updater plays nothing.
    MainWindowFixture fx;
    CaptureSink sink(captures.Path() + "updater.wav");
    // With UpdaterStarted set, exiting must not play the prompt. The 200 ms pump gives any
    // playback time to finish before the empty result is checked.
    fx.Window().UpdaterStarted = 1;
    fx.Window().ExitPlayer();
    PumpFor(200);
    EXPECT_EQ(CapturedBytes(captures.Path() + "updater.wav"), 0u);
  }
}
