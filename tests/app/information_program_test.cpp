// Book information on the running program: other programs ask for it with
// the D-Bus method Command, and a screen reader reads the information list
// row by row over AT-SPI.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "platform/x11_windows.h"
#include "support/book_spoken_book.h"
#include "support/gui_program.h"
#include "support/temp_folder.h"

namespace {

const char* const kCaption = "KEL - KEL Orvane";

std::vector<std::vector<std::string>> Dump(ProgramSession& session) {
  std::vector<std::vector<std::string>> nodes;
  std::istringstream in(
      session.Run("/usr/bin/python3 '" KEL_SOURCE_DIR "/tests/app/atspi_dump.py' 2>/dev/null"));
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
    fields.resize(3);
    nodes.push_back(fields);
  }
  return nodes;
}

bool Has(const std::vector<std::vector<std::string>>& nodes, const std::string& name) {
  for (const auto& n : nodes)
    if (n[1] == name) return true;
  return false;
}

template <typename F>
bool Within(int ms, F done) {
  return WaitUntil(done, ms, 100);
}

std::string Command(ProgramSession& session, unsigned id, int* status) {
  return session.AskPlayer("Command", std::to_string(id), status);
}

TEST(InformationProgram, CommandMessagesOverDBusAndTheListReadRowByRow) {
  const spoken_book::Written& book = spoken_book::SharedStandardBook();
  ASSERT_FALSE(book.totalTime.empty());
  ProgramSession session(true);
  // The file dialog gets the book, the information box is confirmed.
  session.Folder().Write("answers.txt", book.folder + "ncc.html\nok\n");
  auto player = session.Start();
  ASSERT_TRUE(session.WaitForMainWindow()) << player->Stderr();
  ASSERT_TRUE(Within(10000, [&] { return Dump(session).size() >= 10; })) << "not on the accessibility bus";
  X11TopLevels x11(session.Display().c_str());
  session.Run("xdotool windowfocus --sync " + std::to_string(x11.FindByCaption(kCaption)) + " key ctrl+o");
  ASSERT_TRUE(Within(20000, [&] { return Has(Dump(session), "Part two."); })) << "the book did not open";

  // 32828: the book's total time in a box, answered at once.
  int status = -1;
  EXPECT_EQ(Command(session, 32828, &status), "()\n");
  EXPECT_EQ(status, 0);
  int seconds = 0, h = 0, m = 0, s = 0;
  std::sscanf(book.totalTime.c_str(), "%d:%d:%d", &h, &m, &s);
  seconds = h * 3600 + m * 60 + s;
  ASSERT_LT(seconds, 60) << "the standard book is short";
  const std::string expected =
      "message\tInformation\tGesamtspieldauer 0 Stunden, 0 Minuten und " +
      (seconds == 1 ? std::string("eine Sekunde") : std::to_string(seconds) + " Sekunden") + ".";
  EXPECT_TRUE(Within(10000,
                     [&] {
                       for (const std::string& line : session.Prompts())
                         if (line == expected) return true;
                       return false;
                     }))
      << "expected " << expected;

  // An id the window does not handle is an error.
  const std::string refused = Command(session, 12345, &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(refused.find("org.kelorvane.Player.Error.UnknownCommand"), std::string::npos) << refused;

  // 33053: the book information, read cell by cell in row order.
  EXPECT_EQ(Command(session, 33053, &status), "()\n");
  std::vector<std::string> cells;
  ASSERT_TRUE(Within(15000, [&] {
    cells.clear();
    for (const auto& n : Dump(session))
      if (n[0] == "table cell") cells.push_back(n[1]);
    return std::find(cells.begin(), cells.end(), "Hierarchieebenen") != cells.end();
  })) << "no information list";
  const auto at = std::find(cells.begin(), cells.end(), "Gesamtspieldauer");
  ASSERT_NE(at, cells.end());
  ASSERT_GE(cells.end() - at, 10);
  EXPECT_EQ(at[1].rfind("0 Stunden, 0 Minuten und ", 0), 0u) << at[1];
  EXPECT_EQ(at[2], "Gehörte Spieldauer");
  EXPECT_EQ(at[4], "Restliche Spieldauer");
  EXPECT_EQ(at[6], "Einträge");
  EXPECT_EQ(at[7], "4 Einträge in diesem Buch.");
  EXPECT_EQ(at[8], "Hierarchieebenen");
  EXPECT_EQ(at[9], "Dieses Buch ist in 2 Hierarchieebenen gegliedert.");

  session.Run("xdotool key Escape");
  ASSERT_TRUE(Within(10000, [&] { return !Has(Dump(session), "Hierarchieebenen"); }))
      << "the list stayed open";
  x11.RequestClose(x11.FindByCaption(kCaption));
  EXPECT_EQ(player->WaitExit(20000), 0) << player->Stderr();
}

}  // namespace
