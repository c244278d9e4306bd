// Books from drives on the real main window: the drive chooser and the book
// finder, the book on a removable drive at start, the door items of the
// optical drives, and zipped books. Drives are the machine's own or made by
// the test (FakeDrives); dialogs are answered by steps that run as soon as
// the dialog is up, message boxes and file dialogs through the prompts.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/dataview.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/timer.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/drives.h"
#include "platform/prompts.h"
#include "player/app/control_ids.h"
#include "player/app/drive_dialogs.h"
#include "player/app/global_settings.h"
#include "player/app/main_window.h"
#include "player/app/ui_texts.h"
#include "player/book/book_finder.h"
#include "player/book/enigma.h"
#include "player/book/folders.h"
#include "player/book/position_file.h"
#include "player/book/scrambled_file.h"
#include "support/book_spoken_book.h"
#include "support/gui_audio_fixtures.h"
#include "support/gui_fake_drives.h"
#include "support/gui_main_window.h"
#include "support/gui_udisks_stand_in.h"
#include "support/gui_zip_archives.h"
#include "support/temp_folder.h"
#include "support/wx_test_env.h"

namespace {

namespace fs = std::filesystem;
using spoken_book::SharedStandardBook;
using spoken_book::Written;

void CopyBook(const std::string& from, const std::string& to) {
  fs::create_directories(to);
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

std::string Ncc(const std::string& title) {
  return "<html><head></head><body>\n<h1 id=\"h\"><a href=\"x.smil#p\">" + title +
         "</a></h1>\n</body></html>\n";
}

std::string RealBook(const std::string& name) {
  const std::string folder = std::string(KEL_SHARED_BOOKS_DIR) + "/" + name + "/";
  return fs::exists(folder + "ncc.html") ? folder : std::string();
}

// Steps run on modal dialogs: each on the first modal dialog of its type,
// as soon as one is up, in order.
class ModalSteps {
 public:
  ModalSteps() {
    m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
    m_timer.Start(20);
  }
  ~ModalSteps() { m_timer.Stop(); }
  template <typename T>
  void Then(std::function<void(T&)> step) {
    m_steps.push_back([step](wxWindow* window) {
      auto* dialog = dynamic_cast<T*>(window);
      if (!dialog || !dialog->IsModal()) return false;
      step(*dialog);
      return true;
    });
  }
  bool AllDone() const { return m_steps.empty(); }
  size_t Left() const { return m_steps.size(); }

 private:
  void Tick() {
    if (m_steps.empty() || m_running) return;
    for (wxWindow* top : wxTopLevelWindows) {
      m_running = true;
      const bool done = m_steps.front()(top);
      m_running = false;
      if (done) {
        m_steps.pop_front();
        return;
      }
    }
  }
  wxTimer m_timer;
  std::deque<std::function<bool(wxWindow*)>> m_steps;
  bool m_running = false;
};

std::vector<std::string> Titles(CA_DaisySuche& finder) {
  std::vector<std::string> titles;
  for (unsigned i = 0; i < finder.TitleList()->GetCount(); ++i)
    titles.push_back(finder.TitleList()->GetString(i).utf8_string());
  return titles;
}

std::string Last(const std::vector<std::string>& asked) { return asked.empty() ? "" : asked.back(); }

std::string MenuLabel(wxMenuItem* item) { return item->GetItemLabel().BeforeFirst('\t').utf8_string(); }

// --- the drive chooser and the book finder ---------------------------------

TEST(MainWindowDrives, TheDriveChooserListsThisMachinesDrives) {
  MainWindowFixture fx;
  const std::vector<Drive> drives = DriveList::Read();
  std::vector<std::pair<std::string, std::string>> expected;
  for (const Drive& d : drives) expected.emplace_back(d.root.empty() ? d.device : d.root, d.label);
  std::sort(expected.begin(), expected.end());
  ModalSteps steps;
  steps.Then<CA_Laufwerke>([&](CA_Laufwerke& chooser) {
    EXPECT_EQ(chooser.GetTitle().utf8_string(), UiTexts[11]);
    wxDataViewListCtrl* list = chooser.DriveList();
    ASSERT_EQ(list->GetColumnCount(), 2u);
    EXPECT_EQ(list->GetColumn(0)->GetTitle().utf8_string(), "LW");
    EXPECT_EQ(list->GetColumn(1)->GetTitle().utf8_string(), "Bezeichnung");
    std::vector<std::pair<std::string, std::string>> rows;
    for (int r = 0; r < list->GetItemCount(); ++r)
      rows.emplace_back(list->GetTextValue(r, 0).utf8_string(), list->GetTextValue(r, 1).utf8_string());
    EXPECT_EQ(rows, expected);
    EXPECT_NE(std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.first == "/"; }),
              rows.end());
    EXPECT_EQ(list->GetSelectedRow(), 0);
    chooser.Close();  // the close box (and Esc): Abbrechen, not OK
  });
  fx.SendCommand(kCmdOpenFromList);
  EXPECT_TRUE(steps.AllDone());
  EXPECT_FALSE(fx.Window().BookOpen);
}

