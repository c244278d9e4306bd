// The drive dialogs in the running player as a screen reader finds them over
// AT-SPI, opened and closed from the keyboard: the drive chooser's rows (this
// machine's drives) and the book finder's first row.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "platform/drives.h"
#include "platform/x11_windows.h"
#include "support/gui_program.h"
#include "support/gui_program_runner.h"

namespace {

const char* const kCaption = "KEL - KEL Orvane";

// A window of that caption (GTK shows a dialog to AT-SPI as a frame).
bool HasWindow(const std::vector<AccessibleNode>& nodes, const std::string& caption) {
  for (const AccessibleNode& a : nodes)
    if ((a.role == "dialog" || a.role == "frame") && a.name == caption) return true;
  return false;
}

// A row's cell of a list or table with that text.
bool HasCell(const std::vector<AccessibleNode>& nodes, const std::string& text) {
  for (const AccessibleNode& a : nodes)
    if ((a.role == "table cell" || a.role == "list item") && a.name == text) return true;
  return false;
}

// Polls done() until it holds or ms milliseconds of wall time have passed
// (each look at the accessible tree takes a while itself).
template <typename F>
bool WaitFor(F done, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
  }
}

std::string Roles(const std::vector<AccessibleNode>& nodes) {
  std::string out;
  for (const AccessibleNode& a : nodes) out += a.role + ":" + a.name + "\n";
  return out;
}

TEST(DrivesProgram, TheDriveChooserAndTheFinderAreReadAndLeftWithEsc) {
  ProgramSession session(true);
  auto player = session.Start();
  ASSERT_TRUE(session.WaitForMainWindow()) << player->Stderr();
  ASSERT_TRUE(WaitFor([&] { return session.AccessibleTree().size() >= 10; }, 20000)) << "no accessible tree";
  X11TopLevels x11(session.Display().c_str());
  const std::string focus = "xdotool windowfocus --sync " + std::to_string(x11.FindByCaption(kCaption));

  // DAISY > Von Liste from the keyboard: the drive chooser, its rows this
  // machine's drives.
  const std::string openFromList =
      focus + " key F10 sleep 0.3 key Down sleep 0.2 key Down sleep 0.2 key Return";
  session.Run(openFromList);
  std::vector<AccessibleNode> nodes;
  ASSERT_TRUE(WaitFor(
      [&] {
        nodes = session.AccessibleTree();
        return HasWindow(nodes, "Bitte ein Laufwerk auswählen...") && HasCell(nodes, "/");
      },
      20000))
      << Roles(nodes);
  for (const Drive& d : DriveList::Read()) {
    if (!d.root.empty()) {
      EXPECT_TRUE(HasCell(nodes, d.root)) << d.root;
    }
  }

  // Esc leaves it, and nothing is opened.
  session.Run("xdotool key Escape");
  ASSERT_TRUE(WaitFor([&] { return !HasWindow(session.AccessibleTree(), "Bitte ein Laufwerk auswählen..."); },
                      20000));

  // Again, Enter on the first drive: the finder with its first row only.
  session.Run(openFromList);
  ASSERT_TRUE(
      WaitFor([&] { return HasWindow(session.AccessibleTree(), "Bitte ein Laufwerk auswählen..."); }, 20000));
  session.Run("xdotool key Return");
  ASSERT_TRUE(WaitFor(
      [&] {
        nodes = session.AccessibleTree();
        return HasWindow(nodes, "DAISY suchen...") && HasCell(nodes, "Liste erstellen?");
      },
      20000))
      << Roles(nodes);
  session.Run("xdotool key Escape");
  ASSERT_TRUE(WaitFor([&] { return !HasWindow(session.AccessibleTree(), "DAISY suchen..."); }, 20000));

  x11.RequestClose(x11.FindByCaption(kCaption));
  EXPECT_EQ(player->WaitExit(15000), 0);
}

}  // namespace
