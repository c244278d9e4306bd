// The updater's command line, the update id and the id request against a
// real HTTP server on 127.0.0.1.
#include "updater/update_client.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "support/gui_program.h"
#include "support/temp_folder.h"
#include "support/update_fixtures.h"
#include "updater/update_id_request.h"

namespace {

struct CommandLineCase {
  const char* name;
  const char* text;
  const char* app;
  long id;
  long lang;
};

void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

// Each case checks all three fields, and the raw text is streamed on failure so the input that
// broke is visible next to the mismatch.
TEST_P(CommandLineTest, ReadsTheSwitches) {
  const CommandLineCase& c = GetParam();
  const update::CommandLine line = update::ParseCommandLine(c.text);
  EXPECT_EQ(line.app, c.app) << c.text;
  EXPECT_EQ(line.id, c.id) << c.text;
  EXPECT_EQ(line.lang, c.lang) << c.text;
}

// Some cases show the rules. "/app RV Marlo   /id 2" expects "RV Marlo", so a value runs to the
// next slash, loses its outer spaces and keeps its inner ones. "/id 12abc" gives 12 from the
// leading digits, while "/lang x1" gives 0. "/ app KOV" gives nothing. Keys are case-sensitive,
// and a repeated key keeps its later value. The name lambda turns each case's name into the test
// name, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Updater, CommandLineTest,
    testing::Values(CommandLineCase{"Empty", "", "", 0, 0},
                    CommandLineCase{"NoSwitchAtAll", "Updater KOV 12", "", 0, 0},
                    CommandLineCase{"AsThePlayerWritesIt", "/app KOV /id 4711 /lang 1", "KOV", 4711, 1},
                    CommandLineCase{"ProgramPathBeforeTheFirstSlashIsCut",
                                    "C:\\Prog\\Updater.exe /app KOV /id 3", "KOV", 3, 0},
                    CommandLineCase{"LangWithoutId", "/lang 1 /app KOV", "KOV", 0, 1},
                    CommandLineCase{"OtherLanguageKept", "/lang 6 /app KOV", "KOV", 0, 6},
                    CommandLineCase{"AppWithoutValueIsDropped", "/app /id 12", "", 12, 0},
                    CommandLineCase{"AppAtTheEndWithoutValue", "/id 12 /app", "", 12, 0},
                    CommandLineCase{"KeysAreCaseSensitive", "/APP KOV /ID 5 /Lang 1", "", 0, 0},
                    CommandLineCase{"ALaterSwitchWins", "/app KOV /app RVMarlo", "RVMarlo", 0, 0},
                    CommandLineCase{"SpacesInsideAValueStay", "/app RV Marlo   /id 2", "RV Marlo", 2, 0},
                    CommandLineCase{"SpacesAroundAValueGo", "/app   KOV  ", "KOV", 0, 0},
                    CommandLineCase{"SpaceRightAfterTheSlashEndsAnEmptyKey", "/ app KOV", "", 0, 0},
                    CommandLineCase{"TabIsNoSeparator", "/app\tKOV", "", 0, 0},
                    CommandLineCase{"LeadingDigitsOfTheId", "/id 12abc /lang x1", "", 12, 0},
                    CommandLineCase{"UnknownKeysIgnored", "/foo bar /app KOV", "KOV", 0, 0}),
    [](const testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.name); });

// CommandLineText joins argv[1] to argv[argc-1] with single spaces and drops argv[0], so a program
// path holding slashes and a space never reaches the parser. With argc 1 only the path is there
// and the text is empty.
TEST(UpdaterCommandLine, ArgumentsJoinWithoutTheProgramPath) {
  const char* argv[] = {"/opt/KEL Orvane/Updater", "/app", "KOV", "/id", "12", "/lang", "1"};
  EXPECT_EQ(update::CommandLineText(7, argv), "/app KOV /id 12 /lang 1");
  EXPECT_EQ(update::ParseCommandLine(update::CommandLineText(7, argv)).app, "KOV");
  EXPECT_EQ(update::CommandLineText(1, argv), "");
}

struct NewerCase {
  const char* name;
  const char* fetched;
  const char* recorded;
  bool newer;
};

void PrintTo(const NewerCase& c, std::ostream* os) { *os << c.name; }

class NewerIdTest : public testing::TestWithParam<NewerCase> {};

