/*
 * These tests check the two loaders that fill the shared UiTexts table and HelpFileName. Each
 * loader must write its own language's strings at a fixed set of indices and leave every other
 * slot alone. Loading one language after the other must overwrite the first one completely. Before
 * loading, the tests fill the table with a marker or with empty strings, so that any slot a loader
 * skipped or wrote stands out afterwards.
 */
#include "player/app/ui_texts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The indices that carry a text in either language; every other one is empty.
std::set<int> UsedIndices() {
  std::set<int> used;
  for (int i = 1; i <= 43; ++i) used.insert(i);
  for (int i = 100; i <= 172; ++i) used.insert(i);
  for (int i = 200; i <= 277; ++i) used.insert(i);
  used.insert(290);
  used.insert(291);
  for (int i = 300; i <= 306; ++i) used.insert(i);
  // Indices 204 and 205 fall inside the 200–277 range but hold no text in either language, so they
  // are removed after the range is added.
  used.erase(204);
  used.erase(205);
  return used;
}

// Every slot reads "stale" before a load, so a slot the loader never assigns still reads "stale"
// afterwards; LoadersTouchNoUnusedIndex relies on this.
void ClearTable() {
  for (std::string& text : UiTexts) text = "stale";
  HelpFileName = "stale";
}

struct Sample {
  int index;
  const char* german;
  const char* english;
};

// Texts whose bytes are easy to get wrong: umlauts and ß, trailing blanks,
// line breaks, placeholders, mnemonics, the paths and the fixed product texts.
const Sample kSamples[] = {
    {1, "Buch wird geöffnet. Bitte warten...", "Opening book. Please wait..."},
    {17, "Gesamtspieldauer", "Total time "},
    {18, "Gehörte Spieldauer", "Elapsed time "},
    {19, "Restliche Spieldauer", "Remaining time "},
    {35, "%i Treffer.", "The search result is"},
    {38,
     "Der ausgewählte Titel ist nicht Bestandteil dieses Buches.\n\nDrücken Sie Abbrechen, um zum Buch "
     "zurückzukehren oder\nWiederholen, um einen anderen Titel auszuwählen oder\nIgnorieren, um diesen "
     "Titel als Bestandteil zu öffnen.",
     "The selected title is not a part of the book.\n\nPress Cancel to return to the book or\nRetry to "
     "select another title or\nIgnore to open the title as a part of the book."},
    {42, "/documents/html/start_de.html", "/documents/html/start_en.html"},
    {43, "/documents/Manuals/DE/DAISY/", "/documents/Manuals/EN/DAISY/"},
    {100, "&DAISY", "&DAISY"},
    {107, "&Öffnen", "&Open"},
    {109, "&Wechseln", "Change"},
    {136, "Fußnote", "Footnote"},
    {140, "&Lautstärke", "Vo&lume"},
    {167, "Vorhe&riges", "P&revious"},
    {172, "V&on Liste", "&Of list"},
    {200, "Ohne Titel", "w/o title"},
    {203, "%i Einträge von %i gelesen...", "%i entries of %i read..."},
    {206, "herausfahren", "eject"},
    {211, "Beim Start nach Daisy- Buch im Laufwerk suchen", "Open CD Daisy book on startup"},
    {217, "Abbre&chen", "&Cancel"},
    {238, "KEL Orvane ist bereits aktiv.", "Fennick already running."},
    {242, "Profil- Dateien (*.kbd)|*.kbd||", "Profile files (*.kbd)|*.kbd||"},
    {263, "Überschrift", "Titel"},
    {272, "Tastenkürzel ist schon für die Funktion %s vergeben! Überschreiben?",
     "This key is used for function %s! Replace?"},
    {277, "&Info über KEL Orvane v 1.0...", "&About KEL Orvane v 1.0..."},
};

TEST(UiTexts, EachLanguageHoldsItsOwnTexts) {
  ClearTable();
  LoadGermanTexts();
  EXPECT_EQ(HelpFileName, "KELOV-DE.chm");
  for (const Sample& s : kSamples) EXPECT_EQ(UiTexts[s.index], s.german) << "index " << s.index;

  LoadEnglishTexts();
  EXPECT_EQ(HelpFileName, "KELOV-EN.chm");
  for (const Sample& s : kSamples) EXPECT_EQ(UiTexts[s.index], s.english) << "index " << s.index;

  // Back again: nothing of the English table is left behind.
  LoadGermanTexts();
  for (const Sample& s : kSamples) EXPECT_EQ(UiTexts[s.index], s.german) << "index " << s.index;
}

TEST(UiTexts, EachLanguageFillsExactlyTheUsedIndices) {
  const std::set<int> used = UsedIndices();
  for (auto load : {&LoadGermanTexts, &LoadEnglishTexts}) {
    // Slots are cleared between the two loaders, so text left by the German pass cannot pass as
    // filled during the English pass.
    for (std::string& text : UiTexts) text.clear();
    load();
    for (int i = 0; i < kUiTextCount; ++i) {
      if (used.count(i))
        EXPECT_FALSE(UiTexts[i].empty()) << "index " << i << " has no text";
      else
        EXPECT_TRUE(UiTexts[i].empty()) << "index " << i << " holds \"" << UiTexts[i] << "\"";
    }
  }
}

TEST(UiTexts, LoadersTouchNoUnusedIndex) {
  // A loader assigns its entries and nothing else.
  ClearTable();
  LoadEnglishTexts();
  // Most of these indices sit just outside a used range (44 after 43, 173 after 172, 278 after
  // 277) or in the 204/205 gap, so an off-by-one in a loader's range fails here.
  for (int i : {0, 44, 50, 99, 173, 199, 204, 205, 278, 499}) EXPECT_EQ(UiTexts[i], "stale") << i;
}

TEST(UiTexts, AllTextsAreValidUtf8) {
  auto valid = [](const std::string& s) {
    for (size_t i = 0; i < s.size();) {
      const unsigned char c = s[i];
      // The lead byte gives the sequence length: below 0x80 means 1 byte, 110xxxxx means 2,
      // 1110xxxx means 3 and 11110xxx means 4. For example, "ö" is C3 B6: C3>>5 is 6, so n=2. A
      // stray continuation byte gives 0 and fails.
      const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
      // A multi-byte sequence cut off by the end of the string is rejected as well.
      if (n == 0 || i + n > s.size()) return false;
      // Each following byte must have the form 10xxxxxx; B6>>6 is 2, so it passes.
      for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
      i += n;
    }
    return true;
  };
  for (auto load : {&LoadGermanTexts, &LoadEnglishTexts}) {
    load();
    for (int i = 0; i < kUiTextCount; ++i) EXPECT_TRUE(valid(UiTexts[i])) << "index " << i;
  }
}

}  // namespace
