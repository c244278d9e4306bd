#pragma once
// Spoken books for the tests of whole reading journeys, built on the spoken
// book writer (support/book_spoken_book.h): the standard book, a set of two
// volumes, and what a test needs to know of them to read the player's
// reading-state files (the six key lines of their records, the audio they
// were made from).
//
// The two volumes of a set carry the same title, identifier, date, number of
// headings and total time (the set's, written into both NCCs), and differ
// only in setinfo, "1 of 2" and "2 of 2": the player takes the second for
// another volume of the first. The link of volume 1's kChangeHeading carries
// a rel attribute, so the change of volume is offered while it plays.
#include <cstdint>
#include <string>
#include <vector>

#include "player/book/book_info.h"
#include "support/book_spoken_book.h"

namespace spoken_fixture {

struct SpokenBook {
  spoken_book::Book book;
  spoken_book::Written written;
  BookInfo info;  // as the book reader finds it in the NCC
  std::string Ncc() const { return written.folder + "ncc.html"; }
  // The key lines that begin the book's records in the position and
  // bookmark files: date, identifier, title, setinfo, tocitems, totaltime.
  std::vector<std::string> KeyLines() const;
  // The book's record in the position file, kept at the phrase: the key
  // lines, then heading, seconds (the phrase's clip begin unless given) and
  // the phrase's row.
  std::vector<std::string> PlaceRecord(int heading, int phrase, const std::string& seconds = "") const;
  // The mono samples an audio file of the book was encoded from, and
  // their rate.
  std::vector<int16_t> Source(const std::string& audio) const;
};

inline constexpr int kSourceRate = 22050;
// The heading of volume 1 whose link offers the change of volume.
inline constexpr int kChangeHeading = 2;

// The standard spoken book in folder: a copy of the test's own, to spoil.
SpokenBook WriteStandard(const std::string& folder);
// The standard spoken book the tests of one binary share
// (spoken_book::SharedStandardBook()), for tests that only read it.
const SpokenBook& SharedStandard();

struct VolumeSet {
  SpokenBook first, second;
};
// Volumes 1 and 2 in folder + "vol1/" and folder + "vol2/".
VolumeSet WriteVolumeSet(const std::string& folder);

// Reads the book's BookInfo with the book reader.
BookInfo ReadInfo(const std::string& folder);

// The records of a position file (lines as read), nine lines each; the last
// may be short.
std::vector<std::vector<std::string>> Records(const std::vector<std::string>& lines, size_t record_lines);
// The record among records whose first six lines are key; nullptr when none.
const std::vector<std::string>* FindRecord(const std::vector<std::vector<std::string>>& records,
                                           const std::vector<std::string>& key);

}  // namespace spoken_fixture
