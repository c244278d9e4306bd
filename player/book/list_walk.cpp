/*
 * Computes the entry a walk step lands on and updates the menu states, which the caller keeps in
 * WalkStates and passes in again on each call. Both walk functions treat a current past the end as
 * the last entry before moving.
 */
#include "player/book/list_walk.h"

WalkStep WalkNext(int current, int count, WalkStates& states) {
  if (count <= 0) {
    // An empty list clears every state; moved tells whether some entry was current before.
    states = {};
    return {-1, current != -1};
  }
  // With count 5, a current of 7 becomes 4.
  if (current >= count) current = count - 1;
  states.del = true;
  int entry;
  if (current < 0) {
    entry = 0;
  } else if (current < count - 1) {
    entry = current + 1;
  } else {
    entry = current;  // at the last: stays
  }
  // With count 3 and current 1: entry 2, next greyed, previous enabled, moved true.
  states.next = entry < count - 1;
  states.previous = entry > 0;
  return {entry, entry != current};
}

WalkStep WalkPrevious(int current, int count, WalkStates& states) {
  if (count <= 0) {
    states = {};
    return {-1, current != -1};
  }
  if (current >= count) current = count - 1;
  if (current < 0) {  // none current: nothing to go back to
    states.previous = false;
    return {-1, false};
  }
  states.del = true;
  // At the first entry it stays at 0, so moved is false.
  const int entry = current > 0 ? current - 1 : 0;
  states.previous = entry > 0;
  states.next = entry < count - 1;
  return {entry, entry != current};
}

void WalkPicked(int count, WalkStates& states) {
  if (count > 0) states.del = true;
}

void WalkDeleted(int remaining, WalkStates& states) {
  states.del = false;
  // With two or more entries left, next and previous keep their earlier values.
  if (remaining <= 0) {
    states.next = false;
    states.previous = false;
  } else if (remaining == 1) {
    states.previous = false;
    states.next = true;
  }
}

void WalkAdded(WalkStates& states) { states.next = true; }
