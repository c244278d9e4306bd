#pragma once
// What the updater and the player's update check share, without any window:
// the updater's command line, the update id and its comparison, the settings
// in "Updater.ini", and the requests to the update server.
//
// The server is plain HTTP on one host ("UpdateHost" in section "Config" of
// "Updater.ini", "host" or "host:port", port 80 when none is given). Every
// request carries the agent "Updater", is a GET with the accept entry "*/*",
// and has its body read only when the response announces a Content-Length,
// in chunks of at most 2000 bytes. A connect that does not succeed within
// kConnectSeconds, or a transfer that stalls for kStallSeconds, counts as an
// unreachable server; a caller may bound a request further (RequestLimits).
//
// No state; any thread (curl is initialised once, thread-safely).
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace update {

// The update server the program asks when "Updater.ini" names none.
inline constexpr char kDefaultUpdateHost[] = "updates.kelorvane.org";
inline constexpr int kDefaultUpdatePort = 80;
inline constexpr int kConnectSeconds = 10;
inline constexpr int kStallSeconds = 15;
// The body is read in chunks of at most this many bytes.
inline constexpr std::size_t kChunkBytes = 2000;
// The ini file's section and keys.
inline constexpr char kConfigSection[] = "Config";
inline constexpr char kLastUpdateIdKey[] = "LastUpdateID";
inline constexpr char kUpdateHostKey[] = "UpdateHost";
inline constexpr char kUpdateKeyKey[] = "UpdatePublicKey";
// The name of the ini file in the installation folder.
inline constexpr char kIniFileName[] = "Updater.ini";

// ---------------------------------------------------------------------------
// The updater's command line: "/app <id> /id <pid> /lang <n>".
struct CommandLine {
  std::string app;  // empty when not given
  long id = 0;      // the process to wait for; 0 for none
  long lang = 0;    // 0 German, 1 English, else no messages
};
// Reads the switches from the text of the command line. Everything before the
// first "/" is cut off; keys are case-sensitive; a switch without a value is
// dropped; a later switch overrides an earlier one; unknown keys are ignored.
CommandLine ParseCommandLine(const std::string& text);
// The text of a command line from a program's arguments: the arguments
// after the program's own path, joined by single spaces. (The path itself is
// left out: it is made of "/" steps, which the switches would take for keys.)
std::string CommandLineText(int argc, const char* const* argv);

// ---------------------------------------------------------------------------
// The leading decimal number of a text as atoi reads it (leading blanks, an
// optional sign, digits); 0 when there is none. Saturates instead of
// overflowing.
long long LeadingNumber(const std::string& text);
// A fetched id is newer when it is non-empty and its leading number is
// greater than the recorded id's.
bool IsNewerUpdateId(const std::string& fetched, const std::string& recorded);
// The id of the release this program is (RELEASE_ID in the source tree).
long long BuildReleaseId();
// Whether a fetched id is to be installed: newer than the recorded id and
// than the program's own release, whichever is greater. An install that has
// never recorded an update is the release it was built as: an older
// release's package, however genuine, is not taken again.
bool IsNewerThanInstalled(const std::string& fetched, const std::string& recorded);

// ---------------------------------------------------------------------------
// "Updater.ini" in a folder (ending in "/").
std::string IniPath(const std::string& folder);
// The id of the last complete install; "" when none.
std::string ReadLastUpdateId(const std::string& iniPath);
bool WriteLastUpdateId(const std::string& iniPath, const std::string& id);

struct ServerAddress {
  std::string host;
  int port = kDefaultUpdatePort;
};
// The update server named by "UpdateHost"; the default server when the
// setting is missing or empty. A port that is not a number from 1 to 65535
// gives nullopt (no server: every request fails).
std::optional<ServerAddress> ReadServerAddress(const std::string& iniPath);
// "host" or "host:port" read as a server address; nullopt when malformed.
std::optional<ServerAddress> ParseServerAddress(const std::string& text);

// ---------------------------------------------------------------------------
// One GET request for "updates/<file>" on the server.
struct Response {
  bool reached = false;                        // the server answered with a status line and headers
  std::optional<std::uint64_t> contentLength;  // announced length of the body
  std::uint64_t received = 0;                  // body bytes handed to onChunk
  bool complete = false;                       // the transfer ended without an error
  bool timedOut = false;                       // no connection in time, stalled, or past limits.total
  bool stopped = false;                        // limits.keepGoing said no
};
// Called once the headers have come, with the announced length (nullopt:
// none, the body will not be read). Returning false stops the request.
using HeadersHandler = std::function<bool(std::optional<std::uint64_t> contentLength)>;
// Called with each chunk of the body (at most kChunkBytes). Returning false
// stops the request.
using ChunkHandler = std::function<bool(const char* data, std::size_t size)>;
// Bounds of one request beyond the connect and stall limits.
struct RequestLimits {
  // The whole request, from its start; zero for no bound. Past it the
  // request ends as timed out.
  std::chrono::milliseconds total{0};
  // Asked on the request's thread between reads and while it waits for the
  // server (about once a second at the least); false ends the request at
  // once. The handler may be called from another thread than the caller's
  // when the request runs on one: it must only read what is safe there (an
  // atomic flag, a clock).
  std::function<bool()> keepGoing;
};
// Sets up the HTTP library once for the process; Get does so too. Call it on
// the program's main thread before a request runs on another one (the
// library's own set-up is not safe beside other threads).
void InitHttp();
// The object path is "updates/" + file, file escaped for the URL.
Response Get(const ServerAddress& server, const std::string& file, const HeadersHandler& onHeaders,
             const ChunkHandler& onChunk, const RequestLimits& limits = {});
// A body of at most maxBytes, read with Get: what came until the transfer
// ended. nullopt when the server was unreachable or timed out, announced no
// length or more than maxBytes, (with whole) sent less than it announced, or
// the request was stopped by limits.
std::optional<std::string> GetSmallFile(const ServerAddress& server, const std::string& file,
                                        std::size_t maxBytes, bool whole, const RequestLimits& limits = {});

// ---------------------------------------------------------------------------
// The server's file names for an application id.
std::string IdFileName(const std::string& appId);         // appId + "-UID.txt"
std::string PackageFileName(const std::string& appId);    // appId + "-UZIP.zip"
std::string SignatureFileName(const std::string& appId);  // appId + "-UZIP.zip.sig"

struct UpdateInfo {
  std::string id;    // the first line; "" on any failure
  std::string rest;  // what follows the first line feed
};
// Folds a fetched id file: every CR becomes LF, then each LF LF pair (in one
// pass) a single LF; the id is the text before the first LF.
UpdateInfo SplitIdFile(const std::string& body);
// Asks the server for the id file of appId. The server's address comes from
// iniPath; an unreachable server, a missing file or a response without
// Content-Length gives an empty id.
UpdateInfo FetchUpdateInfo(const std::string& appId, const std::string& iniPath,
                           const RequestLimits& limits = {});
// The same for a server already read from the ini file.
UpdateInfo FetchUpdateInfo(const std::string& appId, const ServerAddress& server,
                           const RequestLimits& limits = {});
std::string FetchUpdateId(const std::string& appId, const std::string& iniPath);

}  // namespace update
