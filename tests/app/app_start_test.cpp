// The process-wide values the start-up sets: the program folder, the data
// folder with its fallback, and the form of the modifier-key names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "player/app/app.h"
#include "support/temp_folder.h"

namespace {

// Sets (or clears) an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (m_old)
      setenv(m_name, m_old->c_str(), 1);
    else
      unsetenv(m_name);
  }

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

const std::string kProgram = "/opt/kel/";

}  // namespace

TEST(StartUp, KeyNamesKeepTheFirstLetterAndLowerTheRest) {
  const std::pair<const char*, const char*> cases[] = {
      {"STRG", "Strg"},   {"Strg", "Strg"}, {"ALT", "Alt"},   {"UMSCHALT", "Umschalt"},
      {"shift", "shift"}, {"S", "S"},       {"", ""},         {"ÄLT GR", "Ält gr"},
      {"CTRL", "Ctrl"},   {"ÜBER", "Über"}, {"XÄÖÜ", "Xäöü"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(KeyNameCase(in), out) << in;
}

TEST(StartUp, ProgramFolderIsTheExecutablesFolder) {
  const std::string folder = FindProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_EQ(folder.front(), '/');
  EXPECT_TRUE(IsFolder(folder));
  // This test program lives in the build's tests folder.
  EXPECT_NE(folder.find("/tests/"), std::string::npos) << folder;
}

TEST(StartUp, DataFolderIsMadeInXdgDataHome) {
  TempFolder temp;
  ScopedEnv data("XDG_DATA_HOME", temp.Path());
  EXPECT_EQ(FindDataFolder(kProgram), temp.Path() + "KEL Orvane/");
  EXPECT_TRUE(IsFolder(temp.Path() + "KEL Orvane"));
  // A second start uses it unchanged, with what is in it.
  temp.Write("KEL Orvane/Settings.rv", "x");
  EXPECT_EQ(FindDataFolder(kProgram), temp.Path() + "KEL Orvane/");
  EXPECT_EQ(temp.Read("KEL Orvane/Settings.rv"), "x");
}

TEST(StartUp, AMissingXdgDataHomeIsMadeForTheUserAlone) {
  TempFolder temp;
  // Missing one level or several: each folder is made, mode 0700.
  for (const std::string& missing : {temp.Path() + "data", temp.Path() + "deep/er/data"}) {
    ScopedEnv data("XDG_DATA_HOME", missing);
    EXPECT_EQ(FindDataFolder(kProgram), missing + "/KEL Orvane/") << missing;
    for (const std::string& made : {missing, missing + "/KEL Orvane"}) {
      struct stat st {};
      ASSERT_EQ(stat(made.c_str(), &st), 0) << made;
      EXPECT_TRUE(S_ISDIR(st.st_mode)) << made;
      EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
    }
  }
}

TEST(StartUp, DataFolderFallsBackToTheProgramFolder) {
  TempFolder temp;
  temp.Write("file", "not a folder");
  // A folder under a file cannot be made.
  for (const std::string& bad : {temp.Path() + "file", temp.Path() + "file/sub"}) {
    ScopedEnv data("XDG_DATA_HOME", bad);
    EXPECT_EQ(FindDataFolder(kProgram), kProgram) << bad;
    EXPECT_FALSE(IsFolder(bad + "/KEL Orvane"));
  }
  // Without XDG_DATA_HOME and HOME there is no per-user folder at all.
  ScopedEnv data("XDG_DATA_HOME", std::nullopt);
  ScopedEnv home("HOME", std::nullopt);
  EXPECT_EQ(FindDataFolder(kProgram), kProgram);
}

TEST(StartUp, DataFolderDefaultsToLocalShareUnderHome) {
  TempFolder temp;
  ScopedEnv home("HOME", temp.Path());
  // A relative XDG_DATA_HOME is ignored, as an unset one.
  for (const std::optional<std::string>& value :
       {std::optional<std::string>(), std::optional<std::string>("rel/data")}) {
    ScopedEnv data("XDG_DATA_HOME", value);
    EXPECT_EQ(FindDataFolder(kProgram), temp.Path() + ".local/share/KEL Orvane/");
  }
  EXPECT_FALSE(IsFolder("rel"));
}
