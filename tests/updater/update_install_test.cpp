// The install of an update package against a real HTTP server on 127.0.0.1,
// with packages signed by the tests' own key: what reaches the installation
// folder, what the status line says and when "LastUpdateID" changes.
#include "updater/update_install.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>

#include "support/gui_program.h"
#include "support/temp_folder.h"
#include "support/update_fixtures.h"
#include "updater/update_client.h"
#include "updater/updater_messages.h"

namespace {

namespace fs = std::filesystem;

// English status texts the callback is expected to report once LoadEnglishMessages has run; tests
// compare the last status against them.
const char kFinished[] = "Update finished!";
const char kFailed[] = "Update failed!";
const char kCannotDownload[] = "Files could not be downloaded!";
const char kDownloading[] = "Update- download running...";

// A fixed seed gives the same bytes on every call of a given size, so runs repeat exactly.
std::string RandomBytes(std::size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(random());
  return bytes;
}

// Every test gets a server, an install folder and test key 1. SetUp names that key in the ini and
// records LastUpdateID 7, so a refused install can be checked by the id still reading "7".
class InstallTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Running()) << "the test's update server did not start";
    LoadEnglishMessages();
    WriteIni(key.PublicHex(), "7");
  }
  // An empty lastId leaves the setting out. An empty publicKey still writes "UpdatePublicKey="
  // with no value, which is what "NoKeySettingMeansTheReleaseKey" relies on.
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
  // statuses is cleared first, so Last() and the progress checks see only this run. The install
  // folder is given for both folder fields of the job.
  bool Install(const std::string& id = "42") {
    statuses.clear();
    const update::InstallJob job{install.Path(), install.Path(), "KOV", id, Ini()};
    return update::InstallUpdate(job, [this](const std::string& text) { statuses.push_back(text); });
  }
  std::string Last() const { return statuses.empty() ? "" : statuses.back(); }
  // lstat does not follow links, so a symbolic link counts as existing even if its target does
  // not.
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

// The old KOV is 0755 and the old kept.txt is 0600. After the install KOV has its entry's 0755,
// while kept.txt, whose entry stores no mode, keeps 0600.
TEST_F(InstallTest, ACompleteInstallWritesEveryEntryAndRecordsTheId) {
  install.Write("KOV", "old program");
  chmod((install.Path() + "KOV").c_str(), 0755);
  install.Write("Documents/kept.txt", "old manual");
  chmod((install.Path() + "Documents/kept.txt").c_str(), 0600);
  // A running program holds its file open: it keeps reading the old one.
  const int running = open((install.Path() + "KOV").c_str(), O_RDONLY);
  // 9000 bytes, so the download spans several chunks and the progress list has something to order.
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
  // Reading through the descriptor opened before the install still yields "old program", so the
  // install must not write into the old file's contents in place.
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
  // The three subtracted entries are the plain text, "(0%)" and the final status. Ceiling division
  // gives the fewest chunks, e.g. a 9100-byte package at 2000 bytes a chunk needs at least 5.
  const std::size_t chunks = statuses.size() - 3;
  EXPECT_GE(chunks, (package.size() + update::kChunkBytes - 1) / update::kChunkBytes);
  int previous = -1;
  for (std::size_t i = 1; i + 1 < statuses.size(); ++i) {
    // Skips the text and its " (" (two characters); atoi stops at '%', so "(37%)" reads 37. Each
    // percent must be at least the previous one.
    const int percent = std::atoi(statuses[i].c_str() + std::string(kDownloading).size() + 2);
    EXPECT_GE(percent, previous) << statuses[i];
    previous = percent;
  }
}

// An archive with no entries still has to pass the signature check, then counts as a finished
// install and records 42.
TEST_F(InstallTest, AnEmptyPackageCountsAsInstalled) {
  const std::string package = MakeZip({});
  Offer(package, SignPackage(key, "42", package));
  EXPECT_TRUE(Install("42"));
  EXPECT_EQ(Last(), kFinished);
  EXPECT_EQ(LastId(), "42");
}

