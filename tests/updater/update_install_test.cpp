// The install of an update package against a real HTTP server on 127.0.0.1,
// with packages signed by the tests' own key: what reaches the installation
// folder, what the status line says and when "LastUpdateID" changes.
#include "updater/update_install.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "support/temp_folder.h"
#include "support/update_fixtures.h"
#include "updater/update_client.h"
#include "updater/updater_messages.h"

namespace {

namespace fs = std::filesystem;

const char kFinished[] = "Update finished!";
const char kFailed[] = "Update failed!";
const char kCannotDownload[] = "Files could not be downloaded!";
const char kDownloading[] = "Update- download running...";

std::string RandomBytes(std::size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(random());
  return bytes;
}

class InstallTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Running()) << "the test's update server did not start";
    LoadEnglishMessages();
    WriteIni(key.PublicHex(), "7");
  }
  void WriteIni(const std::string& publicKey, const std::string& lastId) {
    std::string text = "[Config]\nUpdateHost=" + server.Address() + "\nUpdatePublicKey=" + publicKey + "\n";
    if (!lastId.empty()) text += "LastUpdateID=" + lastId + "\n";
    install.Write("Updater.ini", text);
  }
  std::string Ini() const { return install.Path() + "Updater.ini"; }
  std::string LastId() const { return update::ReadLastUpdateId(Ini()); }
  // Puts the package and its signature on the server.
  void Offer(const std::string& package, const std::string& signature) {
    server.Put("KOV-UZIP.zip", package);
    server.Put("KOV-UZIP.zip.sig", signature);
  }
  bool Install(const std::string& id = "42") {
    statuses.clear();
    const update::InstallJob job{install.Path(), install.Path(), "KOV", id, Ini()};
    return update::InstallUpdate(job, [this](const std::string& text) { statuses.push_back(text); });
  }
  std::string Last() const { return statuses.empty() ? "" : statuses.back(); }
  bool Exists(const std::string& relative) const {
    struct stat st {};
    return lstat((install.Path() + relative).c_str(), &st) == 0;
  }
  // Files left behind by a write that did not finish.
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(install.Path()))
      if (entry.path().filename().string().find(".update-") != std::string::npos)
        found.push_back(entry.path().string());
    return found;
  }

  UpdateServer server;
  TempFolder install;
  TestKey key = MakeTestKey(1);
  std::vector<std::string> statuses;
};

