#pragma once
// The large book of the benchmarks, generated into a folder: 2,000 headings
// on six levels, one SMIL file each, 100,000 phrases, with pages and groups.
// Only the NCC and the SMIL files are written; the text documents
// ("content<n>.html") and the audio files ("bk<h>.mp3") they name are left to
// the benchmark that needs them.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace big_book {

// The folder a benchmark writes its book into: argv[1] (made when missing),
// else a fresh temporary folder named after the benchmark, which the caller
// removes at the end (temporary is then true). Ends in "/"; "" on failure.
inline std::string WorkFolder(int argc, char** argv, const char* name, bool& temporary) {
  temporary = argc < 2;
  if (!temporary) {
    std::string folder = argv[1];
    if (folder.back() != '/') folder += '/';
    std::filesystem::create_directories(folder);
    return folder;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) return "";
  return pattern + "/";
}

constexpr int kHeadings = 2000;
constexpr int kParsPerSmil = 50;  // 100,000 phrases in all

struct Book {
  std::string folder;
  std::vector<std::string> files;  // as the reader opens them, in order
  size_t bytes = 0;
  int pages = 0, groups = 0;
};

inline std::string SmilName(int heading) {
  char name[32];
  std::snprintf(name, sizeof name, "bk%05d.smil", heading);
  return name;
}

inline void Write(Book& book, const std::string& name, const std::string& text) {
  std::ofstream(book.folder + name, std::ios::binary) << text;
  book.bytes += text.size();
}

inline Book Generate(const std::string& folder) {
  Book book;
  book.folder = folder;
  std::string ncc =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n"
      "\t<head>\r\n\t\t<title>Benchmark</title>\r\n"
      "\t\t<meta name=\"dc:title\" content=\"Benchmark Book\"/>\r\n"
      "\t\t<meta name=\"dc:identifier\" content=\"bench-0001\"/>\r\n"
      "\t\t<meta name=\"dc:date\" content=\"2024-01-01\"/>\r\n"
      "\t\t<meta name=\"ncc:charset\" content=\"utf-8\"/>\r\n"
      "\t\t<meta name=\"ncc:tocItems\" content=\"3200\"/>\r\n"
      "\t\t<meta name=\"ncc:totalTime\" content=\"55:33:20\"/>\r\n"
      "\t\t<meta name=\"ncc:setInfo\" content=\"1 of 1\"/>\r\n"
      "\t</head>\r\n\t<body>\r\n";
  book.files.push_back("ncc.html");
  int phrase = 0;
  for (int h = 0; h < kHeadings; ++h) {
    const int level = 1 + h % 6;
    const std::string smil = SmilName(h);
    const std::string id = std::to_string(h);
    ncc += "\t\t<h" + std::to_string(level) + " id=\"h" + id + "\"><a href=\"" + smil + "#t" + id +
           "_0\">Chapter " + id + " &amp; its title</a></h" + std::to_string(level) + ">\r\n";
    if (h % 2 == 0) {  // a page entry, half of them over three lines as real books write them
      std::string page = std::to_string(++book.pages);
      if (h % 4 == 0)
        ncc += "\t\t<span class=\"page-normal\" id=\"p" + page + "\"><a href=\"" + smil + "#t" + id +
               "_1\">" + page + "</a></span>\r\n";
      else
        ncc += "\t\t<span class=\"page-normal\" id=\"p" + page + "\">\r\n\t\t\t<a href=\"" + smil + "#t" +
               id + "_1\">" + page + "</a>\r\n\t\t</span>\r\n";
    }
    if (h % 10 == 0) {
      ++book.groups;
      ncc += "\t\t<div class=\"group\" id=\"g" + id + "\"><a href=\"" + smil + "#t" + id + "_2\">Group " +
             id + "</a></div>\r\n";
    }
    std::string text =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<!DOCTYPE smil PUBLIC \"-//W3C//DTD SMIL 1.0//EN\" "
        "\"http://www.w3.org/TR/REC-smil/SMIL10.dtd\">\r\n<smil>\r\n\t<head>\r\n"
        "\t\t<meta name=\"dc:format\" content=\"Daisy 2.02\"/>\r\n"
        "\t\t<meta name=\"ncc:totalElapsedTime\" content=\"" +
        std::to_string(h / 36) + ":" + std::to_string(h % 36 + 10) + ":00\"/>\r\n" +
        "\t\t<meta name=\"ncc:timeInThisSmil\" content=\"0:01:40\"/>\r\n"
        "\t\t<layout><region id=\"txtView\"/></layout>\r\n\t</head>\r\n\t<body>\r\n\t\t<seq "
        "dur=\"100.0s\">\r\n";
    for (int p = 0; p < kParsPerSmil; ++p, ++phrase) {
      const std::string pid = "t" + id + "_" + std::to_string(p);
      const char* skip = p % 25 == 7    ? " system-required=\"sidebar-on\""
                         : p % 25 == 11 ? " system-required=\"pagenumber-on\""
                                        : "";
      char clip[96];
      std::snprintf(clip, sizeof clip, "clip-begin=\"npt=%d.%03ds\" clip-end=\"npt=%d.%03ds\"", p * 2,
                    p * 7 % 1000, p * 2 + 2, (p + 1) * 7 % 1000);
      text += "\t\t\t<par endsync=\"last\" id=\"" + pid + "\"" + skip + ">\r\n\t\t\t\t<text src=\"content" +
              std::to_string(h / 100) + ".html#" + pid + "\" id=\"x" + pid +
              "\"/>\r\n\t\t\t\t<audio src=\"bk" + std::to_string(h) + ".mp3\" " + clip + " id=\"a" + pid +
              "\"/>\r\n\t\t\t</par>\r\n";
    }
    text += "\t\t</seq>\r\n\t</body>\r\n</smil>\r\n";
    Write(book, smil, text);
    book.files.push_back(smil);
  }
  ncc += "\t</body>\r\n</html>\r\n";
  Write(book, "ncc.html", ncc);
  std::printf("book: %d headings on 6 levels, %d SMIL files, %d phrases, %d pages, %d groups, %.1f MB\n",
              kHeadings, kHeadings, phrase, book.pages, book.groups, book.bytes / 1e6);
  return book;
}

}  // namespace big_book