// A stick with books at several depths, a disc index with two books, a
// book whose folder begins a listed one, and a link loop; the spoken book
// deep down.
struct StickWithBooks {
  FakeDrives drives{true};
  std::string root = drives.Add("sdb1", DriveType::kRemovable, "MY STICK");
  StickWithBooks() {
    CopyBook(SharedStandardBook().folder, root + "audio/books/spoken");
    const TempFolder& t = drives.Folder();
    const std::string r = root.substr(t.Path().size());
    t.Write(r + "disc/discinfo.html", "<a href=\"./one/ncc.html\">1</a>\n<a href=\"./two/ncc.html\">2</a>\n");
    t.Write(r + "disc/one/ncc.html", Ncc("Disc one"));
    t.Write(r + "disc/two/ncc.html", Ncc("Disc two"));
    t.Write(r + "nested/a/ncc.html", Ncc("Inner"));
    t.Write(r + "nested/ncc.html", Ncc("Outer"));
    t.Write(r + "untitled/ncc.html", "<html><body><p>no heading</p></body></html>\n");
    fs::create_directory_symlink("..", root + "disc/loop");
  }
};

TEST(MainWindowDrives, TheFinderBuildsTheListAndOpensTheChosenBookAtItsPlace) {
  StickWithBooks stick;
  MainWindowFixture fx;
  CFennick2Dlg& w = fx.Window();
  // A place in the spoken book from an earlier reading.
  ASSERT_TRUE(WriteScrambledLines(DataFolder + "AResume.rv", {}));
  const std::string spoken = stick.root + "audio/books/spoken/";
  w.BookFolder = spoken;
  ASSERT_TRUE(w.OpenBook(false, std::nullopt));
  const int place = SharedStandardBook().ParRow(2, 1);
  w.SelectParRow(place);
  w.CloseBook(true);
  ASSERT_FALSE(w.BookOpen);

  const std::string listFile = DataFolder + BookListFileName(stick.root);
  std::string spokenTitle;
  BookTitleReader titles;
  ASSERT_TRUE(titles.ReadTitle(SharedStandardBook().folder.substr(0, SharedStandardBook().folder.size() - 1),
                               spokenTitle));
  // Every book once, the outer one of "nested" too.
  const std::vector<std::string> built = {UiTexts[5], spokenTitle, "Disc one",  "Disc two",
                                          "Inner",    "Outer",     "Ohne Titel"};
  prompts::QueueAnswer("ok");
  ModalSteps steps;
  steps.Then<CA_Laufwerke>([&](CA_Laufwerke& chooser) {
    wxDataViewListCtrl* list = chooser.DriveList();
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetTextValue(1, 0).utf8_string(), stick.root);
    EXPECT_EQ(list->GetTextValue(1, 1).utf8_string(), "MY STICK");
    list->SelectRow(1);
    chooser.TakeChosenDrive();
  });
  steps.Then<CA_DaisySuche>([&](CA_DaisySuche& finder) {
    // No list yet: only the first row, selected.
    EXPECT_EQ(finder.GetTitle().utf8_string(), UiTexts[6]);
    EXPECT_EQ(Titles(finder), std::vector<std::string>{UiTexts[5]});
    EXPECT_EQ(finder.TitleList()->GetSelection(), 0);
    finder.ChooseBook();  // builds the list; the dialog stays
    EXPECT_EQ(Titles(finder), built);
    EXPECT_EQ(Last(prompts::Asked()), "message\tInformation\t6 Bücher gefunden");
    EXPECT_EQ(finder.TitleList()->GetSelection(), 1);
    EXPECT_EQ(finder.FolderList()[1], spoken.substr(0, spoken.size() - 1));
    EXPECT_TRUE(fs::exists(listFile));
    // OK on the spoken book.
    finder.TitleList()->SetSelection(1);
    finder.FollowTitleSelection();
    finder.ChooseBook();
  });
  // What had been heard when the book's own playback began: the title clip
  // would come before it (the heading sounds would as well: off here).
  GlobalSettings.SoundOnHeadingChange = 0;
  GlobalSettings.SoundOnSubLevels = 0;
  TempFolder scratch;
  audio_fixtures::Capture capture(scratch.Path() + "open.raw");
  std::atomic<long> heardBeforeReading{-1};
  w.MediaPlayer.SetFirstBufferProbe([&](double) {
    long unset = -1;
    heardBeforeReading.compare_exchange_strong(unset, static_cast<long>(capture.Samples().size()));
  });
  setenv("KEL_ORVANE_AUDIO_SINK", capture.Sink(true).c_str(), 1);
  fx.SendCommand(kCmdOpenFromList);
  setenv("KEL_ORVANE_AUDIO_SINK", "fakesink sync=true", 1);
  ASSERT_TRUE(steps.AllDone()) << steps.Left() << " dialog steps did not run";
  ASSERT_TRUE(w.BookOpen);
  EXPECT_EQ(w.BookFolder, spoken);
  EXPECT_EQ(w.ParList.GetSelectionMark(), place);
  // Without the title clip: nothing was heard before the reading began.
  ASSERT_TRUE(PumpUntil([&] { return heardBeforeReading >= 0; }, 10000)) << "the reading did not start";
  w.MediaPlayer.SetFirstBufferProbe(nullptr);
  const double title = SharedStandardBook().clips[0][0].End() - SharedStandardBook().clips[0][0].Begin();
  EXPECT_LT(heardBeforeReading, 0.2 * title * audio_fixtures::kCaptureRate);

  // The list file: one scrambled line per book, in the list's order.
  const std::vector<std::string> lines = ReadScrambledLines(listFile);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], spoken.substr(0, spoken.size() - 1));
  EXPECT_EQ(lines[1], stick.root + "disc/one");
  EXPECT_EQ(lines[4], stick.root + "nested");
  EXPECT_EQ(lines[5], stick.root + "untitled");

  // Opened again: the titles read afresh, a book gone since dropped.
  fs::remove_all(stick.root + "disc/two");
  std::ofstream(stick.root + "disc/one/ncc.html") << Ncc("Disc one, new edition");
  ModalSteps again;
  again.Then<CA_Laufwerke>([&](CA_Laufwerke& chooser) {
    chooser.DriveList()->SelectRow(1);
    chooser.TakeChosenDrive();
  });
  again.Then<CA_DaisySuche>([&](CA_DaisySuche& finder) {
    EXPECT_EQ(Titles(finder), (std::vector<std::string>{UiTexts[5], spokenTitle, "Disc one, new edition",
                                                        "Inner", "Outer", "Ohne Titel"}));
    EXPECT_EQ(finder.FolderList().size(), 6u);
    EXPECT_EQ(finder.TitleList()->GetSelection(), 1);
    finder.Close();  // the close box (and Esc): Abbrechen, not OK on the selected book
  });
  fx.SendCommand(kCmdOpenFromList);
  EXPECT_TRUE(again.AllDone());
  EXPECT_FALSE(w.BookOpen);                            // closed first, nothing chosen
  EXPECT_EQ(ReadScrambledLines(listFile).size(), 6u);  // the file keeps it until the list is built again
}