// Only the leading decimal number of each string counts, and an empty or digit-less string counts
// as 0.
TEST_P(NewerIdTest, ComparesTheLeadingNumbers) {
  const NewerCase& c = GetParam();
  EXPECT_EQ(update::IsNewerUpdateId(c.fetched, c.recorded), c.newer) << c.fetched << " vs " << c.recorded;
}

// Traced examples: "0012" against "12" is 12 against 12, so not newer. "1" against "" is 1 against
// 0, so newer. "13 beta" against "12" is 13 against 12, so newer. The 23-digit id lies beyond the
// 64-bit range and must still compare above 5 instead of wrapping to a small or negative value.
INSTANTIATE_TEST_SUITE_P(
    Updater, NewerIdTest,
    testing::Values(NewerCase{"LeadingZerosAreTheSameNumber", "0012", "12", false},
                    NewerCase{"NothingRecordedCountsAsZero", "1", "", true},
                    NewerCase{"EqualIsNotNewer", "42", "42", false}, NewerCase{"Greater", "43", "42", true},
                    NewerCase{"Smaller", "41", "42", false},
                    NewerCase{"EmptyFetchedNeverNewer", "", "", false},
                    NewerCase{"TextWithoutDigitsIsZero", "abc", "", false},
                    NewerCase{"TextAfterTheDigitsIgnored", "13 beta", "12", true},
                    NewerCase{"RecordedTextIsZero", "1", "none", true},
                    NewerCase{"HugeNumbersDoNotWrap", "99999999999999999999999", "5", true}),
    [](const testing::TestParamInfo<NewerCase>& info) { return std::string(info.param.name); });

// What is installed is the greater of the recorded id and the build's own
// release id: an install that never recorded an update takes no older
// release's package.
TEST(InstalledUpdateId, TheProgramsOwnReleaseCountsAsInstalled) {
  // The cases are built around the build's own release id, so they hold whatever its value is; a
  // release id of 0 or below would make them meaningless.
  const long long release = update::BuildReleaseId();
  ASSERT_GT(release, 0);
  // Turns release plus step into decimal text; with a release of 100, id(-1) is "99" and id(1) is
  // "101".
  const auto id = [&](long long step) { return std::to_string(release + step); };
  struct Case {
    const char* name;
    std::string fetched, recorded;
    bool newer;
  } cases[] = {
      {"OlderReleaseNothingRecorded", id(-1), "", false},
      {"OwnReleaseNothingRecorded", id(0), "", false},
      {"SmallIdNothingRecorded", "1", "", false},
      {"NewerReleaseNothingRecorded", id(1), "", true},
      {"OlderReleaseSmallRecordedId", id(-1), "5", false},
      {"RecordedAboveTheRelease", id(5), id(5), false},
      {"NewerThanARecordedIdAboveTheRelease", id(6), id(5), true},
      {"EmptyFetched", "", "", false},
  };
  // The installed id is the greater of the recorded id and the release. For
  // "OlderReleaseSmallRecordedId" that is max(5, release) = release, and release-1 is not above
  // it. For "NewerThanARecordedIdAboveTheRelease" it is release+5, which release+6 beats.
  for (const Case& c : cases)
    EXPECT_EQ(update::IsNewerThanInstalled(c.fetched, c.recorded), c.newer)
        << c.name << ": " << c.fetched << " vs " << c.recorded;
}

// CRLF and lone CR are folded to LF before the split, as the first and third cases show, and the
// id is the text before the first line end. "\r\n42" therefore gives an empty id with "42" as the
// rest.
TEST(UpdateIdFile, FoldsLineEndsAndSplitsTheFirstLine) {
  struct Case {
    std::string body, id, rest;
  } cases[] = {
      {"42\r\nsecond\r\nthird\r\n", "42", "second\nthird\n"},
      {"42", "42", ""},
      {"7\rold mac line", "7", "old mac line"},
      {"\r\n42", "", "42"},
      {"5\n\n\nx", "5", "\nx"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    const update::UpdateInfo info = update::SplitIdFile(c.body);
    // PrintToString escapes the body, so the CR and LF characters of a failing case show in the
    // message.
    EXPECT_EQ(info.id, c.id) << testing::PrintToString(c.body);
    EXPECT_EQ(info.rest, c.rest) << testing::PrintToString(c.body);
  }
}

// A missing port means 80, and a port must be all digits in 1 to 65535. A bracketed IPv6 host
// keeps its brackets. An empty host, a path or query character, or a user part gives no address at
// all.
TEST(UpdateHostSetting, HostAndPort) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    int port;
  } cases[] = {
      {"example.org", true, "example.org", 80},
      {"example.org:8080", true, "example.org", 8080},
      {"127.0.0.1:1", true, "127.0.0.1", 1},
      {"[::1]:8000", true, "[::1]", 8000},
      {"[::1]", true, "[::1]", 80},
      {"host:0", false, "", 0},
      {"host:65536", false, "", 0},
      {"host:", false, "", 0},
      {"host:80x", false, "", 0},
      {":80", false, "", 0},
      {"evil.org/path?", false, "", 0},
      {"user@host", false, "", 0},
  };
  for (const auto& c : cases) {
    const auto address = update::ParseServerAddress(c.text);
    ASSERT_EQ(address.has_value(), c.ok) << c.text;
    if (!address) continue;
    EXPECT_EQ(address->host, c.host) << c.text;
    EXPECT_EQ(address->port, c.port) << c.text;
  }
}

