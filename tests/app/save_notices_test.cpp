// What the reader is told of saves that fail: each cause once, told again
// only after a save of the same thing worked, in the reader's language.
#include "player/app/save_notices.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "player/app/ui_texts.h"
#include "player/book/folders.h"

namespace {

struct Step {
  StoredItem item;
  int error;
  std::vector<std::string> told;  // the messages taken after the step
};

const std::string kPlace = "Die Leseposition konnte nicht gespeichert werden!\n";
const std::string kBookmarks = "Die Lesezeichen konnten nicht gespeichert werden!\n";
const std::string kSettings = "Die Einstellungen konnten nicht gespeichert werden!\n";
const std::string kFull = "Der Datenträger ist voll.";

}  // namespace

TEST(SaveNotices, EachCauseIsToldOnceUntilASaveWorksAgain) {
  LoadGermanTexts();
  DataFolder = "/home/leser/.local/share/KEL Orvane/";
  const std::string readOnly = "Der Ordner /home/leser/.local/share/KEL Orvane/ ist schreibgeschützt.";
  const Step steps[] = {
      {StoredItem::kPlace, ENOSPC, {kPlace + kFull}},
      {StoredItem::kPlace, ENOSPC, {}},  // the half-minute save after it: nothing new
      {StoredItem::kPlace, EDQUOT, {}},  // the same cause in other words
      {StoredItem::kBookmarks, ENOSPC, {kBookmarks + kFull}},
      {StoredItem::kPlace, EROFS, {kPlace + readOnly}},
      {StoredItem::kPlace, ENOSPC, {}},
      {StoredItem::kPlace, 0, {}},
      {StoredItem::kPlace, ENOSPC, {kPlace + kFull}},  // news again after a save that worked
      {StoredItem::kBookmarks, ENOSPC, {}},            // the bookmarks' own saves never worked
      {StoredItem::kSettings, EISDIR, {kSettings + "Die Datei /d/Settings.rv kann nicht ersetzt werden."}},
      {StoredItem::kSettings, EACCES, {kSettings + readOnly}},
  };
  SaveNotices notices;
  int n = 0;
  for (const Step& step : steps) {
    notices.Note(step.item, step.item == StoredItem::kSettings ? "/d/Settings.rv" : "/d/file.rv", step.error);
    EXPECT_EQ(notices.TakeMessages(), step.told) << "step " << n;
    ++n;
  }
}

TEST(SaveNotices, FailuresOfOneMomentComeTogetherInTheLanguageOfTheMoment) {
  LoadEnglishTexts();
  SaveNotices notices;
  // The close step: the last book, the place, the bookmarks on a full disk.
  notices.Note(StoredItem::kLastBook, "/d/Letztes.rv", ENOSPC);
  notices.Note(StoredItem::kPlace, "/d/AResume.rv", ENOSPC);
  notices.Note(StoredItem::kBookmarks, "/d/MResume.rv", 0);
  notices.Note(StoredItem::kBookmarks, "/d/MResume.rv", ENOSPC);
  EXPECT_EQ(notices.TakeMessages(),
            (std::vector<std::string>{"Could not save the reading position!\nThe disk is full.",
                                      "Could not save the bookmarks!\nThe disk is full."}));
  EXPECT_TRUE(notices.TakeMessages().empty());
  LoadGermanTexts();
}
