/*
 * Walks the text one decoded character at a time and returns the bytes before the character that
 * would exceed maxChars.
 */
#include "player/app/control_text.h"

#include "player/book/utf8.h"

std::string_view ControlTextPrefix(std::string_view utf8, size_t maxChars) {
  size_t at = 0;
  for (size_t chars = 0; at < utf8.size() && chars < maxChars; ++chars) {
    char32_t cp = 0;
    const size_t length = DecodeUtf8At(utf8, at, cp);
    // A zero decode length still advances one byte, so the loop always moves forward and ends.
    at += length > 0 ? length : 1;
  }
  return utf8.substr(0, at);
}
