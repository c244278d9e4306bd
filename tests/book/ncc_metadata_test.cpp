/*
 * Checks ReadNccMetadata, which fills a BookInfo from the meta tags in the head of a folder's NCC
 * file and returns whether it read one. The cases cover a plain head whose body repeats keys, and
 * a head with shuffled attributes, CRLF line ends and an upper-case file name. They also cover a
 * missing NCC or a folder in its place, and the shared real books when they are present.
 */
#include "player/book/ncc_metadata.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace {

const char* const kHead = R"(<html>
<head>
<meta name="dc:date" content="2003-04-12" />
<meta name="dc:title" content="Die Straße" />
<meta name="dc:identifier" content="dc-id" />
<meta name="ncc:identifier" content="ncc-id" />
<meta name="ncc:setInfo" content="2 of 3" />
<meta name="ncc:tocItems" content="17" />
<meta name="ncc:totalTime" content="01:02:03" />
</head>
<body>
<meta name="dc:title" content="im Körper" />
<h1><a href="a.smil#x">dc:date="nein"</a></h1>
</body>
</html>
)";

TEST(NccMetadata, ReadsTheSixStringsOfTheHeadOnly) {
  TempFolder folder;
  folder.Write("ncc.html", kHead);
  BookInfo book;
  ASSERT_TRUE(ReadNccMetadata(folder.Path(), book));
  // The cells are date, identifier, title, tocItems, totalTime and setInfo; with dc:identifier
  // written before ncc:identifier, ncc-id is the one kept.
  EXPECT_EQ(book, (BookInfo{"2003-04-12", "ncc-id", "Die Straße", "17", "01:02:03", "2 of 3"}));
}

TEST(NccMetadata, KeysNotFoundKeepTheirStrings) {
  TempFolder folder;
  folder.Write(
      "NCC.HTML",
      "<head>\r\n<meta name=\"dc:title\" content=\"Neu\" />\r\n<meta content=\"x\" name=\"dc:date\">\r\n"
      "<meta name=\"ncc:totalTime\"/><head><meta name=\"ncc:setinfo\" content=\"1 of 1\"></head>\r\n"
      "<meta name=\"ncc:tocitems\" content=\"99\">\r\n");
  // The prefilled cells show which keys get set: identifier keeps "id" because no identifier tag
  // is given, tocItems keeps "5" because its tag follows the end of the head, and setinfo in lower
  // case still matches.
  BookInfo book{"alt", "id", "Titel", "5", "t", "s"};
  ASSERT_TRUE(ReadNccMetadata(folder.Path(), book));
  // No default date; the attributes' order does not count; a key without
  // content stores the empty string; a head on one line is read, and nothing
  // after the first end of the head.
  EXPECT_EQ(book, (BookInfo{"x", "id", "Neu", "5", "", "1 of 1"}));
}

TEST(NccMetadata, MissingNccLeavesTheBookAsItWas) {
  TempFolder folder;
  BookInfo book{"d", "i", "t", "1", "2", "3"};
  EXPECT_FALSE(ReadNccMetadata(folder.Path(), book));
  // Path() ends with a separator, so this makes a folder named ncc.html, which is not read either.
  std::filesystem::create_directory(folder.Path() + "ncc.html");
  EXPECT_FALSE(ReadNccMetadata(folder.Path(), book));
  EXPECT_EQ(book, (BookInfo{"d", "i", "t", "1", "2", "3"}));
}

TEST(NccMetadata, RealBooks) {
  const std::filesystem::path books = KEL_SHARED_BOOKS_DIR;
  if (!std::filesystem::is_directory(books)) GTEST_SKIP() << "no shared books";
  int read = 0;
  for (const auto& entry : std::filesystem::directory_iterator(books)) {
    if (!entry.is_directory()) continue;
    BookInfo book;
    if (!ReadNccMetadata(entry.path().string() + "/", book)) continue;
    ++read;
    EXPECT_FALSE(book.title.empty()) << entry.path();
    EXPECT_FALSE(book.identifier.empty()) << entry.path();
    EXPECT_GT(std::atoi(book.tocItems.c_str()), 0) << entry.path();
  }
  EXPECT_GT(read, 0);
}

}  // namespace
