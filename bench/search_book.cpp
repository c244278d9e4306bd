// search_book: how long the searches in the phrases' texts take on a large
// book. Run by hand:
//   build/bench/search_book [FOLDER]
// The book of the open-book benchmark (100,000 phrases in 20 text
// documents of 5,000 phrases each) is generated into FOLDER (a fresh
// temporary folder by default, removed afterwards) with its text documents;
// then the book search for a word in every phrase and for a word in none,
// and the in-text search on a page of 2,000 phrases (a document of its own).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/big_book.h"
#include "player/book/book_table.h"
#include "player/book/ncc_reader.h"
#include "player/book/phrase_search.h"
#include "player/book/reader_tables.h"

namespace {

constexpr int kRuns = 5;

// The text documents the SMIL files name: content<h / 100>.html, each phrase
// an element of its own with "needle" in its text.
void WriteTextDocuments(const std::string& folder) {
  for (int doc = 0; doc < big_book::kHeadings / 100; ++doc) {
    std::string html =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; "
        "charset=utf-8\"/><title>t</title></head><body>\n";
    for (int h = doc * 100; h < (doc + 1) * 100; ++h) {
      for (int p = 0; p < big_book::kParsPerSmil; ++p) {
        const std::string id = "t" + std::to_string(h) + "_" + std::to_string(p);
        html += "<p class=\"para\"><span id=\"" + id + "\"><a href=\"" + big_book::SmilName(h) + "#" + id +
                "\">Phrase " + id +
                " finds the Needle among its words, in Stra&szlig;e and caf&eacute;.</a></span></p>\n";
      }
    }
    std::ofstream(folder + "content" + std::to_string(doc) + ".html", std::ios::binary)
        << html << "</body></html>\n";
  }
}

template <typename F>
double MedianMs(F run) {
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  bool temporary = false;
  const std::string folder = big_book::WorkFolder(argc, argv, "kel-search-book", temporary);
  if (folder.empty()) return 1;
  big_book::Generate(folder);
  WriteTextDocuments(folder);
  ReaderTables tables;
  NccReader(&tables.tree, &tables.headingList, &tables.parList, &tables.pageList, &tables.divList, folder)
      .ReadNcc(nullptr);
  std::printf("phrases in the table: %d\n", tables.parList.GetItemCount());

  for (const char* term : {"needle", "zebra"}) {
    PhraseSearchResult result;
    const double ms =
        MedianMs([&] { result = SearchPhrases(tables.parList, folder, FoldForSearch(term), {}); });
    std::printf("book search for \"%s\": %zu phrases, %d occurrences, median %.0f ms of %d runs\n", term,
                result.hits.size(), result.occurrences, ms, kRuns);
  }

  // The in-text search: one heading's page of 2,000 phrases.
  BookTable page;
  CreateParListColumns(page);
  std::string html = "<html><body>\n";
  for (int p = 0; p < 2000; ++p) {
    const std::string id = "q" + std::to_string(p);
    html += "<p><span id=\"" + id + "\">Phrase " + id + " with a needle in it.</span></p>\n";
    const int row = page.AppendRow("0");
    page.SetItemText(row, par_col::kDocument, "page.html");
    page.SetItemText(row, par_col::kFragment, id);
  }
  std::ofstream(folder + "page.html", std::ios::binary) << html << "</body></html>\n";
  PhraseSearchScope scope;
  scope.headingId = 0;
  scope.document = "page.html";
  PhraseSearchResult result;
  const double ms = MedianMs([&] { result = SearchPhrases(page, folder, FoldForSearch("NEEDLE"), scope); });
  std::printf("in-text search on a page of 2,000 phrases: %zu phrases, median %.1f ms of %d runs\n",
              result.hits.size(), ms, kRuns);

  if (temporary) std::filesystem::remove_all(folder);
  return 0;
}
