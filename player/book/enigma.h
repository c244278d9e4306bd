#pragma once
// CA_Enigma: the line scrambler of the player's data files. Every line of a
// data file is stored scrambled so that the files cannot be read as plain
// text. It is a position-dependent substitution over a fixed set of 91
// characters (letters with the German umlauts and ß, digits, the space and
// punctuation); everything outside the set (control characters, the
// backslash, "/", other characters, invalid UTF-8 bytes) passes unchanged and
// a NUL is dropped. Both alphabets turn by one step after every character,
// so the result for the character at position i depends only on it and on i.
//
// Characters are counted as UTF-8 code points (a byte that is not part of a
// valid sequence counts as one character). The two alphabets are a fixed part
// of the file format: files written with one pair can be read only with it.
//
// The object holds no state besides its two constant alphabets; it may be
// used from any thread.
#include <string>

class CA_Enigma {
 public:
  CA_Enigma();
  virtual ~CA_Enigma();

  // The scrambled form of one line.
  std::string Scramble(const std::string& text) const;
  // The plain form of one scrambled line; Unscramble(Scramble(t)) == t for
  // every t without NUL characters.
  std::string Unscramble(const std::string& text) const;

  // s with its first character moved to the end (fewer than 2: unchanged).
  static std::u32string RotateLeft(const std::u32string& s);
  // s with its last character moved to the front (fewer than 2: unchanged).
  static std::u32string RotateRight(const std::u32string& s);

  const std::u32string& Plain() const { return PlainAlphabet; }
  const std::u32string& Cipher() const { return CipherAlphabet; }

 private:
  std::string Walk(const std::string& text, const std::u32string& from, const std::u32string& to,
                   int direction) const;

  std::u32string PlainAlphabet;
  std::u32string CipherAlphabet;
};
