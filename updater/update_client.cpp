/*
 * Implements the updater's shared client: the command line, update id comparison, the ini settings
 * and plain-HTTP requests through libcurl. Get drives one easy handle per call. A Transfer on its
 * stack is handed to three curl callbacks, which fill its Response and pass the body on to the
 * caller's handlers. GetSmallFile collects a bounded body in memory on top of Get. FetchUpdateInfo
 * uses it for the id file, which SplitIdFile then cuts into the id and the rest. Get calls
 * InitHttp itself, so the other functions need no set-up call first.
 */
#include "updater/update_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <mutex>
#include <vector>

#include "platform/ini_profile.h"

namespace update {

namespace {

// The private-profile read buffer of the updater.
constexpr std::size_t kIniBufferSize = 254;
// An id file is a line of digits; anything past this is no id file.
constexpr std::size_t kMaxIdFileBytes = 1 << 20;

// Ends one switch. It trims spaces (not tabs) around the value, stores it under a known key, then
// clears both buffers for the next switch. An empty key or a value of only spaces leaves the line
// unchanged. Numbers go through LeadingNumber, so "/id 12x" gives id 12 and "/id x" gives 0.
void FlushPair(std::string& key, std::string& value, CommandLine& line) {
  std::size_t begin = 0, end = value.size();
  while (begin < end && value[begin] == ' ') ++begin;
  while (end > begin && value[end - 1] == ' ') --end;
  const std::string stripped = value.substr(begin, end - begin);
  if (!key.empty() && !stripped.empty()) {
    if (key == "lang")
      line.lang = static_cast<long>(LeadingNumber(stripped));
    else if (key == "id")
      line.id = static_cast<long>(LeadingNumber(stripped));
    else if (key == "app")
      line.app = stripped;
  }
  key.clear();
  value.clear();
}

// The state one Get call shares with its curl callbacks, which receive its address as user data.
// The handler and limit pointers refer to Get's arguments and are valid only while
// curl_easy_perform runs. readBody is decided once, at the end of the final head, and gates every
// body write.
struct Transfer {
  const HeadersHandler* onHeaders = nullptr;
  const ChunkHandler* onChunk = nullptr;
  const RequestLimits* limits = nullptr;
  CURL* curl = nullptr;
  Response response;
  bool headersDone = false;
  bool readBody = false;
};

// curl's header callback: a line of the response's head. The empty line
// ends a head; a head of an interim (1xx) response is skipped.
size_t OnHeaderLine(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  const std::string line(data, bytes);
  // Only the blank line that ends a head matters; every other header line is accepted unread. With
  // several heads (an interim one, then the final one) the code below runs for each of them.
  if (line != "\r\n" && line != "\n") return bytes;
  long status = 0;
  curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 100 && status < 200) return bytes;
  t->response.reached = true;
  t->headersDone = true;
  curl_off_t length = -1;
  // curl reports -1 when the response carries no Content-Length, which leaves contentLength empty.
  if (curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
    t->response.contentLength = static_cast<std::uint64_t>(length);
  const bool goOn = (*t->onHeaders)(t->response.contentLength);
  // Example: a final head with Content-Length 17 and a handler returning true reads the body. A
  // head without a length reads nothing, although the handler is still called with nullopt.
  t->readBody = goOn && t->response.contentLength.has_value();
  // Without a length the body is not read: the request ends here.
  return t->readBody ? bytes : 0;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  // Returning fewer bytes than curl handed over makes curl abort the transfer with a write error,
  // so a refused body ends the request.
  if (!t->readBody) return 0;
  // curl hands at most CURLOPT_BUFFERSIZE bytes at a time; split anyway.
  for (size_t done = 0; done < bytes;) {
    // Example: 5000 bytes in one call go out as 2000, 2000 and 1000. received counts only the
    // chunks the handler accepted.
    const size_t n = std::min(kChunkBytes, bytes - done);
    if (!(*t->onChunk)(data + done, n)) return 0;
    t->response.received += n;
    done += n;
  }
  return bytes;
}

// curl's progress callback, on the request's thread: often while data comes,
// about once a second while it does not. Non-zero ends the transfer.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  // stopped tells this abort apart from a timeout, since curl reports it only as aborted by a
  // callback.
  if (t->limits->keepGoing && !t->limits->keepGoing()) {
    t->response.stopped = true;
    return 1;
  }
  return 0;
}

}  // namespace

void InitHttp() {
  // call_once makes concurrent first calls run curl_global_init exactly once.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A small state machine over the text from the first "/". A "/" ends the previous switch and
// starts a key, the first space after a key starts its value, and later spaces belong to the
// value. Example: "prog /app My App /id 42" gives app "My App" (FlushPair trims the trailing
// space) and id 42.
CommandLine ParseCommandLine(const std::string& text) {
  CommandLine line;
  const std::size_t first = text.find('/');
  if (first == std::string::npos) return line;
  enum class State { kStart, kKey, kValue } state = State::kStart;
  std::string key, value;
  // The first character is the "/" itself: the start state ends at once.
  for (std::size_t i = first; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '/') {
      FlushPair(key, value, line);
      state = State::kKey;
    } else if (c == ' ') {
      if (state == State::kKey)
        state = State::kValue;
      else if (state == State::kValue)
        value += c;
    } else if (state == State::kKey) {
      key += c;
    } else if (state == State::kValue) {
      value += c;
    }
  }
  // The last switch has no "/" after it, so it is flushed here.
  FlushPair(key, value, line);
  return line;
}

