#pragma once
// A small DAISY 2.02 book with real spoken audio, written by a test into a
// folder of its own: ncc.html, one SMIL file per heading, one text document
// whose phrases link back to their SMIL pars, and MP3 files spoken by
// espeak-ng and encoded by lame. The phrases of one audio file follow each
// other without a gap: each clip begins where the one before it ended, in
// the same text.
//
// Beside each audio file the samples it was encoded from stay as
// "<audio>.wav" (mono, 22050 Hz), for tests that compare what was heard.
//
// Names: heading h (from 0) lives in "h<h>.smil"; its phrase p is the par
// "p<h>_<p>", whose text is the element "t<h>_<p>" of "text.html".
#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace spoken_book {

struct Heading {
  int level = 1;
  std::vector<std::string> phrases;  // the first is the heading's own text
  std::string audio;                 // file name; headings may share one, then they continue it
  bool change = false;               // its NCC link carries a rel attribute (another volume follows)
};

// A page or group entry of the NCC, written after its heading's line, or a
// phrase of a kind the reader may skip.
struct PhraseEntry {
  int heading = 0;
  int phrase = 0;
  // The page number or the group's text as the NCC writes it; for a kind:
  // "footnote", "sidebar", "prodnote" or "pagenumber" (the par is marked "<kind>-on").
  std::string text;
};

struct Book {
  std::string title = "Spoken test book";
  std::string identifier = "kel-spoken-0001";
  std::string date = "2024-03-01";
  std::string setInfo = "1 of 1";
  std::vector<Heading> headings;
  // Pages link to their phrase's par ("h<h>.smil#p<h>_<p>"), groups to its
  // text element ("h<h>.smil#x<h>_<p>").
  std::vector<PhraseEntry> pages;
  std::vector<PhraseEntry> groups;
  std::vector<PhraseEntry> kinds;
};

// The clip of one phrase as its SMIL par holds it.
struct Clip {
  std::string audio;
  std::string begin, end;  // seconds, "%.3f"
  double Begin() const;
  double End() const;
};

struct Written {
  std::string folder;                         // ends in "/"
  std::vector<std::vector<Clip>> clips;       // [heading][phrase]
  std::string totalTime;                      // as in the NCC
  int ParRow(int heading, int phrase) const;  // the phrase's row in the book's phrase table
};

// Four headings (the second a level-2 child of the first), three or two
// phrases each; headings 1 and 2 share one audio file.
Book StandardBook();

// Four headings over two audio files with five pages ("1", "2", "3", "iv",
// "12") and three groups ("Gruppe A", "Gruppe B", "Gruppe C"). Page "3" and
// group "Gruppe B" lead to the second phrase of heading 1, whose clip
// continues that heading's first clip in the file.
Book PagedBook();
// Plain headings before headings with sub-headings, on three levels, each
// heading in a file of its own.
Book MixedHeadingsBook();

// The samples an audio file of the book was encoded from, brought to rate
// (Hz) by linear interpolation: what a test compares a capture with.
std::vector<int16_t> SourceSamples(const Written& book, const std::string& audio, int rate);

// Writes the book into folder (made when missing; ends in "/"). Fails the
// calling test, and returns what was written so far, when a tool fails.
Written Write(const std::string& folder, const Book& book);

// The folder that the generated books of one test binary share: made at the
// first call and kept for the whole run (books take a while to speak).
const TempFolder& SharedBooks();
// StandardBook() and PagedBook(), written once into SharedBooks()
// ("standard/", "paged/").
const Written& SharedStandardBook();
const Written& SharedPagedBook();

}  // namespace spoken_book