// A missing ini falls back to kDefaultUpdateHost on port 80. An UpdateHost setting whose port does
// not parse gives no address instead of that default. Write replaces the file each time.
TEST(UpdateHostSetting, DefaultServerWhenTheIniNamesNone) {
  TempFolder folder;
  const auto address = update::ReadServerAddress(folder.Path() + "Updater.ini");
  ASSERT_TRUE(address);
  EXPECT_EQ(address->host, update::kDefaultUpdateHost);
  EXPECT_EQ(address->port, 80);
  folder.Write("Updater.ini", "[Config]\nUpdateHost=localhost:8123\n");
  EXPECT_EQ(update::ReadServerAddress(folder.Path() + "Updater.ini")->port, 8123);
  folder.Write("Updater.ini", "[Config]\nUpdateHost=localhost:none\n");
  EXPECT_FALSE(update::ReadServerAddress(folder.Path() + "Updater.ini"));
}

// Each test gets a running server and a folder whose Updater.ini points at it; Ini() is the path
// handed to the functions under test.
class IdRequestTest : public testing::Test {
 protected:
  void SetUp() override {
    // The assertion stops the test before any request if the server is down, so a dead server is
    // not read as an empty id.
    ASSERT_TRUE(server.Running()) << "the test's update server did not start";
    folder.Write("Updater.ini", "[Config]\nUpdateHost=" + server.Address() + "\n");
  }
  std::string Ini() const { return folder.Path() + "Updater.ini"; }
  UpdateServer server;
  TempFolder folder;
};

// "FirstLineLongerThanOneChunk" expects all 4100 digits back, so the reader joins chunks before
// splitting off the first line. With "short", the "424" that arrived before the body ended is
// kept. A missing Content-Length gives an empty id.
TEST_F(IdRequestTest, IdFilesOfEveryShape) {
  struct Case {
    const char* name;
    std::string body;
    const char* spoil;
    std::string id;
  } cases[] = {
      {"CrLfAndMoreLines", "42\r\nUpdate of the help files\r\nmore\r\n", "", "42"},
      {"NoLineEnd", "17", "", "17"},
      {"LongerThanOneChunk", "9\n" + std::string(5000, 'x'), "", "9"},
      {"FirstLineLongerThanOneChunk", std::string(4100, '7') + "\r\n", "", std::string(4100, '7')},
      {"NoContentLength", "42\r\n", "no-length", ""},
      {"ContentLengthZero", "", "", ""},
      {"ShortBodyKeepsWhatCame", "4242\r\n", "short", "424"},
  };
  for (const auto& c : cases) {
    server.Put("KOV-UID.txt", c.body);
    // A case without a spoil removes the mode kept beside the body, so the previous case's spoil
    // does not carry over into this round.
    if (*c.spoil)
      server.Spoil("KOV-UID.txt", c.spoil);
    else
      server.Remove("KOV-UID.txt.mode");
    // FetchUpdateInfo reads the host from the ini and asks for the app's "-UID.txt" file; only the
    // id part is checked here.
    const update::UpdateInfo info = update::FetchUpdateInfo("KOV", Ini());
    EXPECT_EQ(info.id, c.id) << c.name;
  }
}

// The server records each request as tab-separated method, path, user agent and Accept. Exactly
// one request means the id is fetched without retries or a second call.
TEST_F(IdRequestTest, TheRequestIsAGetByTheUpdaterAgent) {
  server.Put("KOV-UID.txt", "3\r\n");
  EXPECT_EQ(update::FetchUpdateId("KOV", Ini()), "3");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], "GET\t/updates/KOV-UID.txt\tUpdater\t*/*");
}

