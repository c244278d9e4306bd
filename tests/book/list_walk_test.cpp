/*
 * Drives the list-walking functions through scripted steps, checking after each one the entry
 * reached, whether it moved, and the next, previous and delete states. Each case starts with no
 * current entry (-1) and with next on only when entries exist. The test keeps the count and the
 * current entry itself and carries each step's result into the next. Picks, deletions and
 * additions are simulated here, and only their state updates go to WalkPicked, WalkDeleted and
 * WalkAdded.
 */
#include "player/book/list_walk.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One step of a walk and what follows from it.
enum class Op { kNext, kPrevious, kPick, kDelete, kAdd };

// One scripted step and its expected outcome, where an entry of -1 means no entry is current.
struct Step {
  Op op;
  int pick = -1;  // kPick: the entry picked
  int entry;      // current entry afterwards
  bool moved;     // jumped to
  // These are the expected states after the step, compared one by one with next, previous and del.
  WalkStates states;
};

struct WalkCase {
  const char* name;
  int count;
  std::vector<Step> steps;
};
// Lets gtest print a failing case by its name instead of its bytes.
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

// states: {next, previous, delete}
const WalkCase kWalkCases[] = {
    {"ThreeBookmarksForwardAndBack",
     3,
     {{Op::kNext, -1, 0, true, {true, false, true}},
      {Op::kNext, -1, 1, true, {true, true, true}},
      {Op::kNext, -1, 2, true, {false, true, true}},
      {Op::kPrevious, -1, 1, true, {true, true, true}},
      {Op::kPrevious, -1, 0, true, {true, false, true}}}},
    {"OneBookmark", 1, {{Op::kNext, -1, 0, true, {false, false, true}}}},
    {"DeleteTheOnlyOne",
     1,
     {{Op::kNext, -1, 0, true, {false, false, true}}, {Op::kDelete, -1, -1, false, {false, false, false}}}},
    {"DeleteOneOfSeveralThenNextStartsAtTheFirst",
     3,
     {{Op::kNext, -1, 0, true, {true, false, true}},
      {Op::kNext, -1, 1, true, {true, true, true}},
      {Op::kDelete, -1, -1, false, {true, true, false}},
      {Op::kNext, -1, 0, true, {true, false, true}}}},
    {"DeleteLeavingOne",
     2,
     {{Op::kNext, -1, 0, true, {true, false, true}}, {Op::kDelete, -1, -1, false, {true, false, false}}}},
    {"NextAfterPickingTheLastStaysThere",
     3,
     {{Op::kNext, -1, 0, true, {true, false, true}},
      {Op::kPick, 2, 2, true, {true, false, true}},
      {Op::kNext, -1, 2, false, {false, true, true}}}},
    {"PreviousAfterPickingTheFirstStaysThere",
     3,
     {{Op::kNext, -1, 0, true, {true, false, true}},
      {Op::kNext, -1, 1, true, {true, true, true}},
      {Op::kPick, 0, 0, true, {true, true, true}},
      {Op::kPrevious, -1, 0, false, {true, false, true}}}},
    {"PreviousWithNoneCurrentGoesNowhere",
     3,
     {{Op::kNext, -1, 0, true, {true, false, true}},
      {Op::kNext, -1, 1, true, {true, true, true}},
      {Op::kDelete, -1, -1, false, {true, true, false}},
      {Op::kPrevious, -1, -1, false, {true, false, false}}}},
    {"SetAddsNext", 0, {{Op::kAdd, -1, -1, false, {true, false, false}}}},
    {"NextWithoutEntries", 0, {{Op::kNext, -1, -1, false, {false, false, false}}}},
};

class ListWalkCases : public ::testing::TestWithParam<WalkCase> {};

TEST_P(ListWalkCases, FollowsTheStates) {
  WalkStates states;
  states.next = GetParam().count > 0;  // as a book opens with entries
  int count = GetParam().count;
  // -1 means no current entry, which holds after opening and after any delete.
  int current = -1;
  int index = 0;
  for (const Step& step : GetParam().steps) {
    SCOPED_TRACE("step " + std::to_string(index++));
    WalkStep result{current, false};
    switch (step.op) {
      case Op::kNext:
        result = WalkNext(current, count, states);
        break;
      case Op::kPrevious:
        result = WalkPrevious(current, count, states);
        break;
      case Op::kPick:
        // A pick moves only to another entry; in PreviousAfterPickingTheFirstStaysThere, picking 0
        // while on 1 gives moved true.
        result = {step.pick, step.pick != current};
        WalkPicked(count, states);
        break;
      case Op::kDelete:
        // The count drops before WalkDeleted runs, so the states follow the remaining entries;
        // deleting the only one leaves a count of 0 and every state off.
        --count;
        result = {-1, false};
        WalkDeleted(count, states);
        break;
      case Op::kAdd:
        // Adding keeps the current entry with moved false and only updates the states.
        ++count;
        WalkAdded(states);
        break;
    }
    current = result.entry;
    EXPECT_EQ(result.entry, step.entry);
    EXPECT_EQ(result.moved, step.moved);
    EXPECT_EQ(states.next, step.states.next);
    EXPECT_EQ(states.previous, step.states.previous);
    EXPECT_EQ(states.del, step.states.del);
  }
}

// Test names come from the cases' names, which must stay valid identifiers for gtest.
INSTANTIATE_TEST_SUITE_P(Walks, ListWalkCases, ::testing::ValuesIn(kWalkCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
