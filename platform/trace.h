#pragma once
// A trace of the program's steps on stderr, when the environment sets
// KEL_ORVANE_TRACE: for a run where a book opened into silence, a phrase
// stayed unmarked or the wrong place was heard, to tell where the flow went.
// Costs nothing when not set.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

inline bool TraceOn() {
  static const bool on = std::getenv("KEL_ORVANE_TRACE") != nullptr;
  return on;
}

inline void Trace(const std::string& step) {
  if (!TraceOn()) return;
  static const auto start = std::chrono::steady_clock::now();
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "trace %6lld ms: %s\n", static_cast<long long>(ms), step.c_str());
}
