#include "player/app/key_lists.h"

#include <gtest/gtest.h>

namespace {

// Checks the key_lists helpers from menu label to stored key value. KeyListMenuText, KeyListPath
// and KeyListEntryText build the "path | key" texts that name each entry. KeyValueText and
// SplitKeyValue convert between a virtual key with its flags and the "vk\flags" text.
// FindKeyConflict looks up a value in a KeyLists filled by Append and returns the index of the
// entry that holds it, or -1.
TEST(KeyLists, MenuTextsAndEntryTexts) {
  // A single '&' is dropped, "&&" is dropped as well (so "A && B" becomes "A  B" with two spaces),
  // and everything from the tab on is cut off.
  EXPECT_EQ(KeyListMenuText("&Navigation"), "Navigation");
  EXPECT_EQ(KeyListMenuText("Vor&w\xC3\xA4rts\tP"), "Vorw\xC3\xA4rts");
  EXPECT_EQ(KeyListMenuText("A && B\tCtrl+&X"), "A  B");
  // An empty path gives just the name, with no leading " -> ".
  EXPECT_EQ(KeyListPath("", "DAISY"), "DAISY");
  EXPECT_EQ(KeyListPath("Navigation -> Phrase", "vorwärts"), "Navigation -> Phrase -> vorwärts");
  EXPECT_EQ(KeyListEntryText("Navigation -> Phrase -> vorwärts", "P"),
            "Navigation -> Phrase -> vorwärts | P");
  // An empty key adds no " | " part.
  EXPECT_EQ(KeyListEntryText("DAISY -> Beenden", ""), "DAISY -> Beenden");
}

// Entries get indexes 0 to 4 in Append order. Entries 1 and 4 both hold "79\2", so the search
// order can be checked, and entry 3 holds the bare "\" value.
KeyLists Lists() {
  KeyLists lists;
  lists.Append("Audio -> Autom. Wiedergabe | Alt+A", "32840", "65\\4");
  lists.Append("DAISY -> Öffnen | Strg+O", "32774", "79\\2");
  lists.Append("Lesezeichen -> Nächstes | M", "32860", "77\\0");
  lists.Append("Suche -> im Text", "32862", "\\");
  lists.Append("Navigation -> Phrase -> vorwärts | Strg+O", "32778", "79\\2");  // the same key twice
  return lists;
}

struct ConflictCase {
  const char* name;
  const char* commandId;
  const char* value;
  int conflict;
};
void PrintTo(const ConflictCase& c, std::ostream* os) { *os << c.name; }

// conflict is the entry index FindKeyConflict should return, or -1 for none. For example, "65\4"
// is held only by entry 0 (32840), so command 32862 gets 0. "79\10" is compared as text and does
// not match entry 1's "79\2", so it gets -1.
const ConflictCase kConflictCases[] = {
    {"OtherCommandHoldsTheKey", "32862", "77\\0", 2},
    {"OwnKeyAgain", "32860", "77\\0", -1},
    {"FreeKey", "32862", "90\\0", -1},
    {"NoKeyNeverConflicts", "32862", "0\\0", -1},
    {"FirstEntryFoundLast", "32862", "65\\4", 0},
    {"ExtendedFlagIsAnotherText", "32862", "79\\10", -1},
    // Searching from the second entry: the entry found first is cleared.
    {"KeyHeldTwiceFindsTheFirstFromTheSecond", "32862", "79\\2", 1},
    // The first entry found is the command's own: no question.
    {"OwnEntryFoundFirst", "32774", "79\\2", -1},
    {"FoundAfterOwnWhenOwnComesLater", "32778", "79\\2", 1},
};

class KeyConflictCases : public ::testing::TestWithParam<ConflictCase> {};

TEST_P(KeyConflictCases, FindsTheCommandThatHoldsTheKey) {
  // Each case runs against a fresh Lists().
  EXPECT_EQ(FindKeyConflict(Lists(), GetParam().commandId, GetParam().value), GetParam().conflict);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyConflictCases, ::testing::ValuesIn(kConflictCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyLists, KeyValues) {
  EXPECT_EQ(KeyValueText(79, 2), "79\\2");
  EXPECT_EQ(KeyValueText(0, 0), "0\\0");
  // Both are set to -1 first, so a later 0 shows that SplitKeyValue wrote it.
  int vk = -1, flags = -1;
  EXPECT_TRUE(SplitKeyValue("37\\8", vk, flags));
  EXPECT_EQ(vk, 37);
  EXPECT_EQ(flags, 8);
  // Empty digits on either side of the backslash become 0.
  EXPECT_TRUE(SplitKeyValue("\\", vk, flags));
  EXPECT_EQ(vk, 0);
  EXPECT_EQ(flags, 0);
  // Without a backslash the value is refused.
  EXPECT_FALSE(SplitKeyValue("79", vk, flags));
  // An empty KeyLists finds no holder for any key.
  EXPECT_EQ(FindKeyConflict(KeyLists{}, "1", "79\\2"), -1);
}

}  // namespace
