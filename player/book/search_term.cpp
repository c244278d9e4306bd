#include "player/book/search_term.h"

#include "player/book/phrase_search.h"

bool IsSearchableTerm(std::string_view utf8) {
  // Characters, not bytes: "ä" is one.
  size_t characters = 0;
  for (unsigned char c : FoldForSearch(utf8))
    if ((c & 0xC0) != 0x80 && ++characters > 1) return true;
  return false;
}
