/*
 * Tests a scrambler that maps each character of a 91-character set from a plain ordering to a
 * cipher ordering, turning both orderings after every character. The tests check it against a
 * reference walk built from the class's own alphabets and rotations. Characters outside the set
 * pass unchanged but still advance the position, a NUL is dropped, and Unscramble must undo
 * Scramble for any byte string. Fixed expected outputs tie the tests to the stored file format.
 */
#include "player/book/enigma.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

namespace {

// Encodes a code point as one, two or three UTF-8 bytes; for example € (0x20AC) gives 0xE0|2,
// 0x80|0x02 and 0x80|0x2C, which is E2 82 AC.
std::string Utf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

std::string Utf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) out += Utf8(c);
  return out;
}

// Decodes text that holds characters of up to two bytes only.
std::u32string Decode2(const std::string& text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char b = text[i];
    if (b < 0x80) {
      out += b;
      i += 1;
    } else {
      // A lead byte gives its low five bits and the next byte its low six; for example C3 A4 gives
      // (0x03<<6)|0x24 = 0xE4 (ä). The following byte is read unchecked, so the input must be
      // well-formed two-byte UTF-8.
      out += static_cast<char32_t>(((b & 0x1F) << 6) | (text[i + 1] & 0x3F));
      i += 2;
    }
  }
  return out;
}

// The walk exactly as the format defines it: both working alphabets turned
// by one rotation after every character.
std::string ScrambleByRotation(const std::u32string& line) {
  const CA_Enigma enigma;
  std::u32string plain = enigma.Plain(), cipher = enigma.Cipher();
  std::string out;
  for (char32_t x : line) {
    const size_t k = plain.find(x);
    // A character outside the set is copied and a NUL is dropped, yet every case rotates below, so
    // each input character moves the position by one.
    if (x != 0) out += k == std::u32string::npos ? Utf8(x) : Utf8(cipher[k]);
    // Plain turns left and cipher turns right, so a character at plain index k comes out at cipher
    // index k minus twice the step count, modulo 91.
    plain = CA_Enigma::RotateLeft(plain);
    cipher = CA_Enigma::RotateRight(cipher);
  }
  return out;
}

TEST(Enigma, AlphabetsAreTwoOrdersOfOnePrintableSet) {
  const CA_Enigma enigma;
  ASSERT_EQ(enigma.Plain().size(), 91u);
  ASSERT_EQ(enigma.Cipher().size(), 91u);
  const std::set<char32_t> plain(enigma.Plain().begin(), enigma.Plain().end());
  const std::set<char32_t> cipher(enigma.Cipher().begin(), enigma.Cipher().end());
  EXPECT_EQ(plain.size(), 91u);
  EXPECT_EQ(plain, cipher);
  EXPECT_NE(enigma.Plain(), enigma.Cipher());
  for (char32_t c : plain) {
    EXPECT_GE(c, U' ');
    EXPECT_NE(c, U'\x7F');
    // The test expects these characters to be outside the set, so they pass through unchanged;
    // FormatIsPinned shows the slashes of a path keeping their place.
    EXPECT_NE(c, U'\\');
    EXPECT_NE(c, U'/');
  }
  for (char32_t c : std::u32string(U"äöüÄÖÜß aZ09")) EXPECT_TRUE(plain.count(c)) << static_cast<int>(c);
}

// Files written by earlier runs must stay readable: the alphabets are part
// of the file format.
TEST(Enigma, FormatIsPinned) {
  const CA_Enigma enigma;
  EXPECT_EQ(enigma.Scramble("Abc 123"), "Km*:$aj");
  EXPECT_EQ(enigma.Scramble("/home/Bücher"), "/e1HB/R_A öz");
  EXPECT_EQ(enigma.Unscramble(enigma.Scramble("/home/Bücher")), "/home/Bücher");
}

TEST(Enigma, EmptyLineStaysEmpty) {
  const CA_Enigma enigma;
  EXPECT_EQ(enigma.Scramble(""), "");
  EXPECT_EQ(enigma.Unscramble(""), "");
}

