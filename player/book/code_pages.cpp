/*
 * Maps code page numbers to iconv charset names and converts text between those code pages and
 * UTF-8. Text in a code page that reads as UTF-8, or has no converter here, is only checked, with
 * U+FFFD in place of each byte that is not valid UTF-8; other text goes through a per-thread cache
 * of iconv converters. CharsetToCodePage picks a code page from a charset declaration line,
 * ResolveCodePage settles undeclared text, and AppendInCodePage writes one character back into a
 * code page.
 */
#include "player/book/code_pages.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string_view>

#include "player/book/text_decoding.h"
#include "player/book/utf8.h"

namespace {

struct NamedCodePage {
  int32_t codePage;
  const char* name;
};

// Only the code pages listed here get an iconv name; any other number gives "" and so no
// converter.
constexpr NamedCodePage kNames[] = {
    {65001, "UTF-8"},       {65000, "UTF-7"},       {932, "CP932"},        {50220, "ISO-2022-JP"},
    {51932, "EUC-JP"},      {936, "CP936"},         {950, "CP950"},        {1250, "CP1250"},
    {1251, "CP1251"},       {1252, "CP1252"},       {1253, "CP1253"},      {1254, "CP1254"},
    {1255, "CP1255"},       {1256, "CP1256"},       {1257, "CP1257"},      {28591, "ISO-8859-1"},
    {28592, "ISO-8859-2"},  {28593, "ISO-8859-3"},  {28594, "ISO-8859-4"}, {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"},  {28597, "ISO-8859-7"},  {28598, "ISO-8859-8"}, {28599, "ISO-8859-9"},
    {28605, "ISO-8859-15"}, {20866, "KOI8-R"},      {10002, "BIG5"},       {20127, "ASCII"},
    {20936, "GB2312"},      {50225, "ISO-2022-KR"}, {51936, "EUC-CN"},     {51949, "EUC-KR"},
    {52936, "HZ-GB-2312"},
};

// One group of charset names and the code pages it stands for, tried in order.
struct CharsetGroup {
  // A group matches when any of its names occurs anywhere in the lowercased line; its code pages
  // are then tried in order.
  std::initializer_list<const char*> names;
  std::initializer_list<int32_t> codePages;
};

// Groups are tried top to bottom and the first match with a working converter returns, so a line
// naming two charsets gets the earlier group's code page.
const CharsetGroup kGroups[] = {
    {{"utf-8"}, {65001}},
    {{"utf-7"}, {65000}},
    {{"shift_jis", "cp-932", "iso-2022-jp", "euc-jp"}, {932, 50220, 51932}},
    {{"cp-936"}, {936}},
    {{"cp-950"}, {950}},
    {{"windows-1250", "iso-8859-2"}, {1250, 28592}},
    {{"windows-1251", "iso-8859-5", "koi8-r"}, {1251, 28595, 20866}},
    {{"windows-1252", "iso-8859-1", "latin1"}, {1252, 28591}},
    {{"windows-1253"}, {1253}},
    {{"windows-1254", "iso-8859-9", "latin5"}, {28599, 1254}},
    {{"windows-1255"}, {1255}},
    {{"windows-1256"}, {1256}},
    {{"windows-1257", "iso-8859-13"}, {1257}},
    {{"big5"}, {10002}},
    {{"us-ascii"}, {20127}},
    {{"gb2312"}, {20936}},
    {{"iso-8859-3", "latin3"}, {28593}},
    {{"iso-8859-4", "iso-8859-10"}, {28594}},
    {{"iso-8859-6"}, {28596}},
    {{"iso-8859-7"}, {28597}},
    {{"iso-8859-8"}, {28598}},
    {{"iso-8859-15", "latin9"}, {28605}},
    {{"iso-2022-kr"}, {50225}},
    {{"euc-cn"}, {51936}},
    {{"euc-kr"}, {51949}},
    {{"hz-gb-2312"}, {52936}},
};

// The value iconv_open returns on failure; here it marks a code page without a converter.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Converters are opened once per code page and direction and kept for the
// thread's life: a book converts thousands of short texts.
class Converters {
 public:
  ~Converters() {
    for (const auto& [key, cd] : m_open) {
      if (cd != kNoConverter) iconv_close(cd);
    }
  }

  // A failed open is cached too, so an unknown code page costs one iconv_open per thread and
  // direction.
  iconv_t Get(int32_t codePage, bool toUtf8) {
    const auto key = std::make_pair(codePage, toUtf8);
    const auto found = m_open.find(key);
    if (found != m_open.end()) return found->second;
    const char* name = CodePageName(codePage);
    iconv_t cd = kNoConverter;
    // Towards UTF-8 the converter goes from `name` to UTF-8; the other direction goes from UTF-8
    // to `name`.
    if (*name) cd = toUtf8 ? iconv_open("UTF-8", name) : iconv_open(name, "UTF-8");
    m_open.emplace(key, cd);
    return cd;
  }

 private:
  std::map<std::pair<int32_t, bool>, iconv_t> m_open;
};

iconv_t Converter(int32_t codePage, bool toUtf8) {
  // One cache per thread, so a converter's shift state is never touched by two threads; its
  // destructor closes the converters when the thread ends.
  thread_local Converters converters;
  return converters.Get(codePage, toUtf8);
}

std::string ConvertToUtf8(std::string_view text, int32_t codePage);

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

std::string SanitizeUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    char32_t cp;
    // A length of 0 means the byte starts no valid sequence; that one byte becomes U+FFFD and
    // decoding resumes at the next, so "a\xFFb" gives "a", U+FFFD, "b".
    const size_t length = DecodeUtf8At(text, pos, cp);
    if (length == 0) {
      out += kReplacement;
      ++pos;
    } else {
      out.append(text.substr(pos, length));
      pos += length;
    }
  }
  return out;
}

}  // namespace

