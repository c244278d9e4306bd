#pragma once
// Wrapping one function of an ATK accessible's class (GTK's accessibles hold
// no setter for some of what a screen reader asks, such as a widget's states
// or a value's text). ATK's class holds its functions in a fixed order after
// GObject's class; the function's place is counted from there, and a probe
// call through ATK shows whether that place is the one ATK calls: only then
// does the wrapper stay, else the class gets its own function back. GUI
// thread only.
#include <cstddef>

namespace atk_class {

// Puts `wrapper` in the class's function at `index` (the number of ATK's
// functions before it) and calls `probe(accessible)`, which asks the
// function through ATK. Before the probe `*own` holds the class's own
// function (for the wrapper to call) and `*called` is false; the wrapper sets
// it true when it runs. Answers whether the wrapper stays. A class that
// already holds the wrapper is left as it is (true).
bool Wrap(void* accessible, std::size_t index, void* wrapper, void** own, bool* called,
          void (*probe)(void* accessible));

}  // namespace atk_class
