#pragma once
// wx for in-process GUI tests: started once per test binary on the display
// of the test run (Xvfb), with an active event loop that the tests pump.
#include <functional>

// Starts wx (idempotent). wx's log goes to stderr, so no log box can block.
void EnsureWx();
// Runs the event loop (wx, GLib: timers, GStreamer bus, WebKit) until done()
// is true or timeout_ms has passed; returns done().
bool PumpUntil(const std::function<bool()>& done, int timeout_ms);
// The same, asking done() only every interval_ms: for a done() that holds
// something off while it runs (a script in a page that keeps the player's
// marking waiting), which asked without pause would hold it off for good.
bool PumpUntilEvery(const std::function<bool()>& done, int interval_ms, int timeout_ms);
// Runs the event loop for ms milliseconds.
void PumpFor(int ms);