TEST(MainWindowDrives, CountMessagesForOneBookAndForNone) {
  FakeDrives drives;
  const std::string one = drives.Add("sdb1", DriveType::kRemovable, "ONE");
  drives.Folder().Write(one.substr(drives.Folder().Path().size()) + "b/ncc.html", Ncc("Only"));
  drives.Add("sdc1", DriveType::kRemovable, "NONE");
  MainWindowFixture fx;
  struct Case {
    int row;
    std::string message;
  } cases[] = {{0, "Ein Buch gefunden."}, {1, "0 Bücher gefunden"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ModalSteps steps;
    steps.Then<CA_Laufwerke>([&](CA_Laufwerke& chooser) {
      chooser.DriveList()->SelectRow(c.row);
      chooser.TakeChosenDrive();
    });
    steps.Then<CA_DaisySuche>([&](CA_DaisySuche& finder) {
      prompts::QueueAnswer("ok");
      finder.ChooseBook();
      EXPECT_EQ(Last(prompts::Asked()), "message\tInformation\t" + c.message);
      EXPECT_EQ(finder.TitleList()->GetCount(), c.row == 0 ? 2u : 1u);
      finder.EndModal(wxID_CANCEL);
    });
    fx.SendCommand(kCmdOpenFromList);
    EXPECT_TRUE(steps.AllDone());
  }
}

// A stored list whose books are all gone shows the first row alone, with
// nothing selected: OK builds the list. In English the default title differs
// between a built list and a stored one.
TEST(MainWindowDrives, OkWithNothingListedBuildsTheListAndTheDefaultTitlesInEnglish) {
  FakeDrives drives;
  const std::string stick = drives.Add("sdb1", DriveType::kRemovable, "STICK");
  drives.Folder().Write(stick.substr(drives.Folder().Path().size()) + "t/ncc.html",
                        "<body><p>untitled</p>\n");
  MainWindowFixture fx;
  fx.SendCommand(kCmdEnglish);
  CA_DaisySuche stored;
  stored.DriveRoot = stick;
  ASSERT_TRUE(WriteScrambledLines(stored.BookListPath(), {"/no/such/book", "/gone/too"}));
  stored.FillLists();
  EXPECT_EQ(Titles(stored), std::vector<std::string>{"Create a list?"});
  EXPECT_EQ(stored.TitleList()->GetSelection(), wxNOT_FOUND);
  prompts::QueueAnswer("ok");
  stored.ChooseBook();
  EXPECT_EQ(Last(prompts::Asked()), "message\tInformation\tOne book found.");
  EXPECT_EQ(Titles(stored), (std::vector<std::string>{"Create a list?", "w/o title"}));
  EXPECT_EQ(ReadScrambledLines(stored.BookListPath()), std::vector<std::string>{stick + "t"});

  CA_DaisySuche again;
  again.DriveRoot = stick;
  again.FillLists();
  EXPECT_EQ(Titles(again), (std::vector<std::string>{"Create a list?", "Without title"}));
  EXPECT_EQ(again.TitleList()->GetSelection(), 1);
}

// --- the book on a removable drive at start --------------------------------

// Pumps until everything the window's start-up posted has run.
void AfterStartUp(MainWindowFixture& fx) {
  bool reached = false;
  fx.Window().CallAfter([&] { reached = true; });
  ASSERT_TRUE(PumpUntil([&] { return reached; }, 20000)) << "the start-up's posted calls did not run";
}

TEST(MainWindowDrives, AtStartTheFirstRemovableDriveWithABookInItsRootOpens) {
  FakeDrives drives(true);
  const std::string cd = drives.Add("sr0", DriveType::kCdRom, "CD");
  const std::string first = drives.Add("sdb1", DriveType::kRemovable, "FIRST");
  const std::string second = drives.Add("sdc1", DriveType::kRemovable, "SECOND");
  const std::string inside = drives.Add("sdd1", DriveType::kRemovable, "SUBFOLDER");
  for (const std::string& root : {cd, first, second}) CopyBook(SharedStandardBook().folder, root);
  CopyBook(SharedStandardBook().folder, inside + "book");  // not in the root: not found
  TempFolder scratch;
  audio_fixtures::Capture capture(scratch.Path() + "start.raw");
  setenv("KEL_ORVANE_AUDIO_SINK", capture.Sink(true).c_str(), 1);
  MainWindowFixture fx;
  AfterStartUp(fx);
  setenv("KEL_ORVANE_AUDIO_SINK", "fakesink sync=true", 1);
  ASSERT_TRUE(fx.Window().BookOpen);
  EXPECT_EQ(fx.Window().BookFolder, first);
  // The dialog in automatic mode takes the same drive without showing itself.
  CChooseBookOnCD automatic;
  automatic.AutoMode = 1;
  EXPECT_EQ(automatic.ShowModal(), wxID_OK);
  EXPECT_FALSE(automatic.IsShown());
  EXPECT_EQ(automatic.ChosenNccPath, first + "ncc.html");
  // With its title clip, heard in full.
  const double title = SharedStandardBook().clips[0][0].End() - SharedStandardBook().clips[0][0].Begin();
  EXPECT_GT(capture.Samples().size(), 0.9 * title * audio_fixtures::kCaptureRate);
}

TEST(MainWindowDrives, AtStartAnOpticalDriveIsNotConsideredButTheShownDialogListsIt) {
  FakeDrives drives(true);
  const std::string cd = drives.Add("sr0", DriveType::kCdRom, "AUDIOBOOK");
  CopyBook(SharedStandardBook().folder, cd);
  MainWindowFixture fx;
  AfterStartUp(fx);
  CFennick2Dlg& w = fx.Window();
  EXPECT_FALSE(w.BookOpen);

  ModalSteps steps;
  steps.Then<CChooseBookOnCD>([&](CChooseBookOnCD& chooser) {
    EXPECT_EQ(chooser.GetTitle().utf8_string(), "Laufwerk auswählen");
    EXPECT_TRUE(chooser.ExternalOnlyBox()->GetValue());
    EXPECT_EQ(chooser.DriveList()->GetCount(), 0u);
    EXPECT_FALSE(chooser.OnOK());  // nothing selected: it stays
    chooser.ExternalOnlyBox()->SetValue(false);
    chooser.RefillBookDrives();
    ASSERT_EQ(chooser.DriveList()->GetCount(), 1u);
    EXPECT_EQ(chooser.DriveList()->GetString(0).utf8_string(), cd + " - AUDIOBOOK");
    EXPECT_EQ(chooser.DriveList()->GetSelection(), 0);
    EXPECT_TRUE(chooser.OnOK());
  });
  w.OpenCdBook(0);
  EXPECT_TRUE(steps.AllDone());
  ASSERT_TRUE(w.BookOpen);
  EXPECT_EQ(w.BookFolder, cd);

  // Cancel: the open book was closed first, none is open after.
  ModalSteps cancel;
  cancel.Then<CChooseBookOnCD>([&](CChooseBookOnCD& chooser) {
    EXPECT_TRUE(chooser.ExternalOnlyBox()->GetValue());  // a widened search does not carry over
    chooser.EndModal(wxID_CANCEL);
  });
  w.OpenCdBook(0);
  EXPECT_TRUE(cancel.AllDone());
  EXPECT_FALSE(w.BookOpen);
}

// --- the door items of the optical drives ----------------------------------

TEST(MainWindowDrives, EachOpticalDriveHasADoorItemThatTogglesAndSendsItsOwnCommand) {
  FakeDrives drives(true);
  drives.Add("sr0", DriveType::kCdRom, "DISC");
  drives.AddEmptyOptical("sr1");
  drives.Add("sdb1", DriveType::kRemovable, "STICK");
  std::vector<std::pair<std::string, bool>> sent;
  DriveList::DoorCommandHook() = [&](const std::string& device, bool open) {
    sent.emplace_back(device, open);
    return true;
  };
  MainWindowFixture fx;
  CFennick2Dlg& w = fx.Window();
  wxMenu* daisy = w.GetMenuBar()->GetMenu(kMenuDaisy);
  const size_t n = daisy->GetMenuItemCount();
  ASSERT_EQ(n, 15u);
  auto item = [&](size_t fromEnd) { return daisy->FindItemByPosition(n - fromEnd); };
  EXPECT_EQ(item(4)->GetId(), 1124);
  EXPECT_EQ(MenuLabel(item(4)), "/dev/sr0 herausfahren");
  EXPECT_EQ(item(3)->GetId(), 1125);
  EXPECT_EQ(MenuLabel(item(3)), "/dev/sr1 herausfahren");
  EXPECT_TRUE(item(2)->IsSeparator());
  EXPECT_EQ(item(1)->GetId(), kCmdExit);
  EXPECT_EQ(MenuLabel(item(1)), "Beenden");
  // The items before them keep their places.
  EXPECT_EQ(daisy->FindItemByPosition(0)->GetId(), kCmdOpenBook);
  EXPECT_TRUE(daisy->FindItemByPosition(10)->IsSeparator());

  using Sent = std::vector<std::pair<std::string, bool>>;
  fx.SendCommand(1125);
  EXPECT_EQ(MenuLabel(item(3)), "/dev/sr1 hineinfahren");
  EXPECT_EQ(MenuLabel(item(4)), "/dev/sr0 herausfahren");
  EXPECT_EQ(sent, (Sent{{"/dev/sr1", true}}));
  fx.SendCommand(1125);
  EXPECT_EQ(MenuLabel(item(3)), "/dev/sr1 herausfahren");
  fx.SendCommand(1124);
  EXPECT_EQ(MenuLabel(item(4)), "/dev/sr0 hineinfahren");
  EXPECT_EQ(sent, (Sent{{"/dev/sr1", true}, {"/dev/sr1", false}, {"/dev/sr0", true}}));
  // In English both read "eject", whatever their trays; sr0's sends the open command again.
  fx.SendCommand(kCmdEnglish);
  EXPECT_EQ(MenuLabel(item(4)), "/dev/sr0 eject");
  EXPECT_EQ(MenuLabel(item(3)), "/dev/sr1 eject");
  fx.SendCommand(1124);
  EXPECT_EQ(MenuLabel(item(4)), "/dev/sr0 insert");
  EXPECT_EQ(sent.back(), (std::pair<std::string, bool>{"/dev/sr0", true}));
  DriveList::DoorCommandHook() = nullptr;
}

// A mounted disc, as a desktop leaves it, through a stand-in udisks2: the
// item's text follows the tray, and a refusal changes nothing.
TEST(MainWindowDrives, AMountedDiscIsEjectedAndARefusalKeepsTheItemsText) {
  const struct {
    UDisksStandIn::Refusal refusal;
    std::vector<std::string> calls;
    const char* label;
  } cases[] = {
      {UDisksStandIn::kRefuseNothing, {"Unmount", "Eject"}, "/dev/sr0 hineinfahren"},
      {UDisksStandIn::kRefuseUnmount, {"Unmount refused"}, "/dev/sr0 herausfahren"},
      {UDisksStandIn::kRefuseEject, {"Unmount", "Eject refused"}, "/dev/sr0 herausfahren"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    UDisksStandIn udisks("/dev/sr0", c.refusal);
    std::string why;
    if (!udisks.Ready(&why)) GTEST_SKIP() << why;
    FakeDrives drives(true);
    drives.Add("sr0", DriveType::kCdRom, "BOOK_CD");
    MainWindowFixture fx;
    wxMenuItem* item = fx.Window().GetMenuBar()->FindItem(1124);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(MenuLabel(item), "/dev/sr0 herausfahren");
    fx.SendCommand(1124);
    EXPECT_EQ(udisks.Calls(), c.calls);
    EXPECT_EQ(MenuLabel(item), c.label);
    EXPECT_EQ(udisks.DiscIn(), c.refusal != UDisksStandIn::kRefuseNothing);
    EXPECT_TRUE(prompts::Asked().empty());  // silent, whatever happened
  }
}

TEST(MainWindowDrives, WithoutAnOpticalDriveTheMenuIsUnchanged) {
  FakeDrives drives(true);
  drives.Add("sdb1", DriveType::kRemovable, "STICK");
  MainWindowFixture fx;
  wxMenu* daisy = fx.Window().GetMenuBar()->GetMenu(kMenuDaisy);
  ASSERT_EQ(daisy->GetMenuItemCount(), 12u);
  EXPECT_TRUE(daisy->FindItemByPosition(10)->IsSeparator());
  EXPECT_EQ(daisy->FindItemByPosition(11)->GetId(), kCmdExit);
  EXPECT_FALSE(daisy->FindItemByPosition(9)->IsSeparator());
}

// --- zipped books ----------------------------------------------------------

class ZipImport : public testing::Test {
 protected:
  void SetUp() override {
    book = RealBook("dontworrybehappy-en-tts");
    if (book.empty()) GTEST_SKIP() << "the real books are not there";
    entries = FolderEntries(book);
    ASSERT_TRUE(WriteScrambledLines(DataFolder + "AResume.rv", {}));
  }
  // Runs the import with these answers; true when it ended with the book open.
  bool Import(const std::string& archive, const std::vector<std::string>& answers) {
    prompts::QueueAnswer(archive);
    for (const std::string& a : answers) prompts::QueueAnswer(a);
    fx.SendCommand(kCmdOpenZip);
    return fx.Window().BookOpen;
  }
  std::string Zip(const std::string& name, const std::vector<ZipEntry>& e) {
    const std::string path = temp.Path() + name;
    EXPECT_TRUE(MakeZip(path, e));
    return path;
  }

  std::string book;
  std::vector<ZipEntry> entries;
  TempFolder temp;
  MainWindowFixture fx;
};

TEST_F(ZipImport, IntoTheTemporaryFolderThenOpenedWithItsTitleClip) {
  // An earlier, read-only ncc.html and a file of an earlier import.
  std::ofstream(ZipTempFolder + "ncc.html") << "old";
  fs::permissions(ZipTempFolder + "ncc.html", fs::perms::owner_read);
  std::ofstream(ZipTempFolder + "earlier.txt") << "stays";
  std::vector<ZipEntry> e = entries;
  e.push_back(
      {"\x84"
       "hnlich.txt",
       "code page 437"});
  const std::string archive = Zip("book.zip", e);
  TempFolder scratch;
  audio_fixtures::Capture capture(scratch.Path() + "zip.raw");
  setenv("KEL_ORVANE_AUDIO_SINK", capture.Sink(true).c_str(), 1);
  const bool opened = Import(archive, {"yes"});
  setenv("KEL_ORVANE_AUDIO_SINK", "fakesink sync=true", 1);
  ASSERT_TRUE(opened);
  EXPECT_EQ(fx.Window().BookFolder, ZipTempFolder);
  EXPECT_EQ(prompts::Asked()[0], "open\t" + UiTexts[41] + "\t");
  EXPECT_EQ(prompts::Asked()[1], "message\tKEL Orvane\t" + UiTexts[268]);
  for (const ZipEntry& entry : entries) {
    std::ifstream in(ZipTempFolder + entry.name, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), entry.data)
        << entry.name;
  }
  EXPECT_TRUE(fs::exists(ZipTempFolder + "ähnlich.txt"));
  std::ifstream earlier(ZipTempFolder + "earlier.txt");
  std::string stays;
  earlier >> stays;
  EXPECT_EQ(stays, "stays");
  // The title clip was heard before the command returned.
  EXPECT_GT(capture.Samples().size(), 0.5 * audio_fixtures::kCaptureRate);
}

TEST_F(ZipImport, IntoAChosenFolderAndSkippingWhatWouldLeaveIt) {
  const std::string target = temp.Path() + "chosen/";
  fs::create_directories(target);
  fs::create_directories(temp.Path() + "outside");
  fs::create_directory_symlink(temp.Path() + "outside", target + "link");
  std::vector<ZipEntry> e = entries;
  e.push_back({"../escaped.txt", "x"});
  e.push_back({"/tmp/kel-absolute-entry.txt", "x"});
  e.push_back({"link/through.txt", "x"});
  ASSERT_TRUE(Import(Zip("book.zip", e), {"no", target.substr(0, target.size() - 1)}));
  EXPECT_EQ(fx.Window().BookFolder, target);
  EXPECT_EQ(Last(prompts::Asked()).rfind("folder\t" + UiTexts[267] + "\t", 0), 0u);
  EXPECT_FALSE(fs::exists(temp.Path() + "escaped.txt"));
  EXPECT_FALSE(fs::exists("/tmp/kel-absolute-entry.txt"));
  EXPECT_TRUE(fs::is_empty(temp.Path() + "outside"));
}

TEST_F(ZipImport, ABookWhoseNccIsInCapitalsAtTheTopOpens) {
  std::vector<ZipEntry> e = entries;
  for (ZipEntry& entry : e)
    if (entry.name == "ncc.html") entry.name = "NCC.HTML";
  const std::string target = temp.Path() + "capitals/";
  fs::create_directories(target);
  ASSERT_TRUE(Import(Zip("BOOK.ZIP", e), {"no", target.substr(0, target.size() - 1)}));
  EXPECT_TRUE(fs::exists(target + "NCC.HTML"));
  EXPECT_FALSE(fs::exists(target + "ncc.html"));
  EXPECT_EQ(fx.Window().BookFolder, target);
  EXPECT_GT(fx.Window().HeadingList.GetItemCount(), 0);
}

TEST_F(ZipImport, ABookInASubFolderIsExtractedButNotOpened) {
  ASSERT_FALSE(Import(Zip("sub.zip", FolderEntries(book, "inner/")), {"yes"}));
  EXPECT_TRUE(fs::exists(ZipTempFolder + "inner/ncc.html"));
}

TEST_F(ZipImport, BrokenArchivesAFullTargetAndAMissingFolderOpenNothing) {
  const std::string good = Zip("good.zip", entries);
  std::ifstream in(good, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string corrupt = bytes;
  for (size_t i = bytes.size() / 3; i < bytes.size() / 3 + 64; ++i)
    corrupt[i] = static_cast<char>(~corrupt[i]);
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {{"corrupt", corrupt}, {"truncated", bytes.substr(0, bytes.size() / 2)}, {"empty", ""}};
  std::ofstream(ZipTempFolder + "keep.txt") << "kept";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = temp.Path() + c.name + ".zip";
    std::ofstream(path, std::ios::binary) << c.content;
    EXPECT_FALSE(Import(path, {"yes"}));
    EXPECT_TRUE(fx.WindowAlive());
    EXPECT_TRUE(fs::exists(ZipTempFolder + "keep.txt"));
    for (const auto& item : fs::directory_iterator(ZipTempFolder))
      EXPECT_EQ(item.path().filename().string().rfind(".kel-zip-", 0), std::string::npos) << item.path();
  }
  // The question cancelled, the folder browser cancelled: silent, nothing open.
  const size_t before = prompts::Asked().size();
  EXPECT_FALSE(Import(good, {"cancel"}));
  EXPECT_FALSE(Import(good, {"no", ""}));
  EXPECT_EQ(prompts::Asked().size(), before + 5);
  // A temporary folder that is gone: UiTexts 269.
  fs::remove_all(ZipTempFolder);
  EXPECT_FALSE(Import(good, {"yes", "ok"}));
  EXPECT_EQ(Last(prompts::Asked()), "message\tKEL Orvane\t" + UiTexts[269]);
}

// Zipped books made by the tests (no real book needed), imported into the
// temporary folder with the answer Yes.
class ZipImportOfSpokenBooks : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(WriteScrambledLines(DataFolder + "AResume.rv", {})); }
  bool Import(const std::vector<ZipEntry>& entries) {
    const std::string archive = temp.Path() + "book" + std::to_string(++archives) + ".zip";
    EXPECT_TRUE(MakeZip(archive, entries));
    prompts::QueueAnswer(archive);
    prompts::QueueAnswer("yes");
    fx.SendCommand(kCmdOpenZip);
    return fx.Window().BookOpen;
  }
  PositionRecord StoredPlace(const BookInfo& book) {
    PositionRecord record;
    EXPECT_EQ(LoadPositionRecord(book, record), PositionLookup::kFound) << book.title;
    return record;
  }

  TempFolder temp;
  int archives = 0;
  MainWindowFixture fx;
};

