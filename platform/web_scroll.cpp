/*
 * Maps wx key codes to small JavaScript snippets that scroll the page. Each snippet returns '' so
 * the script yields a string result.
 */
#include "platform/web_scroll.h"

#include <wx/defs.h>

namespace {

// A line: what a browser scrolls by for one arrow key.
constexpr int kLine = 40;

// page is the larger of the height minus one line and seven eighths of it; for h=800 that is
// max(760,700)=760, for h=200 max(160,175)=175.
std::string By(const std::string& x, const std::string& y) {
  return "(function(){var h=window.innerHeight,page=Math.max(h-" + std::to_string(kLine) +
         ",Math.floor(h*0.875));window.scrollBy(" + x + "," + y + ");return '';})()";
}

}  // namespace

std::string ScrollScriptForKey(int keyCode, bool shift, bool ctrl, bool withSpace) {
  const std::string line = std::to_string(kLine);
  switch (keyCode) {
    case WXK_UP:
    case WXK_NUMPAD_UP:
      return By("0", "-" + line);
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
      return By("0", line);
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
      return By("-" + line, "0");
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
      return By(line, "0");
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP:
      return By("0", "-page");
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN:
      return By("0", "page");
    case WXK_HOME:
    case WXK_NUMPAD_HOME:
      // Ctrl+Home also jumps to the left edge; plain Home keeps the horizontal position.
      return "(function(){window.scrollTo(" + std::string(ctrl ? "0" : "window.scrollX") +
             ",0);return '';})()";
    case WXK_END:
    case WXK_NUMPAD_END:
      return "(function(){var s=document.scrollingElement||document.body;window.scrollTo(" +
             std::string(ctrl ? "0" : "window.scrollX") + ",s.scrollHeight);return '';})()";
    case WXK_SPACE:
      if (withSpace) return By("0", shift ? "-page" : "page");
      // Without withSpace, Space gives "" and counts as a key that scrolls nothing.
      return "";
    default:
      return "";
  }
}
