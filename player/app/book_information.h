#pragma once
// The texts of the book and title information: where the reader is in the
// book and in the audio file, as sentences a screen reader speaks. Built from
// the state the window hands in, in the language of UiTexts. No toolkit.
#include <string>
#include <vector>

// What the information is made of, read from the window at the moment asked.
struct ReadingPlace {
  std::string totalTime;       // BookInfo's ncc:totaltime
  std::string tocItems;        // BookInfo's ncc:tocitems, as stored
  std::string headingElapsed;  // the current heading's "Zeit verg."
  std::string headingLevel;    // its "Ebene"
  std::string headingTreeId;   // its "TreeID"
  int deepestLevel = 1;        // the largest "Ebene" of all headings
  double position = 0;         // seconds into the audio file (0 when the media has ended)
  double mediaDuration = 0;    // the audio file's length, 0 when there is none
};

struct InfoLine {
  std::string label, value;
  bool operator==(const InfoLine&) const = default;
};

// The spoken form of seconds with the words of UiTexts 20 to 26.
std::string SpokenDuration(double seconds);

double BookTotal(const ReadingPlace& place);
double BookHeard(const ReadingPlace& place);
std::string EntriesText(const ReadingPlace& place);
std::string LevelsText(const ReadingPlace& place);
std::string HeadingNumberText(const ReadingPlace& place);
std::string HeadingLevelText(const ReadingPlace& place);

// The five lines of the book information and of the title information.
std::vector<InfoLine> BookInfoLines(const ReadingPlace& place);
std::vector<InfoLine> TitleInfoLines(const ReadingPlace& place);

// The ten information commands without a menu item: the text of the box
// command id shows; "" for another id.
std::string InformationMessage(int command, const ReadingPlace& place);

// Lines as "label|value\n" each, and back (text after the last line end is
// dropped; a line without "|" is a label with an empty value).
std::string InfoLinesText(const std::vector<InfoLine>& lines);
std::vector<InfoLine> ParseInfoLines(const std::string& text);
