// The started player as a low-vision reader uses it: the page enlarged from
// the keyboard, with the phrase being read kept in view and the size kept
// over a restart. What is measured is where the page's text is drawn on the
// screen, as a screen magnifier reads it over AT-SPI.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/x11_windows.h"
#include "support/book_spoken_book.h"
#include "support/book_spoken_fixture.h"
#include "support/gui_program_runner.h"

namespace {

using spoken_book::Written;

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
};

// A page longer than the view: three chapters of eight lines, one a phrase.
spoken_book::Book LongPageText() {
  spoken_book::Book b;
  b.title = "Long page";
  b.identifier = "kel-long-page-0001";
  const char* const chapters[] = {"one", "two", "three"};
  for (int h = 0; h < 3; ++h) {
    spoken_book::Heading heading;
    heading.audio = "c" + std::to_string(h) + ".mp3";
    heading.phrases.push_back(std::string("Chapter ") + chapters[h] + ".");
    for (int p = 1; p < 8; ++p)
      heading.phrases.push_back("Line " + std::to_string(p) + " of chapter " + chapters[h] + ".");
    b.headings.push_back(heading);
  }
  return b;
}

const Written& LongPage() {
  static const Written book =
      spoken_book::Write(spoken_book::SharedBooks().Path() + "long-page/", LongPageText());
  return book;
}

// The page and its text as drawn: the page's box, and each text's box by its text.
struct DrawnPage {
  Box page;
  std::vector<std::pair<std::string, Box>> texts;
  const Box* Find(const std::string& text) const {
    for (const auto& [t, box] : texts)
      if (t == text) return &box;
    return nullptr;
  }
};

Box ReadBox(const std::string& text) {
  Box box;
  std::istringstream in(text);
  in >> box.x >> box.y >> box.width >> box.height;
  return box;
}

DrawnPage Drawn(PlayerRun& run) {
  DrawnPage drawn;
  std::istringstream lines(
      run.Session().Run("/usr/bin/python3 '" KEL_SOURCE_DIR "/tests/app/atspi_page_extents.py' 2>/dev/null"));
  for (std::string line; std::getline(lines, line);) {
    const size_t tab = line.find('\t'), last = line.rfind('\t');
    if (tab == std::string::npos) continue;
    if (line.substr(0, tab) == "page") {
      drawn.page = ReadBox(line.substr(tab + 1));
    } else if (last > tab) {
      drawn.texts.emplace_back(line.substr(tab + 1, last - tab - 1), ReadBox(line.substr(last + 1)));
    }
  }
  return drawn;
}

class PageZoomProgram : public ::testing::Test {
 protected:
  // The phrase the reader is kept at, and one four lines below it.
  const std::string kMarked = "Line 3 of chapter two.";
  const std::string kBelow = "Line 7 of chapter two.";

  // Opens the last book (Alt+L) and waits until its page is drawn.
  void StartAndOpen() {
    std::string why;
    ASSERT_TRUE(run.Start({}, &why)) << why;
    ASSERT_TRUE(run.Keys("alt+l"));
    ASSERT_TRUE(WaitUntil([&] { return Drawn(run).Find(kMarked) && Drawn(run).Find(kBelow); }, 60000, 200))
        << run.Stderr();
  }
  // How far apart the two lines are drawn: it grows with the page's zoom.
  int Spacing() {
    const DrawnPage drawn = Drawn(run);
    const Box* marked = drawn.Find(kMarked);
    const Box* below = drawn.Find(kBelow);
    return marked && below ? below->y - marked->y : -1;
  }
  // Whether the marked line is drawn whole within the page with its top at
  // the middle, where the player puts it (a zoom alone would move it by an
  // eighth of the view at 125 %).
  bool MarkAtMidView() {
    const DrawnPage drawn = Drawn(run);
    const Box* marked = drawn.Find(kMarked);
    if (!marked) return false;
    const int top = marked->y - drawn.page.y;
    return marked->y >= drawn.page.y && marked->y + marked->height <= drawn.page.y + drawn.page.height &&
           std::abs(top - drawn.page.height / 2) <= drawn.page.height / 16;
  }
  std::vector<std::string> StoredZoom() { return run.ReadDataFile("Zoom.rv"); }

  PlayerRun run{/*in_own_mount_namespace=*/false, /*with_accessibility=*/true};
};

