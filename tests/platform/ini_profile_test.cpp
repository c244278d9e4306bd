#include "platform/ini_profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "player/book/folders.h"
#include "support/temp_folder.h"

namespace {

constexpr std::size_t kBuffer = 254;

std::string Read(const std::string& file, const std::string& section, const std::string& key,
                 const std::string& fallback = "<none>") {
  return ini::GetPrivateProfileString(section, key, fallback, file, kBuffer);
}

// Restores KeyFilePath after a test points it into its own folder.
struct KeyFileScope {
  explicit KeyFileScope(const std::string& path) : saved(KeyFilePath) { KeyFilePath = path; }
  ~KeyFileScope() { KeyFilePath = saved; }
  std::string saved;
};

}  // namespace

TEST(IniProfile, ReadsValuesAsTheWindowsProfileFunctions) {
  TempFolder tmp;
  const std::string file = tmp.Write("p.kbd",
                                     "top=outside\r\n"
                                     "[Keys]\r\n"
                                     "32774=79\\2\r\n"
                                     "32808=32\\0\r\n"
                                     "  32778  =  80\\0  \r\n"
                                     "33000=79\\10\r\n"
                                     "33001=0\\0\r\n"
                                     "dup=first\r\n"
                                     "DUP=second\r\n"
                                     "quoted=\"  spaced  \"\r\n"
                                     "single='x'\r\n"
                                     "odd=\"half\r\n"
                                     "equals=a=b\r\n"
                                     "empty=\r\n"
                                     "noequals\r\n"
                                     "\r\n"
                                     "[ config ]\r\n"
                                     "LastProfile=mine.kbd\r\n"
                                     "[keys]\r\n"
                                     "later=only in the second Keys section\r\n");
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"Keys", "32774", "79\\2"},
      {"KEYS", "32808", "32\\0"},             // section names ignore case
      {"Keys", "32778", "80\\0"},             // blanks around key and value go
      {"Keys", "33000", "79\\10"},            // stored as written
      {"Keys", "33001", "0\\0"},              //
      {"Keys", "Dup", "first"},               // the first of two keys wins, names ignore case
      {"Keys", "quoted", "  spaced  "},       // one pair of quotes goes, inner blanks stay
      {"Keys", "single", "x"},                //
      {"Keys", "odd", "\"half"},              // unmatched quote stays
      {"Keys", "equals", "a=b"},              // only the first '=' separates
      {"Keys", "empty", ""},                  // present but empty: not the fallback
      {"Keys", "noequals", "<none>"},         // a line without '=' is no entry
      {"Keys", "top", "<none>"},              // lines before any section belong to none
      {"Keys", "LastProfile", "<none>"},      // keys stay in their section
      {"Config", "lastprofile", "mine.kbd"},  // blanks inside the brackets go
      {"Keys", "later", "<none>"},            // only the first section of a name is read
      {"Nothing", "32774", "<none>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(file, c.section, c.key), c.expected) << c.section << "/" << c.key;
  }
}

TEST(IniProfile, MissingFileGivesTheFallbackWithoutTrailingBlanks) {
  TempFolder tmp;
  EXPECT_EQ(Read(tmp.Path() + "none.ini", "Keys", "1", "  dflt  "), "  dflt");
  EXPECT_EQ(Read(tmp.Path() + "no/folder.ini", "Keys", "1", ""), "");
}

TEST(IniProfile, ReadFillsABufferOf254Characters) {
  TempFolder tmp;
  const std::string long_value(300, 'v');
  // 252 ASCII bytes and then a two-byte character that does not fit whole.
  const std::string split_value = std::string(252, 'a') + "\xC3\xA4" + "b";
  const std::string file = tmp.Write("p.ini", "[S]\nlong=" + long_value + "\nsplit=" + split_value +
                                                  "\nfit=" + std::string(253, 'f') + "\n");
  EXPECT_EQ(Read(file, "S", "long"), std::string(253, 'v'));
  EXPECT_EQ(Read(file, "S", "split"), std::string(252, 'a'));
  EXPECT_EQ(Read(file, "S", "fit"), std::string(253, 'f'));
  EXPECT_EQ(ini::GetPrivateProfileString("S", "none", long_value, file, kBuffer), std::string(253, 'v'));
  EXPECT_EQ(ini::GetPrivateProfileString("S", "long", "", file, 0), "");
}