TEST(Enigma, CharactersOutsideTheSetPassButStillTurnTheAlphabets) {
  const CA_Enigma enigma;
  EXPECT_EQ(enigma.Scramble("\\\\\\"), "\\\\\\");
  EXPECT_EQ(enigma.Scramble("\t/\x01\x7F~\"€"), "\t/\x01\x7F~\"€");
  EXPECT_EQ(enigma.Unscramble("\t/\x01\x7F~\"€"), "\t/\x01\x7F~\"€");
  // A character after n passed ones is scrambled as at position n.
  const std::string alone = enigma.Scramble("xa");
  const std::string after_three = enigma.Scramble("\\\\\\a");
  const std::string at_three = enigma.Scramble("xxxa");
  EXPECT_EQ(after_three.substr(0, 3), "\\\\\\");
  EXPECT_EQ(after_three.substr(3), at_three.substr(3));
  EXPECT_NE(after_three.substr(3), alone.substr(1));
  // A NUL is dropped but counts as a position too.
  EXPECT_EQ(enigma.Scramble(std::string("\0a", 2)), alone.substr(1));
  EXPECT_EQ(enigma.Unscramble(std::string("\0", 1)), "");
}

TEST(Enigma, EqualCharactersDifferUnlessNinetyOneApart) {
  const CA_Enigma enigma;
  for (char32_t c : enigma.Plain()) {
    std::string line;
    for (int i = 0; i < 92; ++i) line += Utf8(c);
    // The cipher index moves by two per step and 91 is odd, so steps 0 to 90 reach all 91 cipher
    // characters once and step 91 returns to the first. The size check expects each result
    // character in one or two bytes.
    const std::u32string scrambled = Decode2(enigma.Scramble(line));
    ASSERT_EQ(scrambled.size(), 92u);
    EXPECT_NE(scrambled[0], scrambled[1]);
    EXPECT_EQ(scrambled[0], scrambled[91]);
    // Within one turn a character meets every character of the set once.
    EXPECT_EQ(std::set<char32_t>(scrambled.begin(), scrambled.begin() + 91).size(), 91u);
  }
}

TEST(Enigma, MatchesTheRotatingWalk) {
  const CA_Enigma enigma;
  std::u32string line;
  // Three rounds of 95 characters pass the 91-step period more than once, with characters outside
  // the set mixed in.
  for (int round = 0; round < 3; ++round) line += enigma.Plain() + U"\\/€\t";
  EXPECT_EQ(enigma.Scramble(Utf8(line)), ScrambleByRotation(line));
}

TEST(Enigma, RoundTrips) {
  const CA_Enigma enigma;
  const std::string cases[] = {
      "C:\\Hörbücher\\Die Straße\\ncc.html",
      "/media/user/Bücher/Ärger & Öl (2)/",
      "Mitten im Satz\r\n",
      "12-04-2003",
      "00:14:52",
      "3723.500",
      "日本語のタイトル 1",
  };
  for (const std::string& text : cases) {
    EXPECT_EQ(enigma.Unscramble(enigma.Scramble(text)), text) << text;
    // This check needs each case to hold at least one character of the set.
    EXPECT_NE(enigma.Scramble(text), text) << text;
  }
}

TEST(Enigma, LineEndPassesUnchanged) {
  const CA_Enigma enigma;
  const std::string scrambled = enigma.Scramble("ab\r\ncd\n");
  EXPECT_EQ(scrambled.substr(2, 2), "\r\n");
  EXPECT_EQ(scrambled.back(), '\n');
}

// Any bytes, valid UTF-8 or not, come back as they were.
TEST(Enigma, RoundTripsArbitraryBytes) {
  const CA_Enigma enigma;
  std::mt19937 random(7);
  const std::string pieces[] = {"ä",
                                "ß",
                                "Ö",
                                "a",
                                " ",
                                "\xC3",
                                "\xA4",
                                "\x80",
                                "\xE2\x82",
                                "€",
                                "\xF0\x9F\x98\x80",
                                "\xF4\x90\x80\x80",
                                "\xED\xA0\x80",
                                "\xC0\xAF",
                                "\\",
                                "/"};
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const int length = random() % 40;
    for (int i = 0; i < length; ++i) {
      if (random() % 2) {
        text += pieces[random() % std::size(pieces)];
      } else {
        // Bytes run from 1 to 255, because a NUL would be dropped by Scramble and never come back.
        text += static_cast<char>(1 + random() % 255);
      }
    }
    ASSERT_EQ(enigma.Unscramble(enigma.Scramble(text)), text);
  }
}

TEST(Enigma, RotationsOfShortStringsAreUnchanged) {
  // Strings of length zero or one come back as they are; longer ones move the first character to
  // the end (left) or the last character to the front (right).
  EXPECT_EQ(CA_Enigma::RotateLeft(U""), U"");
  EXPECT_EQ(CA_Enigma::RotateRight(U"a"), U"a");
  EXPECT_EQ(CA_Enigma::RotateLeft(U"abc"), U"bca");
  EXPECT_EQ(CA_Enigma::RotateRight(U"abc"), U"cab");
}

}  // namespace