TEST_F(PageZoomProgram, CtrlPlusEnlargesThePageAroundTheMarkCtrlZeroGivesItsSizeAndARestartKeepsIt) {
  const Written& book = LongPage();
  SeededReader reader;
  reader.autoPlay = false;  // the mark stays on the phrase the reader is kept at
  reader.lastBook = book.folder;
  ASSERT_NO_FATAL_FAILURE(SeedReader(run, reader));
  const spoken_fixture::SpokenBook spoken{LongPageText(), book, spoken_fixture::ReadInfo(book.folder)};
  ASSERT_TRUE(run.WriteDataFile("AResume.rv", spoken.PlaceRecord(1, 3)));

  ASSERT_NO_FATAL_FAILURE(StartAndOpen());
  ASSERT_TRUE(WaitUntil([&] { return MarkAtMidView(); }, 20000, 200)) << "the mark is not at mid-view";
  const int normal = Spacing();
  ASSERT_GT(normal, 0);
  EXPECT_FALSE(run.DataFileExists("Zoom.rv")) << "nothing stored before a zoom";

  // Two steps up: 110 %, then 125 %.
  ASSERT_TRUE(run.Keys("ctrl+plus"));
  ASSERT_TRUE(WaitUntil([&] { return StoredZoom() == std::vector<std::string>{"110"}; }, 10000));
  ASSERT_TRUE(run.Keys("ctrl+plus"));
  ASSERT_TRUE(WaitUntil([&] { return StoredZoom() == std::vector<std::string>{"125"}; }, 10000));
  EXPECT_TRUE(WaitUntil([&] { return std::abs(Spacing() - normal * 1.25) <= 3; }, 10000, 200))
      << "drawn " << Spacing() << " apart, " << normal << " at the page's own size";
  EXPECT_TRUE(MarkAtMidView()) << "the mark left the middle of the view";

  // Kept over a restart.
  ASSERT_EQ(run.Close(), 0) << run.Stderr();
  ASSERT_NO_FATAL_FAILURE(StartAndOpen());
  EXPECT_TRUE(WaitUntil([&] { return std::abs(Spacing() - normal * 1.25) <= 3; }, 10000, 200))
      << "drawn " << Spacing() << " apart after the restart";
  EXPECT_TRUE(WaitUntil([&] { return MarkAtMidView(); }, 20000, 200));

  // Ctrl+minus a step down, Ctrl+0 the page's own size again.
  ASSERT_TRUE(run.Keys("ctrl+minus"));
  ASSERT_TRUE(WaitUntil([&] { return StoredZoom() == std::vector<std::string>{"110"}; }, 10000));
  ASSERT_TRUE(run.Keys("ctrl+0"));
  ASSERT_TRUE(WaitUntil([&] { return StoredZoom() == std::vector<std::string>{"100"}; }, 10000));
  EXPECT_TRUE(WaitUntil([&] { return std::abs(Spacing() - normal) <= 1; }, 10000, 200))
      << "drawn " << Spacing() << " apart, " << normal << " at first";
  EXPECT_TRUE(MarkAtMidView());

  // Ctrl with the wheel over the page: a notch away from the reader is a step
  // up, one towards a step down; the wheel alone zooms nothing.
  const Box page = Drawn(run).page;
  const std::string over = "xdotool mousemove " + std::to_string(page.x + page.width / 2) + " " +
                           std::to_string(page.y + page.height / 2);
  run.Session().Run(over + " keydown ctrl click 4 keyup ctrl");
  EXPECT_TRUE(WaitUntil([&] { return StoredZoom() == std::vector<std::string>{"110"}; }, 10000));
  run.Session().Run(over + " click 5 click 5");
  run.Session().Run(over + " keydown ctrl click 5 click 5 keyup ctrl");
  EXPECT_TRUE(WaitUntil([&] { return StoredZoom() == std::vector<std::string>{"90"}; }, 10000));
  EXPECT_EQ(run.Close(), 0) << run.Stderr();
}

}  // namespace

