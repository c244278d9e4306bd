#include <libxml/HTMLparser.h>

#include <string>
#include <string_view>
#include <vector>

#include "player/book/code_pages.h"
#include "player/book/text_decoding.h"

namespace {

// Replaces every occurrence of from (left to right, not overlapping).
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  size_t pos = text.find(from);
  if (pos == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  size_t done = 0;
  for (; pos != std::string::npos; pos = text.find(from, done)) {
    out.append(text, done, pos - done);
    out.append(to);
    done = pos + from.size();
  }
  out.append(text, done, std::string::npos);
  text.swap(out);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int HexValue(char c) { return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

// Where the end of the text decoded so far stands in a numeric reference
// "&#" digits ";" or "&#x" hex digits ";".
enum State : unsigned char { kNone, kAmp, kHash, kDecimal, kX, kHex };

State Next(State state, char c) {
  if (c == '&') return kAmp;
  switch (state) {
    case kAmp:
      return c == '#' ? kHash : kNone;
    case kHash:
      return IsDigit(c) ? kDecimal : (c == 'x' || c == 'X') ? kX : kNone;
    case kDecimal:
      return IsDigit(c) ? kDecimal : kNone;
    case kX:
    case kHex:
      return IsHexDigit(c) ? kHex : kNone;
    default:
      return kNone;
  }
}

// The value of the reference out[start..] (without its ";"); past U+10FFFF
// it stops growing, which makes it no character.
char32_t ReferenceValue(const std::string& out, size_t start, bool hex) {
  char32_t value = 0;
  for (size_t i = start + (hex ? 3 : 2); i < out.size() && value <= 0x10FFFF; ++i)
    value = hex ? value * 16 + HexValue(out[i]) : value * 10 + (out[i] - '0');
  return value;
}

// Decodes the numeric references as if the first decodable one were
// replaced and the search begun again from the start until none is left,
// in one pass: a decoded character may complete a reference that began
// before it ("&#38;#65;" gives "A"), so the state of every byte of the
// result is kept to resume there.
std::string DecodeNumeric(const std::string& text, int32_t codePage) {
  std::string out;
  std::vector<State> states;  // states[i]: the state after out[i]
  out.reserve(text.size());
  states.reserve(text.size());
  const auto append = [&](char c, State state) {
    out += c;
    states.push_back(state);
  };
  for (size_t next = 0; next < text.size();) {
    char c = text[next++];
    for (;;) {
      const State state = states.empty() ? kNone : states.back();
      std::string decoded;
      if (c != ';' || (state != kDecimal && state != kHex)) {
        append(c, Next(state, c));
        break;
      }
      const size_t start = out.rfind('&');
      if (!AppendInCodePage(decoded, ReferenceValue(out, start, state == kHex), codePage)) {
        append(c, kNone);  // stays as written
        break;
      }
      out.resize(start);
      states.resize(start);
      if (decoded.size() > 1) {  // a character of several bytes starts no reference
        for (char byte : decoded) append(byte, kNone);
        break;
      }
      c = decoded[0];  // one byte: it may end or begin a reference, as any other
    }
  }
  return out;
}

// Named entities read otherwise than HTML's table has them: the spaces as
// plain blanks, the accents as their ASCII marks. Every other name is looked
// up in HTML's table.
struct Entity {
  std::string_view name;
  char32_t character;
};
constexpr Entity kPlain[] = {{"ensp", U' '},   {"nbsp", U' '}, {"emsp", U' '},
                             {"thinsp", U' '}, {"circ", U'^'}, {"tilde", U'~'}};

bool IsNameChar(char c) { return IsDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }

// The character a named entity stands for; 0 for a name HTML does not know.
// "amp" is decoded before the numeric references and not again.
char32_t NamedCharacter(std::string_view name) {
  for (const Entity& entity : kPlain)
    if (entity.name == name) return entity.character;
  if (name == "amp" || name.size() > 31) return 0;
  char key[32];
  name.copy(key, name.size());
  key[name.size()] = '\0';
  const htmlEntityDesc* entity = htmlEntityLookup(reinterpret_cast<const xmlChar*>(key));
  return entity ? static_cast<char32_t>(entity->value) : 0;
}

// Every "&name;" that HTML names, as the code page writes its character; one
// the code page cannot hold stays as written.
std::string DecodeNamed(const std::string& text, int32_t codePage) {
  std::string out;
  out.reserve(text.size());
  size_t done = 0;
  for (size_t amp = text.find('&'); amp != std::string::npos; amp = text.find('&', amp + 1)) {
    size_t end = amp + 1;
    while (end < text.size() && IsNameChar(text[end])) ++end;
    if (end == amp + 1 || end >= text.size() || text[end] != ';') continue;
    const char32_t character = NamedCharacter(std::string_view(text).substr(amp + 1, end - amp - 1));
    std::string written;
    if (character == 0 || !AppendInCodePage(written, character, codePage)) continue;
    out.append(text, done, amp - done).append(written);
    done = end + 1;
    amp = end;
  }
  if (done == 0) return text;
  out.append(text, done, std::string::npos);
  return out;
}

}  // namespace

std::string DecodeEntities(std::string_view text, int32_t codePage) {
  // A book without a charset: characters go in as the text is read.
  codePage = ResolveCodePage(codePage, text);
  std::string out(text);
  ReplaceAll(out, "&amp;", "&");
  if (out.find("&#") != std::string::npos) out = DecodeNumeric(out, codePage);
  ReplaceAll(out, "%20", " ");
  if (out.find('&') != std::string::npos) out = DecodeNamed(out, codePage);
  return out;
}