// The signature may also come as lowercase hex with a trailing line end; it is accepted like the
// raw bytes.
TEST_F(InstallTest, TheSignatureMayComeAsHexText) {
  const std::string package = MakeZip({{"a.txt", "a", 0644}});
  std::string hex;
  char two[3];
  for (unsigned char b : SignPackage(key, "42", package)) {
    // The three-byte buffer holds the two hex digits and the terminating NUL.
    snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  Offer(package, hex + "\n");
  EXPECT_TRUE(Install("42")) << Last();
  EXPECT_EQ(install.Read("a.txt"), "a");
}

// Runs a shell command and collects its standard output in 256-byte pieces; if popen fails the
// result is empty.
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
  // The tool prints the public key followed by a line end; pop_back drops the line end before the
  // key goes into the ini.
  ASSERT_EQ(publicKey.size(), 65u) << publicKey;
  publicKey.pop_back();
  // The secret key file must grant nothing to group or others.
  EXPECT_EQ(fs::status(keyFile).permissions() & (fs::perms::group_all | fs::perms::others_all),
            fs::perms::none);
  const std::string package = MakeZip({{"tool.txt", "signed by the tool", 0644}});
  install.Write("package.zip", package);
  const std::string signature =
      RunTool(std::string(KEL_SIGN_UPDATE) + " '" + keyFile + "' 42 '" + install.Path() + "package.zip'");
  const std::string forAnother = RunTool(std::string(KEL_SIGN_UPDATE) + " --app RVMarlo '" + keyFile +
                                         "' 42 '" + install.Path() + "package.zip'");
  // Without arguments the tool prints its usage, which the test reads through 2>&1.
  const std::string usage = RunTool(std::string(KEL_SIGN_UPDATE) + " 2>&1");
  fs::remove(keyFile);
  EXPECT_NE(usage.find("[--app APP-ID]"), std::string::npos) << usage;
  WriteIni(publicKey, "7");
  Offer(package, signature);
  ASSERT_TRUE(Install("42")) << Last();
  EXPECT_EQ(install.Read("tool.txt"), "signed by the tool");
  // ...and the signature covers the id: the same package under 43 fails...
  EXPECT_FALSE(Install("43"));
  EXPECT_EQ(Last(), kFailed);
  // ...and the program: signed for another one, it is not the player's.
  Offer(package, forAnother);
  EXPECT_FALSE(Install("42"));
  EXPECT_EQ(Last(), kFailed);
  // The same signature installs for "RVMarlo", so the refusal above came from the application id
  // alone, not from the signature's form.
  const update::InstallJob other{install.Path(), install.Path(), "RVMarlo", "42", Ini()};
  server.Put("RVMarlo-UZIP.zip", package);
  server.Put("RVMarlo-UZIP.zip.sig", forAnother);
  EXPECT_TRUE(update::InstallUpdate(other, [](const std::string&) {}));
}

