#pragma once
// The zoom of the page in the text view, in percent, in the steps a browser
// takes (Ctrl+plus, Ctrl+minus), and the file of the data folder that keeps
// it over a restart ("Zoom.rv": one line, the percentage). No toolkit.
#include <string>

inline constexpr int kNormalPageZoom = 100;
inline constexpr int kSmallestPageZoom = 50;
inline constexpr int kLargestPageZoom = 300;

// The next step up or down from any zoom; the ends stay where they are.
int PageZoomIn(int percent);
int PageZoomOut(int percent);

// A zoom brought into the range (a stored value may be anything).
int ClampedPageZoom(int percent);

// The zoom stored in the file; the normal size when there is none or it
// holds no number, clamped to the range otherwise.
int ReadPageZoom(const std::string& path);
// Replaces the file (atomically); false when it could not be written, and
// the old file is then as it was.
bool WritePageZoom(const std::string& path, int percent);