TEST_F(InstallTest, ACompleteInstallWritesEveryEntryAndRecordsTheId) {
  install.Write("KOV", "old program");
  chmod((install.Path() + "KOV").c_str(), 0755);
  install.Write("Documents/kept.txt", "old manual");
  chmod((install.Path() + "Documents/kept.txt").c_str(), 0600);
  // A running program holds its file open: it keeps reading the old one.
  const int running = open((install.Path() + "KOV").c_str(), O_RDONLY);
  const std::string big = RandomBytes(9000);
  const std::string package = MakeZip({
      {"KOV", "#!/bin/sh\necho new\n", 0755},
      {"Documents/", "", 0755},
      {"Documents/Manuals/help.html", "<p>help</p>", 0644},
      {"Documents/kept.txt", "new manual", std::nullopt},  // no mode stored: keeps the old file's
      {"bitmaps/big.bin", big, 0644},
  });
  Offer(package, SignPackage(key, "42", package));

  ASSERT_TRUE(Install("42")) << Last();
  EXPECT_EQ(Last(), kFinished);
  EXPECT_EQ(LastId(), "42");
  EXPECT_EQ(install.Read("KOV"), "#!/bin/sh\necho new\n");
  EXPECT_EQ(install.Read("Documents/Manuals/help.html"), "<p>help</p>");
  EXPECT_EQ(install.Read("Documents/kept.txt"), "new manual");
  EXPECT_EQ(install.Read("bitmaps/big.bin"), big);
  EXPECT_EQ(fs::status(install.Path() + "KOV").permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                fs::perms::others_exec);
  EXPECT_EQ(fs::status(install.Path() + "Documents/kept.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  char old[32] = {};
  ASSERT_GT(read(running, old, sizeof old - 1), 0);
  EXPECT_STREQ(old, "old program");
  close(running);
  EXPECT_TRUE(TempFiles().empty());
  // The package stays beside the program.
  EXPECT_EQ(install.Read("KOV-UZIP.zip"), package);

  // The progress: from 0 % up to 100 %, once per chunk of at most 2000 bytes.
  ASSERT_GE(statuses.size(), 4u);
  EXPECT_EQ(statuses[0], kDownloading);
  EXPECT_EQ(statuses[1], std::string(kDownloading) + " (0%)");
  EXPECT_EQ(statuses[statuses.size() - 2], std::string(kDownloading) + " (100%)");
  const std::size_t chunks = statuses.size() - 3;
  EXPECT_GE(chunks, (package.size() + update::kChunkBytes - 1) / update::kChunkBytes);
  int previous = -1;
  for (std::size_t i = 1; i + 1 < statuses.size(); ++i) {
    const int percent = std::atoi(statuses[i].c_str() + std::string(kDownloading).size() + 2);
    EXPECT_GE(percent, previous) << statuses[i];
    previous = percent;
  }
}

TEST_F(InstallTest, AnEmptyPackageCountsAsInstalled) {
  const std::string package = MakeZip({});
  Offer(package, SignPackage(key, "42", package));
  EXPECT_TRUE(Install("42"));
  EXPECT_EQ(Last(), kFinished);
  EXPECT_EQ(LastId(), "42");
}

TEST_F(InstallTest, TheSignatureMayComeAsHexText) {
  const std::string package = MakeZip({{"a.txt", "a", 0644}});
  std::string hex;
  char two[3];
  for (unsigned char b : SignPackage(key, "42", package)) {
    snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  Offer(package, hex + "\n");
  EXPECT_TRUE(Install("42")) << Last();
  EXPECT_EQ(install.Read("a.txt"), "a");
}

std::string RunTool(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  pclose(pipe);
  return out;
}

TEST_F(InstallTest, ThePublishersToolSignsWhatTheUpdaterAccepts) {
  // With a new key of its own...
  const std::string keyFile = install.Path() + "../release-" + std::to_string(getpid()) + ".key";
  std::string publicKey = RunTool(std::string(KEL_SIGN_UPDATE) + " --new-key '" + keyFile + "'");
  ASSERT_EQ(publicKey.size(), 65u) << publicKey;
  publicKey.pop_back();
  EXPECT_EQ(fs::status(keyFile).permissions() & (fs::perms::group_all | fs::perms::others_all),
            fs::perms::none);
  const std::string package = MakeZip({{"tool.txt", "signed by the tool", 0644}});
  install.Write("package.zip", package);
  const std::string signature =
      RunTool(std::string(KEL_SIGN_UPDATE) + " '" + keyFile + "' 42 '" + install.Path() + "package.zip'");
  fs::remove(keyFile);
  WriteIni(publicKey, "7");
  Offer(package, signature);
  ASSERT_TRUE(Install("42")) << Last();
  EXPECT_EQ(install.Read("tool.txt"), "signed by the tool");
  // ...and the signature covers the id: the same package under 43 fails.
  server.Put("KOV-UID.txt", "43");
  EXPECT_FALSE(Install("43"));
  EXPECT_EQ(Last(), kFailed);
}

// A package that must not be installed, or not completely.
struct Refusal {
  const char* name;
  // Sets up the server (and the folder) for the case.
  std::function<void(InstallTest&)> arrange;
  const char* status;                     // the last status text; "" for the last progress text
  std::vector<std::string> installed;     // entries that reach the folder all the same
  std::vector<std::string> notInstalled;  // names (in the folder or absolute) that must not exist
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class RefusedPackageTest : public InstallTest, public testing::WithParamInterface<Refusal> {
 public:
  using InstallTest::Offer;
  using InstallTest::WriteIni;
  TestKey& Key() { return key; }
  UpdateServer& Server() { return server; }
  TempFolder& Install() { return install; }
};

std::string Good() { return MakeZip({{"first.txt", "first", 0644}, {"second.txt", "second", 0644}}); }

const Refusal kRefusals[] = {
    {"TamperedPackage",
     [](InstallTest& t) {
       auto& r = static_cast<RefusedPackageTest&>(t);
       std::string package = Good();
       const std::string signature = SignPackage(r.Key(), "42", package);
       package[package.size() / 2] ^= 1;
       r.Offer(package, signature);
     },
     kFailed,
     {},
     {"first.txt", "second.txt"}},
    {"SignedByAnotherKey",
     [](InstallTest& t) {
       auto& r = static_cast<RefusedPackageTest&>(t);
       r.Offer(Good(), SignPackage(MakeTestKey(2), "42", Good()));
     },
     kFailed,
     {},
     {"first.txt"}},
    {"TheIniNamesAnotherKey",
     [](InstallTest& t) {
       auto& r = static_cast<RefusedPackageTest&>(t);
       r.WriteIni(MakeTestKey(3).PublicHex(), "7");
       r.Offer(Good(), SignPackage(r.Key(), "42", Good()));
     },
     kFailed,
     {},
     {"first.txt"}},
    {"NoKeySettingMeansTheReleaseKey",
     [](InstallTest& t) {
       auto& r = static_cast<RefusedPackageTest&>(t);
       r.WriteIni("", "7");
       r.Offer(Good(), SignPackage(r.Key(), "42", Good()));
     },
     kFailed,
     {},
     {"first.txt"}},
    {"MalformedKeySetting",
     [](InstallTest& t) {
       auto& r = static_cast<RefusedPackageTest&>(t);
       r.WriteIni("1234abcd", "7");
       r.Offer(Good(), SignPackage(r.Key(), "42", Good()));
     },
     kFailed,
     {},
     {"first.txt"}},
    {"MissingSignature",
     [](InstallTest& t) {
       auto& r = static_cast<RefusedPackageTest&>(t);
       r.Server().Put("KOV-UZIP.zip", Good());
     },
     kFailed,
     {},
     {"first.txt"}},
    {"MalformedSignature",
     [](InstallTest& t) {
       auto& r = static_cast<RefusedPackageTest&>(t);
       r.Offer(Good(), "not a signature");
     },
     kFailed,
     {},
     {"first.txt"}},
    {"GenuinePackageOfferedUnderAnotherId",
     [](InstallTest& t) {
       auto& r = static_cast<RefusedPackageTest&>(t);
       r.Offer(Good(), SignPackage(r.Key(), "41", Good()));
     },
     kFailed,
     {},
     {"first.txt"}},
    {"EntryLeavingTheFolder",
     [](InstallTest& t) {
       auto& r = static_cast<RefusedPackageTest&>(t);
       const std::string package =
           MakeZip({{"first.txt", "first", 0644}, {"../outside.txt", "x", 0644}, {"second.txt", "s", 0644}});
       r.Offer(package, SignPackage(r.Key(), "42", package));
     },
     kFailed,
     {"first.txt"},
     {"second.txt", "../outside.txt"}},
    {"EntryWithADotDotStepInside",
     [](InstallTest& t) {
       auto& r = static_cast<RefusedPackageTest&>(t);
       const std::string package = MakeZip({{"Documents/../../outside.txt", "x", 0644}});
       r.Offer(package, SignPackage(r.Key(), "42", package));
     },
     kFailed,
     {},
     {"../outside.txt"}},
    {"AbsoluteEntry",
     [](InstallTest& t) {
       auto& r = static_cast<RefusedPackageTest&>(t);
       const std::string package = MakeZip({{"/etc/kel-orvane-update-test-x", "x", 0644}});
       r.Offer(package, SignPackage(r.Key(), "42", package));
     },
     kFailed,
     {},
     {"/etc/kel-orvane-update-test-x", "etc/kel-orvane-update-test-x"}},
    {"EntryWithADriveLetter",
     [](InstallTest& t) {
       auto& r = static_cast<RefusedPackageTest&>(t);
       const std::string package = MakeZip({{"C:\\x.txt", "x", 0644}});
       r.Offer(package, SignPackage(r.Key(), "42", package));
     },
     kFailed,
     {},
     {"C:", "x.txt"}},
    {"EntryThroughASymbolicLink",
     [](InstallTest& t) {
       auto& r = static_cast<RefusedPackageTest&>(t);
       fs::create_directory(r.Install().Path() + "elsewhere");
       fs::create_directory_symlink(r.Install().Path() + "elsewhere", r.Install().Path() + "linked");
       const std::string package = MakeZip({{"linked/x.txt", "x", 0644}});
       r.Offer(package, SignPackage(r.Key(), "42", package));
     },
     kFailed,
     {},
     {"elsewhere/x.txt"}},
    {"EntryThatIsALink",
     [](InstallTest& t) {
       auto& r = static_cast<RefusedPackageTest&>(t);
       const std::string package = MakeZip({{"passwd", "/etc/passwd", 0777, true}});
       r.Offer(package, SignPackage(r.Key(), "42", package));
     },
     kFailed,
     {},
     {"passwd"}},
    {"TruncatedDownload",
     [](InstallTest& t) {
       auto& r = static_cast<RefusedPackageTest&>(t);
       r.Offer(Good(), SignPackage(r.Key(), "42", Good()));
       r.Server().Spoil("KOV-UZIP.zip", "short");
     },
     "",
     {},
     {"first.txt"}},
    {"PackageWithoutContentLength",
     [](InstallTest& t) {
       auto& r = static_cast<RefusedPackageTest&>(t);
       r.Offer(Good(), SignPackage(r.Key(), "42", Good()));
       r.Server().Spoil("KOV-UZIP.zip", "no-length");
     },
     kCannotDownload,
     {},
     {"first.txt", "KOV-UZIP.zip"}},
    {"NotAZipArchive",
     [](InstallTest& t) {
       auto& r = static_cast<RefusedPackageTest&>(t);
       r.Offer("just text", SignPackage(r.Key(), "42", "just text"));
     },
     kFailed,
     {},
     {"first.txt"}},
};

TEST_P(RefusedPackageTest, InstallsNothingMoreAndKeepsTheRecordedId) {
  const Refusal& r = GetParam();
  r.arrange(*this);
  EXPECT_FALSE(InstallTest::Install("42"));
  if (*r.status)
    EXPECT_EQ(Last(), r.status);
  else
    EXPECT_EQ(Last().rfind(kDownloading, 0), 0u) << Last();
  EXPECT_EQ(LastId(), "7");
  for (const std::string& name : r.installed) EXPECT_TRUE(Exists(name)) << name;
  for (const std::string& name : r.notInstalled) {
    struct stat st {};
    const std::string path = name[0] == '/' ? name : install.Path() + name;
    EXPECT_NE(lstat(path.c_str(), &st), 0) << path;
  }
  EXPECT_TRUE(TempFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(Updater, RefusedPackageTest, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(InstallTest, AContentLengthOfZeroEndsAtZeroPercent) {
  Offer("", "");
  EXPECT_FALSE(Install("42"));
  EXPECT_EQ(statuses, (std::vector<std::string>{kDownloading, std::string(kDownloading) + " (0%)"}));
  EXPECT_EQ(LastId(), "7");
}

TEST_F(InstallTest, NoServerAtAllCannotDownload) {
  WriteIni(key.PublicHex(), "7");
  install.Write("Updater.ini", "[Config]\nUpdateHost=127.0.0.1:1\nLastUpdateID=7\n");
  EXPECT_FALSE(Install("42"));
  EXPECT_EQ(Last(), kCannotDownload);
  EXPECT_EQ(LastId(), "7");
}

TEST_F(InstallTest, AnOldLocalPackageThatCannotGoStopsTheRun) {
  // A folder where the package would be cannot be deleted as a file.
  fs::create_directories(install.Path() + "KOV-UZIP.zip/inside");
  const std::string package = Good();
  Offer(package, SignPackage(key, "42", package));
  EXPECT_FALSE(Install("42"));
  EXPECT_EQ(statuses, std::vector<std::string>{kCannotDownload});
}

TEST_F(InstallTest, AStalledDownloadIsGivenUpWithinTheLimit) {
  const std::string package = MakeZip({{"big.bin", RandomBytes(50000), 0644}});
  Offer(package, SignPackage(key, "42", package));
  server.Spoil("KOV-UZIP.zip", "stall");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Install("42"));
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LE(seconds, update::kStallSeconds + 30);
  EXPECT_EQ(Last().rfind(kDownloading, 0), 0u) << Last();
  EXPECT_FALSE(Exists("big.bin"));
  EXPECT_EQ(LastId(), "7");
}

TEST_F(InstallTest, TheStatusTextsFollowTheLanguage) {
  LoadGermanMessages();
  const std::string package = MakeZip({});
  Offer(package, SignPackage(key, "42", package));
  EXPECT_TRUE(Install("42"));
  EXPECT_EQ(statuses.front(), "Update- Download läuft!");
  EXPECT_EQ(Last(), "Update abgeschlossen!");
  ClearMessages();
  Offer(package, "bad");
  EXPECT_FALSE(Install("43"));
  EXPECT_EQ(Last(), "");
}

}  // namespace