// A package that must not be installed, or not completely.
struct Refusal {
  // One case of the refusal table; arrange prepares the server and folder, and the checks in the
  // test body are the same for every case.
  const char* name;
  // Sets up the server (and the folder) for the case.
  std::function<void(InstallTest&)> arrange;
  const char* status;                     // the last status text
  std::vector<std::string> installed;     // entries that reach the folder all the same
  std::vector<std::string> notInstalled;  // names (in the folder or absolute) that must not exist
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

// arrange is a free lambda taking InstallTest&, so this subclass offers public accessors to the
// fixture's protected members. The static_cast inside each lambda holds because the running test
// object is a RefusedPackageTest. Its Install() accessor hides InstallTest::Install, which is why
// the test body names the base explicitly.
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
       // The signature is taken over the untouched package before one bit of its middle byte is
       // flipped.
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
    {"GenuinePackageSignedForAnotherProgram",
     [](InstallTest& t) {
       auto& r = static_cast<RefusedPackageTest&>(t);
       // The signature is genuine but names "RVMarlo", so it fails for "KOV" and the package file
       // is not kept either.
       r.Offer(Good(), SignPackage(r.Key(), "42", Good(), "RVMarlo"));
     },
     kFailed,
     {},
     {"first.txt", "KOV-UZIP.zip"}},
    {"SignedWithoutAnApplicationId",
     [](InstallTest& t) {
       // The form the signatures had before they named the program.
       auto& r = static_cast<RefusedPackageTest&>(t);
       // Signs "42\n" followed by the package with libsodium's multi-part API and no application
       // id in the message. Its refusal shows the signed message must name the program.
       crypto_sign_state state;
       crypto_sign_init(&state);
       const std::string signed_ = "42\n" + Good();
       crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(signed_.data()), signed_.size());
       unsigned char signature[crypto_sign_BYTES];
       crypto_sign_final_create(&state, signature, nullptr, r.Key().secretKey.data());
       r.Offer(Good(), std::string(reinterpret_cast<char*>(signature), sizeof signature));
     },
     kFailed,
     {},
     {"first.txt"}},
    {"AnnouncedAboveTheBound",
     [](InstallTest& t) {
       auto& r = static_cast<RefusedPackageTest&>(t);
       r.Offer(Good(), SignPackage(r.Key(), "42", Good()));
       // The announced length exceeds the limit, so the run reports that the files could not be
       // downloaded, and nothing, not even the package file, is written.
       r.Server().Spoil("KOV-UZIP.zip", "huge-length");
     },
     kCannotDownload,
     {},
     {"first.txt", "KOV-UZIP.zip"}},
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
       // "first.txt" comes before the bad entry and is written; "second.txt" comes after it and is
       // not. Entries are thus handled in order, and the run stops at the first entry that would
       // leave the folder.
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
       // Neither the absolute path nor the same path taken as relative inside the folder may
       // appear.
       const std::string package = MakeZip({{"/etc/kel-orvane-update-test-x", "x", 0644}});
       r.Offer(package, SignPackage(r.Key(), "42", package));
     },
     kFailed,
     {},
     {"/etc/kel-orvane-update-test-x", "etc/kel-orvane-update-test-x"}},
    {"EntryWithADriveLetter",
     [](InstallTest& t) {
       auto& r = static_cast<RefusedPackageTest&>(t);
       // Neither a "C:" entry nor the stripped name "x.txt" may be created.
       const std::string package = MakeZip({{"C:\\x.txt", "x", 0644}});
       r.Offer(package, SignPackage(r.Key(), "42", package));
     },
     kFailed,
     {},
     {"C:", "x.txt"}},
    {"EntryThroughASymbolicLink",
     [](InstallTest& t) {
       auto& r = static_cast<RefusedPackageTest&>(t);
       // "linked" points at "elsewhere" inside the folder; an entry through the link is refused
       // even though its target is inside.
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
       // The entry is itself a link whose target is "/etc/passwd"; it must not be created.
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
     kCannotDownload,
     {},
     {"first.txt", "KOV-UZIP.zip"}},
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
       // Correctly signed bytes that are no zip archive fail as an install, not as a download.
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
  EXPECT_EQ(Last(), r.status);
  EXPECT_EQ(LastId(), "7");
  for (const std::string& name : r.installed) EXPECT_TRUE(Exists(name)) << name;
  for (const std::string& name : r.notInstalled) {
    struct stat st {};
    // Absolute names are checked as they stand, others under the install folder; lstat makes a
    // dangling link count as present.
    const std::string path = name[0] == '/' ? name : install.Path() + name;
    EXPECT_NE(lstat(path.c_str(), &st), 0) << path;
  }
  // Every refusal, including those after partial extraction, must leave no temporary file behind.
  EXPECT_TRUE(TempFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(Updater, RefusedPackageTest, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(InstallTest, AContentLengthOfZeroEndsAtZeroPercent) {
  // An empty package and an empty signature, so the body has Content-Length zero.
  Offer("", "");
  EXPECT_FALSE(Install("42"));
  // Nothing came: that is said, not left at the progress.
  EXPECT_EQ(statuses,
            (std::vector<std::string>{kDownloading, std::string(kDownloading) + " (0%)", kCannotDownload}));
  EXPECT_EQ(LastId(), "7");
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(InstallTest, APackageAboveMaxPackageBytesIsNotBegun) {
  struct Case {
    const char* name;
    const char* maxSetting;  // "" for the default
    const char* spoil;
    std::size_t size;
  } cases[] = {
      {"HundredGigabytesAnnounced", "", "huge-length", 3000},
      {"AboveASmallSetting", "5000", "", 6000},
  };
  // Both cases are refused from the announced size before any byte is read: the default limit
  // against a huge announced length, and a 5000-byte setting against a package of more than 6000
  // bytes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    install.Write("Updater.ini",
                  "[Config]\nUpdateHost=" + server.Address() + "\nUpdatePublicKey=" + key.PublicHex() +
                      "\nLastUpdateID=7\n" +
                      (*c.maxSetting ? "MaxPackageBytes=" + std::string(c.maxSetting) + "\n" : ""));
    const std::string package = MakeZip({{"big.bin", RandomBytes(c.size), 0644}});
    Offer(package, SignPackage(key, "42", package));
    // A case without a spoil removes the leftover mode, so the earlier "huge-length" does not
    // apply to it.
    if (*c.spoil)
      server.Spoil("KOV-UZIP.zip", c.spoil);
    else
      server.Remove("KOV-UZIP.zip.mode");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Install("42"));
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    // At once: no progress was ever shown, nothing was written.
    EXPECT_EQ(statuses, std::vector<std::string>{kCannotDownload});
    EXPECT_LT(seconds, update::kStallSeconds);
    EXPECT_FALSE(Exists("big.bin"));
    EXPECT_FALSE(Exists("KOV-UZIP.zip"));
    EXPECT_TRUE(TempFiles().empty());
    EXPECT_EQ(LastId(), "7");
  }
}

TEST(DownloadBounds, TheTimeGrowsWithTheSizeAndTheSettingsHaveDefaults) {
  const update::DownloadLimits defaults;
  // With nothing to download the bound is the head start alone, in milliseconds:
  // kDownloadHeadStartBytes * 1000 / kDefaultMinDownloadRate.
  EXPECT_EQ(
      update::DownloadTimeBound(0, defaults),
      std::chrono::milliseconds(update::kDownloadHeadStartBytes * 1000 / update::kDefaultMinDownloadRate));
  EXPECT_GT(update::DownloadTimeBound(100 << 20, defaults), update::DownloadTimeBound(1 << 20, defaults));
  // 100 MiB at the slowest rate taken: well over ten hours.
  EXPECT_GT(update::DownloadTimeBound(100 << 20, defaults), std::chrono::hours(10));
  TempFolder folder;
  struct Case {
    const char* ini;
    std::uint64_t maxBytes, rate;
  } cases[] = {
      {"[Config]\n", update::kDefaultMaxPackageBytes, update::kDefaultMinDownloadRate},
      {"[Config]\nMaxPackageBytes=1000\nMinDownloadRate=50000\n", 1000, 50000},
      {"[Config]\nMaxPackageBytes=none\nMinDownloadRate=-4\n", update::kDefaultMaxPackageBytes,
       update::kDefaultMinDownloadRate},
  };
  // A setting that is not a number, or a negative one, falls back to its default instead of
  // failing the read.
  for (const Case& c : cases) {
    folder.Write("Updater.ini", c.ini);
    const update::DownloadLimits read = update::ReadDownloadLimits(folder.Path() + "Updater.ini");
    EXPECT_EQ(read.maxPackageBytes, c.maxBytes) << c.ini;
    EXPECT_EQ(read.minDownloadRate, c.rate) << c.ini;
  }
  // A rate setting far too high still gives a bound that can be waited for.
  EXPECT_GE(update::DownloadTimeBound(0, {1000, std::uint64_t(1) << 62}).count(), 0);
}

TEST_F(InstallTest, ATricklingDownloadEndsAtItsTotalBound) {
  // A bound of (about 500 + 128 KiB) / 65536 bytes a second: two seconds.
  install.Write("Updater.ini", "[Config]\nUpdateHost=" + server.Address() + "\nUpdatePublicKey=" +
                                   key.PublicHex() + "\nLastUpdateID=7\nMinDownloadRate=65536\n");
  const std::string package = MakeZip({{"slow.bin", RandomBytes(300), 0644}});
  Offer(package, SignPackage(key, "42", package));
  server.Spoil("KOV-UZIP.zip", "trickle");
  // The bound is computed with the same rate the ini sets, so the test's figure matches what the
  // install uses.
  const auto bound = update::DownloadTimeBound(package.size(), update::DownloadLimits{1u << 30, 65536});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Install("42"));
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_EQ(Last(), kCannotDownload);
  // The install must not give up before its bound, and statuses beyond the first two show that
  // some bytes did arrive.
  EXPECT_GE(took, bound);
  // The trickle itself would go on for minutes; the stall limit never bites.
  EXPECT_LT(took, bound + std::chrono::seconds(update::kStallSeconds));
  EXPECT_GT(statuses.size(), 2u) << "a byte a second came before the bound";
  EXPECT_FALSE(Exists("slow.bin"));
  EXPECT_FALSE(Exists("KOV-UZIP.zip"));
  EXPECT_TRUE(TempFiles().empty());
  EXPECT_EQ(LastId(), "7");
}

