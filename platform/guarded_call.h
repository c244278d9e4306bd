#pragma once
// A failure thrown inside a callback that GLib, GStreamer or D-Bus calls
// would end the process on its way out through their C code: it is told on
// stderr there instead, and the program goes on.
#include <cstdio>
#include <exception>

// Runs f(); true when it returned, false when it threw (told on stderr as
// "<where>: <what>").
template <typename F>
bool GuardedCall(const char* where, F&& f) {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", where, e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: unknown failure\n", where);
  }
  return false;
}