const char* CodePageName(int32_t codePage) {
  for (const NamedCodePage& entry : kNames) {
    if (entry.codePage == codePage) return entry.name;
  }
  return "";
}

// A code page counts as valid when iconv on this system can convert from it to UTF-8.
bool IsValidCodePage(int32_t codePage) { return Converter(codePage, true) != kNoConverter; }

bool ReadsAsUtf8(int32_t codePage) { return codePage == 65001 || !IsValidCodePage(codePage); }

bool IsValidUtf8(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    char32_t cp;
    const size_t length = DecodeUtf8At(text, pos, cp);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

int32_t UndeclaredCodePage(std::string_view text) { return IsValidUtf8(text) ? 65001 : 1252; }

int32_t ResolveCodePage(int32_t codePage, std::string_view text) {
  return codePage == 0 ? UndeclaredCodePage(text) : codePage;
}

std::string ReadUndeclaredText(std::string_view text) {
  if (IsValidUtf8(text)) return std::string(text);
  // Text that is not valid UTF-8 is read as code page 1252, through iconv when this system has
  // that converter.
  return ConvertToUtf8(text, 1252);
}

int32_t CharsetToCodePage(std::string_view line) {
  std::string lower(line);
  // Only ASCII letters are lowered, so names match regardless of case: "Charset=UTF-8" finds
  // "utf-8".
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const CharsetGroup& group : kGroups) {
    bool named = false;
    for (const char* name : group.names) named = named || lower.find(name) != std::string::npos;
    if (!named) continue;
    for (int32_t codePage : group.codePages) {
      if (IsValidCodePage(codePage)) return codePage;
    }
  }
  // Reached when no group is named, or no named group has a code page this system converts.
  return 0;
}

std::string RecodeToAnsi(std::string_view text, int32_t codePage) {
  // The text ends at its first NUL, and the code page is resolved from that cut text, so
  // undeclared text is judged on exactly what is converted.
  text = text.substr(0, text.find('\0'));
  return ConvertToUtf8(text, ResolveCodePage(codePage, text));
}

namespace {

std::string ConvertToUtf8(std::string_view text, int32_t codePage) {
  if (ReadsAsUtf8(codePage)) return SanitizeUtf8(text);

  iconv_t cd = Converter(codePage, true);
  // Resets the cached converter to its initial shift state, since an earlier call may have left it
  // elsewhere.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  out.reserve(text.size() * 2);
  char buffer[4096];
  const auto flush = [&](char* put) { out.append(buffer, static_cast<size_t>(put - buffer)); };
  // The text goes in a window at a time, so that a text full of bad bytes
  // costs no more than a good one.
  constexpr size_t kWindow = 4096;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t window = std::min(kWindow, text.size() - pos);
    // Only the window that reaches the text's end may take a cut character as bad.
    const bool last = pos + window == text.size();
    char* in = const_cast<char*>(text.data() + pos);
    size_t inLeft = window;
    while (inLeft > 0) {
      char* put = buffer;
      size_t putLeft = sizeof buffer;
      // Each pass writes at most 4096 bytes; E2BIG only means the buffer is full, so after the
      // flush the loop goes on with the rest of the window.
      const size_t done = iconv(cd, &in, &inLeft, &put, &putLeft);
      const int error = errno;
      flush(put);
      if (done != static_cast<size_t>(-1) || error == E2BIG) continue;
      // A character cut by the window's end goes on in the next window.
      if (error == EINVAL && !last && in != text.data() + pos) break;
      // Bad or unmapped (or cut short at the text's end): this byte is lost.
      out += kReplacement;
      ++in;
      --inLeft;
    }
    // The next window starts where iconv stopped, at the first byte of a character cut by the
    // window's end.
    pos = static_cast<size_t>(in - text.data());
  }
  // Back to the initial shift state.
  char* put = buffer;
  size_t putLeft = sizeof buffer;
  // A call with no input writes whatever a stateful code page needs to return to its initial
  // state.
  iconv(cd, nullptr, nullptr, &put, &putLeft);
  flush(put);
  return out;
}

}  // namespace

bool AppendInCodePage(std::string& out, char32_t cp, int32_t codePage) {
  if (codePage == 0) codePage = 65001;  // callers resolve it for their text first
  // NUL, values beyond U+10FFFF and UTF-16 surrogates are refused before any conversion.
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  if (ReadsAsUtf8(codePage)) {
    AppendUtf8(out, cp);
    return true;
  }
  iconv_t cd = Converter(codePage, false);
  if (cd == kNoConverter) return false;
  std::string utf8;
  AppendUtf8(utf8, cp);
  // The reset here and the closing call below make the bytes stand alone, whatever precedes them
  // in out.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char buffer[32];
  char* in = utf8.data();
  size_t inLeft = utf8.size();
  char* put = buffer;
  size_t putLeft = sizeof buffer;
  // A character the code page cannot hold makes a call fail; out is only touched after both calls
  // succeed, so nothing is appended then.
  if (iconv(cd, &in, &inLeft, &put, &putLeft) == static_cast<size_t>(-1) ||
      iconv(cd, nullptr, nullptr, &put, &putLeft) == static_cast<size_t>(-1)) {
    return false;
  }
  out.append(buffer, static_cast<size_t>(put - buffer));
  return true;
}
