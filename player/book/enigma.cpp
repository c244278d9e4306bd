#include "player/book/enigma.h"

#include <cstddef>

#include "player/book/utf8.h"

namespace {

// The set and its two orders are part of the data-file format: never change them.
constexpr char32_t kPlain[] =
    U"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789ÄÖÜäöüß !#$%&'()*+,-.:;=?@[]_";
constexpr char32_t kCipher[] =
    U"KZ3g,62y[ÜöGA?l uoxnvzB&*m78CWVeHp#b1U'ÖO@]ja$Xc4JrY+_QM%sD(ESw:5T90=N)fFk.Lh!IdR;ßq-üäiÄPt";
constexpr int kSize = 91;
static_assert(sizeof(kPlain) / sizeof(char32_t) == kSize + 1);
static_assert(sizeof(kCipher) / sizeof(char32_t) == kSize + 1);

int IndexOf(const std::u32string& alphabet, char32_t cp) {
  const size_t k = alphabet.find(cp);
  return k == std::u32string::npos ? -1 : static_cast<int>(k);
}

}  // namespace

CA_Enigma::CA_Enigma() : PlainAlphabet(kPlain), CipherAlphabet(kCipher) {}

CA_Enigma::~CA_Enigma() = default;

std::u32string CA_Enigma::RotateLeft(const std::u32string& s) {
  if (s.size() < 2) return s;
  return s.substr(1) + s[0];
}

std::u32string CA_Enigma::RotateRight(const std::u32string& s) {
  if (s.size() < 2) return s;
  return s.back() + s.substr(0, s.size() - 1);
}

std::string CA_Enigma::Scramble(const std::string& text) const {
  return Walk(text, PlainAlphabet, CipherAlphabet, -1);
}

std::string CA_Enigma::Unscramble(const std::string& text) const {
  return Walk(text, CipherAlphabet, PlainAlphabet, +1);
}

// After i steps (plain turned left i times, cipher right i times) the
// character at position k of the plain alphabet meets position k - 2i of the
// cipher alphabet; so the walk needs no rebuilt alphabets, only that offset.
std::string CA_Enigma::Walk(const std::string& text, const std::u32string& from, const std::u32string& to,
                            int direction) const {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  long step = 0;
  for (size_t pos = 0; pos < text.size(); ++step) {
    char32_t cp = 0;
    const size_t length = DecodeUtf8At(text, pos, cp);
    if (length == 0) {  // a stray byte: outside the set
      out += text[pos++];
      continue;
    }
    pos += length;
    if (cp == 0) continue;
    const int k = IndexOf(from, cp);
    if (k < 0) {
      AppendUtf8(out, cp);
      continue;
    }
    const long shift = (2 * step) % kSize;
    AppendUtf8(out, to[static_cast<size_t>(((k + direction * shift) % kSize + kSize) % kSize)]);
  }
  return out;
}