namespace {

// One object of the window as AT-SPI reports it.
struct Drawable {
  std::string role, name;
  Box box;
  std::optional<Box> text;  // a label's text as drawn
};

std::vector<Drawable> WindowObjects(ProgramSession& session) {
  std::vector<Drawable> objects;
  std::istringstream lines(
      session.Run("/usr/bin/python3 '" KEL_SOURCE_DIR "/tests/app/atspi_label_extents.py' 2>/dev/null"));
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    for (size_t from = 0;;) {
      const size_t tab = line.find('\t', from);
      fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    if (fields.size() != 4) continue;
    Drawable d{fields[0], fields[1], ReadBox(fields[2]), std::nullopt};
    if (!fields[3].empty()) d.text = ReadBox(fields[3]);
    objects.push_back(d);
  }
  return objects;
}

bool Overlap(const Box& a, const Box& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool Holds(const Box& outer, const Box& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

std::string Text(const Drawable& d, const Box& b) {
  return d.role + " \"" + d.name + "\" (" + std::to_string(b.x) + ", " + std::to_string(b.y) + ", " +
         std::to_string(b.width) + " x " + std::to_string(b.height) + ")";
}

struct ScaleCase {
  const char* scale;  // GDK_DPI_SCALE, the desktop's text scale
  const char* screen;
  int width, height;
};

void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.scale << " on " << c.screen; }

class TextScaleProgram : public ::testing::TestWithParam<ScaleCase> {};

// With the desktop's text scaled up, every caption holds its text (none is
// cut by the control below it), no control overlaps another and all lie on
// the screen.
TEST_P(TextScaleProgram, EveryCaptionHoldsItsTextAndNothingOverlaps) {
  const ScaleCase& c = GetParam();
  ProgramSession session(/*with_accessibility=*/true, c.screen);
  auto player = session.Start({{"GDK_DPI_SCALE", c.scale}});
  ASSERT_TRUE(session.WaitForMainWindow()) << player->Stderr();
  std::vector<Drawable> objects;
  const auto captions = [&] {
    int found = 0;
    for (const Drawable& d : objects)
      if (d.role == "label" &&
          (d.name == "Ebenen" || d.name == "Textansicht" || d.name == "Aktuelle Textzeile"))
        ++found;
    return found;
  };
  // Laid out once the window has its size: the page and the field below the buttons.
  ASSERT_TRUE(WaitUntil(
      [&] {
        objects = WindowObjects(session);
        return captions() == 3;
      },
      30000, 200))
      << "the three captions";
  std::vector<const Drawable*> placed;
  for (const Drawable& d : objects) {
    if (d.role == "label") {
      ASSERT_TRUE(d.text) << d.name;
      EXPECT_GT(d.text->height, 0) << d.name;
      EXPECT_TRUE(Holds(d.box, *d.text)) << Text(d, d.box) << " cuts its text " << Text(d, *d.text);
    }
    // What lies inside a scroll pane (the tree, the field's text) is its.
    if (d.role == "label" || d.role == "push button" || d.role == "scroll pane" || d.role == "document frame")
      placed.push_back(&d);
  }
  for (size_t i = 0; i < placed.size(); ++i) {
    const Drawable& a = *placed[i];
    EXPECT_TRUE(Holds({0, 0, c.width, c.height}, a.box)) << Text(a, a.box) << " off the screen";
    for (size_t j = i + 1; j < placed.size(); ++j)
      EXPECT_FALSE(Overlap(a.box, placed[j]->box))
          << Text(a, a.box) << " overlaps " << Text(*placed[j], placed[j]->box);
  }
  EXPECT_GE(placed.size(), 3u + 19u + 3u);
  X11TopLevels(session.Display().c_str())
      .RequestClose(X11TopLevels(session.Display().c_str()).FindByCaption("KEL - KEL Orvane"));
  EXPECT_EQ(player->WaitExit(20000), 0);
}

INSTANTIATE_TEST_SUITE_P(Scales, TextScaleProgram,
                         ::testing::Values(ScaleCase{"1.6", "1024x768", 1024, 768},
                                           ScaleCase{"2.0", "1024x768", 1024, 768},
                                           ScaleCase{"1.6", "1920x1080", 1920, 1080},
                                           ScaleCase{"2.0", "1920x1080", 1920, 1080}),
                         [](const ::testing::TestParamInfo<ScaleCase>& info) {
                           return std::string(info.param.scale[0] == '1' ? "OneAndSixTenths" : "Two") + "On" +
                                  (info.param.width == 1024 ? "1024x768" : "1920x1080");
                         });

}  // namespace
