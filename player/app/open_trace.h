#pragma once
// A trace of the steps of opening a book and of marking the phrases, on
// stderr, when the environment sets KEL_ORVANE_TRACE: for a run where a book
// opened into silence, or the current-text field stayed empty, to tell
// where the flow stopped. Costs nothing when not set.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

inline void OpenTrace(const std::string& step) {
  static const bool on = std::getenv("KEL_ORVANE_TRACE") != nullptr;
  if (!on) return;
  static const auto start = std::chrono::steady_clock::now();
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "trace %6lld ms: %s\n", static_cast<long long>(ms), step.c_str());
}