// Example: arguments {"upd", "/app", "x"} give "/app x".
std::string CommandLineText(int argc, const char* const* argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  return text;
}

// Example: "  -17abc" skips the blanks, reads the minus, then 1 and 7, and gives -17. "abc" gives
// 0.
long long LeadingNumber(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    const int digit = text[i] - '0';
    // The check runs before the multiply, so value * 10 + digit never exceeds LLONG_MAX. On
    // overflow the remaining digits are consumed and the result pins at LLONG_MAX, or -LLONG_MAX
    // with a minus sign, never LLONG_MIN.
    if (value > (LLONG_MAX - digit) / 10) {
      value = LLONG_MAX;
      for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
      }
      break;
    }
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

bool IsNewerUpdateId(const std::string& fetched, const std::string& recorded) {
  // An empty fetch never counts, even against a negative recorded id. Example: fetched "12"
  // against recorded "9" is newer. "12" against "12a" is not, since both read as 12.
  return !fetched.empty() && LeadingNumber(fetched) > LeadingNumber(recorded);
}

bool IsNewerThanInstalled(const std::string& fetched, const std::string& recorded) {
  // Example: with nothing recorded (read as 0) and a build release of 30, a fetched "30" is not
  // installed and "31" is.
  return !fetched.empty() && LeadingNumber(fetched) > std::max(LeadingNumber(recorded), BuildReleaseId());
}

std::string IniPath(const std::string& folder) { return folder + kIniFileName; }

std::string ReadLastUpdateId(const std::string& iniPath) {
  // A missing key and a missing file both come back as "".
  return ini::GetPrivateProfileString(kConfigSection, kLastUpdateIdKey, "", iniPath, kIniBufferSize);
}

bool WriteLastUpdateId(const std::string& iniPath, const std::string& id) {
  return ini::WritePrivateProfileString(kConfigSection, kLastUpdateIdKey, id, iniPath);
}

// The port is taken after the last colon, unless the text starts with "[" and that colon lies
// inside the brackets. Examples: "host:8080" gives "host" and 8080, and "[::1]:8080" gives "[::1]"
// and 8080. "[::1]" stays whole with port 80. "host:" and "host:99999" give nullopt.
std::optional<ServerAddress> ParseServerAddress(const std::string& text) {
  ServerAddress address;
  const std::size_t colon = text.rfind(':');
  // "[::1]:8080" and "[::1]" keep their brackets for curl.
  const bool bracketed = !text.empty() && text[0] == '[';
  const std::size_t close = text.find(']');
  if (colon != std::string::npos && (!bracketed || (close != std::string::npos && colon > close))) {
    address.host = text.substr(0, colon);
    const std::string port = text.substr(colon + 1);
    // At most five digits keeps stoi far from overflow before the range check.
    if (port.empty() || port.size() > 5) return std::nullopt;
    for (char c : port)
      if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    address.port = std::stoi(port);
    if (address.port < 1 || address.port > 65535) return std::nullopt;
  } else {
    address.host = text;
  }
  if (address.host.empty()) return std::nullopt;
  // These characters would change how the URL built in Get is read: "/" starts the path, "@" marks
  // user info, "?" a query and "#" a fragment.
  for (char c : address.host)
    if (std::isspace(static_cast<unsigned char>(c)) || c == '/' || c == '@' || c == '?' || c == '#')
      return std::nullopt;
  return address;
}

std::optional<ServerAddress> ReadServerAddress(const std::string& iniPath) {
  const std::string text =
      ini::GetPrivateProfileString(kConfigSection, kUpdateHostKey, "", iniPath, kIniBufferSize);
  // A missing or empty setting falls back to the default server. Only a present but malformed
  // setting yields nullopt.
  if (text.empty()) return ServerAddress{kDefaultUpdateHost, kDefaultUpdatePort};
  return ParseServerAddress(text);
}