// A book whose ncc.html is in capitals, imported where an earlier import's
// ncc.html lies: the second book replaces the first, which is opened no more
// and whose stored place stays where its reader left it.
TEST_F(ZipImportOfSpokenBooks, ASecondBookWhoseNccDiffersInCaseReplacesTheFirst) {
  CFennick2Dlg& w = fx.Window();
  const Written& first = SharedStandardBook();
  const Written& second = spoken_book::SharedPagedBook();
  ASSERT_TRUE(Import(FolderEntries(first.folder)));
  const BookInfo firstBook = w.BookInfo;
  EXPECT_EQ(firstBook.title, "Spoken test book");
  const int firstPlace = first.ParRow(2, 1);
  w.SelectParRow(firstPlace);

  std::vector<ZipEntry> entries = FolderEntries(second.folder);
  for (ZipEntry& e : entries)
    if (e.name == "ncc.html") e.name = "NCC.HTML";
  ASSERT_TRUE(Import(entries));
  EXPECT_EQ(w.BookInfo.title, "Paged test book");
  EXPECT_EQ(w.HeadingList.GetItemCount(), static_cast<int>(second.clips.size()));
  EXPECT_TRUE(fs::exists(ZipTempFolder + "NCC.HTML"));
  EXPECT_FALSE(fs::exists(ZipTempFolder + "ncc.html"));
  const PositionRecord firstStored = StoredPlace(firstBook);
  EXPECT_EQ(firstStored.Row(), firstPlace);
  // Reading on in the second book and closing it keeps the first book's place.
  const int secondPlace = second.ParRow(1, 0);
  w.SelectParRow(secondPlace);
  w.CloseBook(true);
  EXPECT_EQ(StoredPlace(firstBook), firstStored);
  EXPECT_EQ(StoredPlace(w.BookInfo).Row(), secondPlace);
}