TEST_F(IdRequestTest, AnApplicationIdIsEscapedInThePath) {
  server.Put("RV Marlo-UID.txt", "8\n");
  EXPECT_EQ(update::FetchUpdateId("RV Marlo", Ini()), "8");
  ASSERT_EQ(server.Requests().size(), 1u);
  // 32 is the length of the expected prefix: "GET\t" is 4, "/updates/" is 9, "RV%20Marlo-UID.txt"
  // is 18 and the tab is 1. The space in the app id arrives as %20.
  EXPECT_EQ(server.Requests()[0].substr(0, 32), "GET\t/updates/RV%20Marlo-UID.txt\t");
}

TEST_F(IdRequestTest, AMissingFileIsNoUpdate) {
  // The error page is read like any body: it holds no number.
  EXPECT_FALSE(update::IsNewerUpdateId(update::FetchUpdateId("KOV", Ini()), ""));
}

// FreePort yields a port nobody listens on, so the connection fails and the id comes back empty,
// not as an error.
TEST_F(IdRequestTest, NoServerListeningGivesAnEmptyId) {
  folder.Write("Updater.ini", "[Config]\nUpdateHost=127.0.0.1:" + std::to_string(FreePort()) + "\n");
  EXPECT_EQ(update::FetchUpdateId("KOV", Ini()), "");
}

// The player's request, on a thread of its own: the answer, a server that
// trickles (given up at the deadline), and a request dropped while it waits.
TEST_F(IdRequestTest, TheBackgroundRequestAnswersOrGivesUpAtItsDeadline) {
  // The block scope destroys the first request before the second starts, so the two never share
  // the server.
  server.Put("KOV-UID.txt", "42\r\n");
  {
    update::UpdateIdRequest request("KOV", Ini(), std::chrono::seconds(20));
    // The request runs from construction on; Done is polled because Id is only read once it has
    // finished.
    ASSERT_TRUE(WaitUntil([&] { return request.Done(); }, 30000));
    EXPECT_EQ(request.Id(), "42");
  }
  server.Put("KOV-UID.txt", "4242424242\r\n");
  server.Spoil("KOV-UID.txt", "trickle");
  const auto start = std::chrono::steady_clock::now();
  update::UpdateIdRequest request("KOV", Ini(), std::chrono::seconds(2));
  // Done is false right after construction, so the constructor starts the work without waiting for
  // it.
  EXPECT_FALSE(request.Done());
  ASSERT_TRUE(WaitUntil([&] { return request.Done(); }, 30000));
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(request.Id(), "");
  // 1900 ms rather than 2000 leaves room for timer granularity around the 2 s deadline.
  EXPECT_GE(ms, 1900);
  // The deadline, with room for a slow machine; the trickle would take 12 s.
  EXPECT_LT(ms, 2000 + 8000);
}

TEST_F(IdRequestTest, DroppingARequestDoesNotWaitForTheServer) {
  server.Put("KOV-UID.txt", "42\r\n");
  // With "stall-head" the server takes the request but sends no headers, so the request stays
  // waiting for the full 60 s deadline.
  server.Spoil("KOV-UID.txt", "stall-head");
  auto request = std::make_unique<update::UpdateIdRequest>("KOV", Ini(), std::chrono::seconds(60));
  // Waiting until the server has logged the request makes sure the request is really in flight
  // when it is destroyed.
  ASSERT_TRUE(WaitUntil([&] { return !server.Requests().empty(); }, 30000));
  const auto start = std::chrono::steady_clock::now();
  request.reset();
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  // Nothing is joined: it goes at once, the server still silent for a minute.
  EXPECT_LT(ms, 5000);
}

TEST_F(IdRequestTest, AServerThatNeverAnswersIsGivenUpOn) {
  // "stall-head" stalls before the headers and "stall" after them; each must end with an empty id
  // within the stall limit.
  for (const char* spoil : {"stall-head", "stall"}) {
    server.Put("KOV-UID.txt", "42424242\r\n");
    server.Spoil("KOV-UID.txt", spoil);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(update::FetchUpdateId("KOV", Ini()), "") << spoil;
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    // The stall limit, with room for a slow machine.
    EXPECT_LE(seconds, update::kStallSeconds + 30) << spoil;
  }
}

}  // namespace