Response Get(const ServerAddress& server, const std::string& file, const HeadersHandler& onHeaders,
             const ChunkHandler& onChunk, const RequestLimits& limits) {
  InitHttp();
  Transfer t;
  t.onHeaders = &onHeaders;
  t.onChunk = &onChunk;
  t.limits = &limits;
  t.curl = curl_easy_init();
  // Without a handle every Response flag stays false, as for an unreachable server.
  if (!t.curl) return t.response;
  // The whole file name is escaped, so a "/" in it becomes %2F and stays a single step under
  // /updates/.
  char* escaped = curl_easy_escape(t.curl, file.c_str(), static_cast<int>(file.size()));
  const std::string url =
      "http://" + server.host + ":" + std::to_string(server.port) + "/updates/" + (escaped ? escaped : "");
  curl_free(escaped);
  curl_slist* headers = curl_slist_append(nullptr, "Accept: */*");
  curl_easy_setopt(t.curl, CURLOPT_URL, url.c_str());
  // Restricts the handle to plain HTTP.
  curl_easy_setopt(t.curl, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(t.curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(t.curl, CURLOPT_USERAGENT, "Updater");
  curl_easy_setopt(t.curl, CURLOPT_HTTPHEADER, headers);
  // Keeps curl from using signals for its timeouts, which is required when requests run on threads
  // other than the main one.
  curl_easy_setopt(t.curl, CURLOPT_NOSIGNAL, 1L);
  // The receive buffer equals the chunk size, so OnBody usually gets at most kChunkBytes already.
  curl_easy_setopt(t.curl, CURLOPT_BUFFERSIZE, static_cast<long>(kChunkBytes));
  curl_easy_setopt(t.curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(kConnectSeconds));
  // Less than one byte a second for kStallSeconds: the server has stalled.
  curl_easy_setopt(t.curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(t.curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(kStallSeconds));
  // A zero total leaves curl without an overall timeout.
  if (limits.total.count() > 0)
    curl_easy_setopt(t.curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total.count()));
  // Progress calls are switched on only when there is a keepGoing to ask.
  if (limits.keepGoing) {
    curl_easy_setopt(t.curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(t.curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(t.curl, CURLOPT_NOPROGRESS, 0L);
  }
  curl_easy_setopt(t.curl, CURLOPT_HEADERFUNCTION, OnHeaderLine);
  curl_easy_setopt(t.curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(t.curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(t.curl, CURLOPT_WRITEDATA, &t);
  const CURLcode result = curl_easy_perform(t.curl);
  t.response.complete = result == CURLE_OK;
  // A failed connect counts as timed out too, so callers treat a refused connection like a server
  // that did not answer.
  t.response.timedOut = result == CURLE_OPERATION_TIMEDOUT || result == CURLE_COULDNT_CONNECT;
  curl_slist_free_all(headers);
  curl_easy_cleanup(t.curl);
  return t.response;
}

// Both handlers set tooLong: the head handler when the announced length is over maxBytes, the
// chunk handler when the body grows past it anyway. Example with maxBytes 4096: a Content-Length
// of 5000 stops at the head, while 64 announced and 64 received returns those 64 bytes.
std::optional<std::string> GetSmallFile(const ServerAddress& server, const std::string& file,
                                        std::size_t maxBytes, bool whole, const RequestLimits& limits) {
  std::string body;
  bool tooLong = false;
  const Response response = Get(
      server, file,
      [&](std::optional<std::uint64_t> length) {
        tooLong = length && *length > maxBytes;
        return !tooLong;
      },
      [&](const char* data, std::size_t size) {
        if (body.size() + size > maxBytes) {
          tooLong = true;
          return false;
        }
        body.append(data, size);
        return true;
      },
      limits);
  if (tooLong || response.timedOut || response.stopped || !response.contentLength) return std::nullopt;
  // With whole, a body shorter than announced (a connection closed early) is refused. Without
  // whole, such a body is returned as it came.
  if (whole && body.size() != *response.contentLength) return std::nullopt;
  return body;
}

std::string IdFileName(const std::string& appId) { return appId + "-UID.txt"; }
std::string PackageFileName(const std::string& appId) { return appId + "-UZIP.zip"; }
std::string SignatureFileName(const std::string& appId) { return appId + "-UZIP.zip.sig"; }

// Example: "7\r\nnotes" becomes "7\n\nnotes" after the CR step and "7\nnotes" after folding, so
// the id is "7" and the rest is "notes". Each pair is consumed once, so three LFs fold to two.
UpdateInfo SplitIdFile(const std::string& body) {
  std::string text = body;
  for (char& c : text)
    if (c == '\r') c = '\n';
  std::string folded;
  folded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    folded += text[i];
    if (text[i] == '\n' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  const std::size_t lf = folded.find('\n');
  // A body without a line feed is all id, with an empty rest.
  if (lf == std::string::npos) return {folded, ""};
  return {folded.substr(0, lf), folded.substr(lf + 1)};
}

UpdateInfo FetchUpdateInfo(const std::string& appId, const std::string& iniPath,
                           const RequestLimits& limits) {
  const std::optional<ServerAddress> server = ReadServerAddress(iniPath);
  // A malformed host setting gives an empty UpdateInfo without sending any request.
  if (!server) return {};
  return FetchUpdateInfo(appId, *server, limits);
}

UpdateInfo FetchUpdateInfo(const std::string& appId, const ServerAddress& server,
                           const RequestLimits& limits) {
  const std::optional<std::string> body =
      GetSmallFile(server, IdFileName(appId), kMaxIdFileBytes, false, limits);
  if (!body) return {};
  return SplitIdFile(*body);
}

std::string FetchUpdateId(const std::string& appId, const std::string& iniPath) {
  // Bounded only by the connect and stall limits, with no total time.
  return FetchUpdateInfo(appId, iniPath).id;
}

}  // namespace update