// An archive that would fill the disk, and one that breaks off in the
// middle: the reader is told, no book opens, and the temporary folder holds
// what it held before.
TEST_F(ZipImportOfSpokenBooks, AnImportThatStopsIsToldAndLeavesNothing) {
  std::ofstream(ZipTempFolder + "ncc.html") << "earlier book";
  std::vector<ZipEntry> book = FolderEntries(SharedStandardBook().folder);
  // Three entries whose directory claims 3.5 GiB each (the bytes of each
  // entry's uncompressed size in the archive's central directory).
  const std::string bombPath = temp.Path() + "bomb.zip";
  ASSERT_TRUE(MakeZip(bombPath, {{"a.mp3", std::string(1000, 'a')}, {"b.mp3", "b"}, {"c.mp3", "c"}}));
  std::string bomb = ReadFile(bombPath);
  for (size_t at = bomb.find("PK\x01\x02"); at != std::string::npos; at = bomb.find("PK\x01\x02", at + 4))
    bomb.replace(at + 24, 4, "\x00\x00\x00\xe0", 4);
  std::vector<ZipEntry> broken = book;
  std::string noise(100000, '\0');
  uint32_t x = 12345;
  for (char& n : noise) n = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  broken.push_back({"z/last.mp3", noise});
  ASSERT_TRUE(MakeZip(temp.Path() + "broken.zip", broken));
  std::string cut = ReadFile(temp.Path() + "broken.zip");
  // Damage the last entry's data, well inside it.
  const size_t last = cut.rfind("z/last.mp3", cut.rfind("PK\x01\x02"));
  ASSERT_NE(last, std::string::npos);
  for (size_t i = last + 50000; i < last + 50100; ++i) cut[i] = static_cast<char>(~cut[i]);
  const struct {
    const char* name;
    std::string bytes;
    int text;
  } cases[] = {{"bomb", bomb, 290}, {"broken", cut, 291}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = temp.Path() + c.name + "-case.zip";
    std::ofstream(path, std::ios::binary) << c.bytes;
    prompts::QueueAnswer(path);
    prompts::QueueAnswer("yes");
    prompts::QueueAnswer("ok");
    fx.SendCommand(kCmdOpenZip);
    EXPECT_FALSE(fx.Window().BookOpen);
    EXPECT_EQ(Last(prompts::Asked()), "message\tKEL Orvane\t" + UiTexts[c.text]);
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(ZipTempFolder)) names.push_back(item.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"ncc.html"});
    EXPECT_EQ(ReadFile(ZipTempFolder + "ncc.html"), "earlier book");
  }
  EXPECT_NE(UiTexts[290], UiTexts[291]);
}

}  // namespace