TEST(IniProfile, WriterCreatesFileAndSection) {
  TempFolder tmp;
  const std::string file = tmp.Path() + "Active.kbd";
  ASSERT_TRUE(ini::WritePrivateProfileString("Keys", "32774", "79\\2", file));
  ASSERT_TRUE(ini::WritePrivateProfileString("Keys", "32808", "32\\0", file));
  ASSERT_TRUE(ini::WritePrivateProfileString("Config", "LastProfile", "2.0", file));
  EXPECT_EQ(tmp.Read("Active.kbd"),
            "[Keys]\r\n32774=79\\2\r\n32808=32\\0\r\n[Config]\r\nLastProfile=2.0\r\n");
  EXPECT_EQ(Read(file, "keys", "32808"), "32\\0");
}

TEST(IniProfile, WriterChangesOnlyTheEntryItWrites) {
  struct Case {
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
  } cases[] = {
      // The first entry of the name is replaced; everything else stays byte for byte.
      {"; mine\n[Keys]\n1=a\n2 = b \n2=c\n\n[Other]\n2=d\n", "KEYS", "2", "x",
       "; mine\n[Keys]\n1=a\n2=x\n2=c\n\n[Other]\n2=d\n"},
      // A new key goes after the section's last entry, before the blank line.
      {"[Keys]\r\n1=a\r\n\r\n[Other]\r\nz=1\r\n", "Keys", "3", "c",
       "[Keys]\r\n1=a\r\n3=c\r\n\r\n[Other]\r\nz=1\r\n"},
      // A file without a final line break.
      {"[Keys]\n1=a", "Keys", "2", "b", "[Keys]\n1=a\n2=b\n"},
      {"[Keys]\n1=a", "Config", "KeysSaved", "1", "[Keys]\n1=a\n[Config]\nKeysSaved=1\n"},
      // An empty section.
      {"[Keys]\n[Config]\n", "keys", "5", "0\\0", "[Keys]\n5=0\\0\n[Config]\n"},
      // Only the first of two sections of one name is written.
      {"[K]\n1=a\n[K]\n2=b\n", "K", "2", "c", "[K]\n1=a\n2=c\n[K]\n2=b\n"},
  };
  for (const Case& c : cases) {
    TempFolder tmp;
    const std::string file = tmp.Write("p.ini", c.before);
    ASSERT_TRUE(ini::WritePrivateProfileString(c.section, c.key, c.value, file)) << c.before;
    EXPECT_EQ(tmp.Read("p.ini"), c.after) << c.before;
  }
}

