/*
 * Turns the window's ReadingPlace into sentences in the language of UiTexts: times through
 * SpokenDuration with the words of UiTexts 20 to 26, counts and heading numbers as text.
 * BookInfoLines and TitleInfoLines give five label/value pairs each, while InformationMessage
 * joins one label and value into a single sentence for each of the ten information commands.
 * InfoLinesText and ParseInfoLines carry such lines as "label|value\n" text and back.
 */
#include "player/app/book_information.h"

#include <algorithm>
#include <cstdlib>

#include "player/app/control_ids.h"
#include "player/app/ui_texts.h"
#include "player/book/spoken_time.h"

namespace {

// Label and value of a message box: the English labels end in a blank, the
// German ones need one, so that the label is not read as one word with the number.
std::string Joined(const std::string& label, const std::string& value) {
  // A label "Zeit" and value "5." give "Zeit 5."; a label already ending in a blank, or an empty
  // one, is put in front as it is.
  if (!label.empty() && label.back() != ' ') return label + " " + value;
  return label + value;
}

}  // namespace

std::string SpokenDuration(double seconds) {
  const SpokenTimeWords words = {UiTexts[20], UiTexts[21], UiTexts[22], UiTexts[23],
                                 UiTexts[24], UiTexts[25], UiTexts[26]};
  return FormatSpokenDuration(seconds, words);
}

double BookTotal(const ReadingPlace& place) { return ParseTotalTime(place.totalTime); }

// Heard time is the heading's elapsed time plus the seconds into the current audio file: 600 s
// parsed and position 42.5 give 642.5.
double BookHeard(const ReadingPlace& place) { return ParseTotalTime(place.headingElapsed) + place.position; }

std::string EntriesText(const ReadingPlace& place) {
  // atoi reads the leading number, so "1" takes the singular text; anything else, including a
  // non-number (0), keeps the stored text in front of the plural word: "12" gives "12 " +
  // UiTexts[28].
  if (std::atoi(place.tocItems.c_str()) == 1) return UiTexts[27];
  return place.tocItems + " " + UiTexts[28];
}

std::string LevelsText(const ReadingPlace& place) {
  // A deepest level of 0 or below counts as 1; 3 gives UiTexts[30] + " 3 " + UiTexts[31].
  const int levels = std::max(1, place.deepestLevel);
  if (levels == 1) return UiTexts[29];
  return UiTexts[30] + " " + std::to_string(levels) + " " + UiTexts[31];
}

std::string HeadingNumberText(const ReadingPlace& place) {
  // TreeID counts from 0, so "4" with tocItems "12" reads as heading 5 of 12; a TreeID that is no
  // number reads as 1.
  return UiTexts[32] + " " + std::to_string(std::atoi(place.headingTreeId.c_str()) + 1) + " " + UiTexts[33] +
         " " + place.tocItems + ".";
}

std::string HeadingLevelText(const ReadingPlace& place) {
  return UiTexts[34] + " " + place.headingLevel + " .";
}

std::vector<InfoLine> BookInfoLines(const ReadingPlace& place) {
  const double total = BookTotal(place), heard = BookHeard(place);
  return {{UiTexts[17], SpokenDuration(total) + "."},
          {UiTexts[18], SpokenDuration(heard) + "."},
          {UiTexts[19], SpokenDuration(total - heard)},
          {UiTexts[261], EntriesText(place)},
          {UiTexts[262], LevelsText(place)}};
}

std::vector<InfoLine> TitleInfoLines(const ReadingPlace& place) {
  return {{UiTexts[17], SpokenDuration(place.mediaDuration) + "."},
          {UiTexts[18], SpokenDuration(place.position) + "."},
          {UiTexts[19], SpokenDuration(place.mediaDuration - place.position) + "."},
          {UiTexts[263], HeadingNumberText(place)},
          {UiTexts[264], HeadingLevelText(place)}};
}

std::string InformationMessage(int command, const ReadingPlace& place) {
  const double total = BookTotal(place), heard = BookHeard(place);
  // Any id outside the ten information commands gives "".
  switch (command) {
    case kCmdBookTotalTime:
      return Joined(UiTexts[17], SpokenDuration(total) + ".");
    case kCmdBookElapsedTime:
      return Joined(UiTexts[18], SpokenDuration(heard) + ".");
    case kCmdBookRemainingTime:
      return Joined(UiTexts[19], SpokenDuration(total - heard));
    case kCmdEntryCount:
      return EntriesText(place);
    case kCmdLevelCount:
      return LevelsText(place);
    case kCmdHeadingNumber:
      return HeadingNumberText(place);
    case kCmdHeadingLevel:
      return HeadingLevelText(place);
    case kCmdTitleTotalTime:
      return Joined(UiTexts[17], SpokenDuration(place.mediaDuration) + ".");
    case kCmdTitleElapsedTime:
      return Joined(UiTexts[18], SpokenDuration(place.position) + ".");
    case kCmdTitleRemainingTime:
      return Joined(UiTexts[19], SpokenDuration(place.mediaDuration - place.position) + ".");
    default:
      return "";
  }
}

std::string InfoLinesText(const std::vector<InfoLine>& lines) {
  std::string text;
  // Only the first "|" of a line separates it on parsing, so a value may hold "|" but a label must
  // not.
  for (const InfoLine& line : lines) text += line.label + "|" + line.value + "\n";
  return text;
}

std::vector<InfoLine> ParseInfoLines(const std::string& text) {
  std::vector<InfoLine> lines;
  size_t start = 0;
  // Each '\n' ends one line: "a|b\nc\n" gives {a, b} and {c, ""}; text with no '\n' at all gives
  // no lines.
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = text.substr(start, end - start);
    const size_t bar = line.find('|');
    if (bar == std::string::npos)
      lines.push_back({line, ""});
    else
      lines.push_back({line.substr(0, bar), line.substr(bar + 1)});
  }
  return lines;
}