TEST_F(InstallTest, ACancelStopsTheDownloadAndLeavesNothing) {
  const std::string package = MakeZip({{"slow.bin", RandomBytes(300), 0644}});
  Offer(package, SignPackage(key, "42", package));
  server.Spoil("KOV-UZIP.zip", "trickle");
  update::InstallControl control;
  // The status callback runs on the worker thread while the main thread counts entries, so both
  // sides take the mutex.
  std::mutex mutex;
  std::vector<std::string> seen;
  std::atomic<bool> ended{false};
  std::thread worker([&] {
    const update::InstallJob job{install.Path(), install.Path(), "KOV", "42", Ini()};
    update::InstallUpdate(
        job,
        [&](const std::string& text) {
          std::lock_guard<std::mutex> lock(mutex);
          seen.push_back(text);
        },
        &control);
    ended = true;
  });
  const auto count = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    return seen.size();
  };
  // A few bytes in: the download runs, its file is there.
  EXPECT_TRUE(WaitUntil([&] { return count() >= 4; }, 30000));
  EXPECT_FALSE(TempFiles().empty());
  // Cancel returns true because the run is still fetching.
  EXPECT_TRUE(control.Cancel());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(WaitUntil([&] { return ended.load(); }, 30000));
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  worker.join();
  // curl asks at least about once a second whether to go on.
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_EQ(seen.back(), "Update canceled!");
  EXPECT_TRUE(TempFiles().empty());
  EXPECT_FALSE(Exists("slow.bin"));
  EXPECT_FALSE(Exists("KOV-UZIP.zip"));
  EXPECT_EQ(LastId(), "7");
}

