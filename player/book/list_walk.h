#pragma once
// Walking the bookmarks and the search hits one at a time, with the enabled
// states of their menu items. Both lists stand in a fixed order (bookmarks as
// they were set, hits as they were found); one entry is current, or none.
//
// Next from none goes to the first entry, next at the last and previous at
// the first stay where they are (nothing to jump to), previous from none goes
// nowhere. Reaching the last entry greys next, reaching the first greys
// previous. No toolkit; the window applies the states to its menu.
struct WalkStates {
  bool next = false;
  bool previous = false;
  bool del = false;  // bookmarks only: delete the current entry
  bool operator==(const WalkStates&) const = default;
};

struct WalkStep {
  int entry = -1;      // the current entry afterwards (-1 none)
  bool moved = false;  // it differs from the one before, so it is jumped to
};

// The next entry, for count entries and current entry current (-1 none).
WalkStep WalkNext(int current, int count, WalkStates& states);
// The previous entry.
WalkStep WalkPrevious(int current, int count, WalkStates& states);
// After an entry was picked in the list: delete is possible.
void WalkPicked(int count, WalkStates& states);
// After the current entry was deleted, with remaining entries left; none is
// current afterwards.
void WalkDeleted(int remaining, WalkStates& states);
// After an entry was added (a bookmark set): next is possible.
void WalkAdded(WalkStates& states);