TEST(IniProfile, FailedWriteKeepsTheStoredFile) {
  TempFolder tmp;
  EXPECT_FALSE(ini::WritePrivateProfileString("Keys", "1", "a", tmp.Path() + "missing/p.ini"));
  // A profile whose path is a folder cannot be replaced; nothing is left behind.
  std::filesystem::create_directory(tmp.Path() + "dir.ini");
  EXPECT_FALSE(ini::WritePrivateProfileString("Keys", "1", "a", tmp.Path() + "dir.ini"));
  EXPECT_TRUE(std::filesystem::is_directory(tmp.Path() + "dir.ini"));
  // Successful writes leave no temporary files beside the profile.
  tmp.Write("p.ini", "[Keys]\n1=a\n");
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(ini::WritePrivateProfileString("Keys", "1", "b", tmp.Path() + "p.ini"));
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(tmp.Path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST(IniProfile, KeyFileRoutinesUseTheActiveProfile) {
  TempFolder tmp;
  KeyFileScope scope(tmp.Path() + "Active.kbd");
  EXPECT_EQ(ReadKeyFileValue("32774", "none", "Keys"), "none");
  WriteKeyFileValue("32774", "79\\2", "Keys");
  WriteKeyFileValue("32775", "", "Keys");
  EXPECT_EQ(ReadKeyFileValue("32774", "", "Keys"), "79\\2");
  EXPECT_EQ(ReadProfileValue("Keys", "32775", "dflt", ""), "");  // stored empty
  EXPECT_EQ(ReadKeyFileValue("32775", "dflt", "Keys"), "dflt");  // empty counts as missing
  EXPECT_EQ(ReadProfileValue("Keys", "32774", "", tmp.Path() + "other.kbd"), "");
  EXPECT_EQ(IntToText(32774), "32774");
  EXPECT_EQ(IntToText(-5), "-5");
}

// A profile past all sense (a file chosen by mistake, a filled disk's
// leftovers) is read only as far as a real one could reach: what lies beyond
// that head is not there for the reads, and a write changes the head and
// keeps the rest byte for byte.
TEST(IniProfile, AnAbsurdProfileIsReadOnlyInItsHead) {
  // Comment lines of exactly size bytes in all.
  const auto comments = [](size_t size) {
    std::string lines;
    while (size - lines.size() > 80) lines += "; nothing but a comment, line after line\r\n";
    return lines + ";" + std::string(size - lines.size() - 3, '-') + "\r\n";
  };
  const std::string head = "[Keys]\r\n32774=79\\2\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    const char* early;  // the value of Keys/32774, stored before the padding
    const char* late;   // the value of Keys/32808, stored after it
  } cases[] = {
      {"keys before and after a long run of lines", head + comments(ini::kMaxReadBytes) + "32808=32\\0\r\n",
       "79\\2", "<none>"},
      // Read in part, the entry would give another key.
      {"an entry cut by the end of the head",
       head + comments(ini::kMaxReadBytes - head.size() - 10) + "32808=" + std::string(64, '9') + "\r\n",
       "79\\2", "<none>"},
      {"one line longer than the head", "[Keys]" + std::string(ini::kMaxReadBytes + 10, 'x') + "\r\n",
       "<none>", "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder tmp;
    const std::string file = tmp.Write("p.kbd", c.bytes);
    const ini::Profile profile = ini::Profile::Read(file);
    EXPECT_EQ(profile.Value("Keys", "32774", "<none>", kBuffer), c.early);
    EXPECT_EQ(profile.Value("Keys", "32808", "<none>", kBuffer), c.late);
    EXPECT_EQ(Read(file, "Keys", "32808"), c.late);

    // A write lands where the reads find it; what lies past the head stays.
    ASSERT_TRUE(ini::WritePrivateProfileString("Keys", "32808", "1\\0", file));
    EXPECT_EQ(Read(file, "Keys", "32808"), "1\\0");
    EXPECT_EQ(Read(file, "Keys", "32774"), c.early);
    const std::string after = tmp.Read("p.kbd");
    const std::string tail = c.bytes.substr(ini::kMaxReadBytes);
    ASSERT_GE(after.size(), tail.size());
    EXPECT_TRUE(after.compare(after.size() - tail.size(), tail.size(), tail) == 0);
  }
}

// Only regular files are read: a named pipe as the profile would block the
// read for good, a device would never end.
TEST(IniProfile, APipeOrADeviceAsTheProfileReadsAsMissing) {
  TempFolder tmp;
  const std::string pipe = tmp.Path() + "pipe.kbd";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& file : {pipe, std::string("/dev/zero"), tmp.Path()}) {
    EXPECT_EQ(Read(file, "Keys", "32774"), "<none>") << file;
  }
}
