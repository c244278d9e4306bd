// rv-cat FILE: prints the unscrambled lines of one of the player's data files.
// rv-cat --scramble: reads plain lines from stdin and writes them scrambled,
// each ended by CR LF, to stdout.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "player/book/enigma.h"
#include "player/book/scrambled_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: rv-cat FILE | rv-cat --scramble\n";
    return 2;
  }
  std::ios::sync_with_stdio(false);
  const std::string argument = argv[1];
  if (argument == "--scramble") {
    const CA_Enigma enigma;
    std::string line;
    while (std::getline(std::cin, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::cout << enigma.Scramble(line) << "\r\n";
    }
    return std::cout.flush() ? 0 : 1;
  }
  std::vector<std::string> lines;
  switch (ReadScrambledFile(argument, lines)) {
    case DataFileRead::kMissing:
      std::cerr << "rv-cat: " << argument << ": no such file\n";
      return 1;
    case DataFileRead::kFailed:
      std::cerr << "rv-cat: " << argument << ": cannot read\n";
      return 1;
    case DataFileRead::kRead:
      break;
  }
  for (const std::string& line : lines) std::cout << line << '\n';
  return std::cout.flush() ? 0 : 1;
}