// Cancel and BeginExtraction exclude each other, and whichever comes first wins. After a cancel,
// extraction cannot begin, and repeated cancels still report true. Once extraction has begun,
// Cancel returns false and Canceled stays false.
TEST(InstallControl, OnlyTheFetchingCanBeCanceled) {
  update::InstallControl fetching;
  EXPECT_TRUE(fetching.Cancel());
  EXPECT_TRUE(fetching.Canceled());
  EXPECT_TRUE(fetching.Cancel()) << "a second cancel is still a cancel";
  EXPECT_FALSE(fetching.BeginExtraction());
  update::InstallControl extracting;
  EXPECT_TRUE(extracting.BeginExtraction());
  EXPECT_FALSE(extracting.Cancel());
  EXPECT_FALSE(extracting.Canceled());
}

TEST_F(InstallTest, NoServerAtAllCannotDownload) {
  WriteIni(key.PublicHex(), "7");
  // The ini is replaced by one pointing at port 1 with no key setting, so the run fails at the
  // connection, before any signature check.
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
  // The server stops sending partway through the body; the run must give up within the stall limit
  // plus a 30-second margin.
  server.Spoil("KOV-UZIP.zip", "stall");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Install("42"));
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LE(seconds, update::kStallSeconds + 30);
  EXPECT_EQ(Last(), kCannotDownload);
  EXPECT_FALSE(Exists("big.bin"));
  EXPECT_FALSE(Exists("KOV-UZIP.zip"));
  EXPECT_TRUE(TempFiles().empty());
  EXPECT_EQ(LastId(), "7");
}

TEST_F(InstallTest, TheStatusTextsFollowTheLanguage) {
  // The texts come from the loaded message set: German ones after LoadGermanMessages.
  LoadGermanMessages();
  const std::string package = MakeZip({});
  Offer(package, SignPackage(key, "42", package));
  EXPECT_TRUE(Install("42"));
  EXPECT_EQ(statuses.front(), "Update- Download läuft!");
  EXPECT_EQ(Last(), "Update abgeschlossen!");
  // With no messages loaded, the status text is empty.
  ClearMessages();
  Offer(package, "bad");
  EXPECT_FALSE(Install("43"));
  EXPECT_EQ(Last(), "");
}

}  // namespace
