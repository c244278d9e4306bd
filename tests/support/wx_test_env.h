#pragma once
// wx for in-process GUI tests: started once per test binary on the display
// of the test run (Xvfb), with an active event loop that the tests pump.
#include <functional>

// Starts wx (idempotent). wx's log goes to stderr, so no log box can block.
void EnsureWx();
// Runs the event loop (wx, GLib: timers, GStreamer bus, WebKit) until done()
// is true or timeout_ms has passed; returns done().
bool PumpUntil(const std::function<bool()>& done, int timeout_ms);
// Runs the event loop for ms milliseconds.
void PumpFor(int ms);
