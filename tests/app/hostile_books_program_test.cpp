// Hostile books on the real program, opened as a reader who has closed a
// book before opens them (a position file is there): books without a phrase,
// broken NCC files, pipes, folders and devices in place of the book's files,
// a page that runs for ever or asks the network, text and audio named outside
// the book. Throughout the player answers on the bus and takes keys, nothing
// from outside the book is shown, played or fetched, and Exit ends it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "support/book_spoken_fixture.h"
#include "support/gui_program_runner.h"
#include "support/temp_folder.h"

namespace {

// A web server on 127.0.0.1 that only counts who connects.
class CountingServer {
 public:
  CountingServer() {
    m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_socket < 0 || bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_socket, 16) != 0 ||
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    m_port = ntohs(address.sin_port);
    if (pipe(m_stop) != 0) return;
    m_thread = std::thread([this] {
      for (;;) {
        pollfd fds[2] = {{m_socket, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) return;
        const int client = accept(m_socket, nullptr, nullptr);
        if (client >= 0) {
          ++m_connections;
          close(client);
        }
      }
    });
  }
  ~CountingServer() {
    if (m_thread.joinable()) {
      if (write(m_stop[1], "x", 1) != 1) {
      }
      m_thread.join();
    }
    for (int fd : {m_socket, m_stop[0], m_stop[1]})
      if (fd >= 0) close(fd);
  }
  int Port() const { return m_port; }
  int Connections() const { return m_connections; }

 private:
  int m_socket = -1;
  int m_port = 0;
  int m_stop[2] = {-1, -1};
  std::atomic<int> m_connections{0};
  std::thread m_thread;
};

void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A small sound book: one heading of two phrases, their text in text.html
// and their audio a clip of a real spoken file each.
struct SmallBook {
  std::string folder;   // ends in "/"
  std::string outside;  // a folder beside the book, ending in "/"
  spoken_book::Clip clips[2];
  int serverPort = 0;

  std::string Ncc() const {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
           "<meta name=\"dc:title\" content=\"Hostile book\" />\n"
           "<meta name=\"dc:identifier\" content=\"kel-hostile-0001\" />\n"
           "<meta name=\"ncc:tocItems\" content=\"1\" />\n"
           "<meta name=\"ncc:totalTime\" content=\"00:00:10\" />\n"
           "</head>\n<body>\n"
           "<h1 id=\"h0\"><a href=\"h0.smil#p0\">Heading of a hostile book</a></h1>\n"
           "</body>\n</html>\n";
  }
  // The SMIL with the text and audio names given.
  std::string Smil(const std::string& text0, const std::string& text1, const std::string& audio) const {
    std::string pars;
    const std::string texts[2] = {text0, text1};
    for (int p = 0; p < 2; ++p) {
      const std::string n = std::to_string(p);
      pars += "<par endsync=\"last\" id=\"p" + n + "\">\n<text src=\"" + texts[p] + "\" id=\"x" + n +
              "\" />\n<audio src=\"" + audio + "\" clip-begin=\"npt=" + clips[p].begin +
              "s\" clip-end=\"npt=" + clips[p].end + "s\" id=\"a" + n + "\" />\n</par>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<smil>\n<head>\n</head>\n<body>\n<seq>\n" + pars +
           "</seq>\n</body>\n</smil>\n";
  }
  static std::string Text(const std::string& extra) {
    return "<html><head><title>Text</title>" + extra +
           "</head><body>\n<p id=\"t0\">First phrase of the book</p>\n"
           "<p id=\"t1\">Second phrase of the book</p>\n</body></html>\n";
  }
  std::string Audio() const { return clips[0].audio; }
};

SmallBook WriteSmallBook(const std::string& root, int serverPort) {
  const spoken_fixture::SpokenBook& spoken = spoken_fixture::SharedStandard();
  SmallBook book;
  book.folder = root + "book/";
  book.outside = root + "outside/";
  book.clips[0] = spoken.written.clips[0][0];
  book.clips[1] = spoken.written.clips[0][1];
  book.serverPort = serverPort;
  const std::string audio = ReadFile(spoken.written.folder + book.Audio());
  WriteFile(book.folder + "ncc.html", book.Ncc());
  WriteFile(book.folder + "h0.smil", book.Smil("text.html#t0", "text.html#t1", book.Audio()));
  WriteFile(book.folder + "text.html", SmallBook::Text(""));
  WriteFile(book.folder + book.Audio(), audio);
  // What lies beside the book: a page with a secret and a spoken file.
  WriteFile(book.outside + "secret.html",
            "<html><body><p id=\"t0\">Geheimnis eins</p><p id=\"t1\">Geheimnis zwei</p></body></html>\n");
  WriteFile(book.outside + book.Audio(), audio);
  return book;
}

void Replace(const std::string& path, const std::function<bool(const std::string&)>& make) {
  std::filesystem::remove(path);
  ASSERT_TRUE(make(path)) << path;
}
bool MakePipe(const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }

struct HostileCase {
  const char* name;
  std::function<void(const SmallBook&)> spoil;
  // The book's audio is heard after the opening (its title and first two phrases).
  bool heard;
  // What the player writes on stderr when it turns the book's file down ("" nothing).
  const char* says;
  // The page is read over AT-SPI: nothing of the outside page may be in it.
  bool readsPage = false;
};

const HostileCase kCases[] = {
    {"NoPhraseTheSmilIsMissing", [](const SmallBook& b) { std::filesystem::remove(b.folder + "h0.smil"); },
     false, ""},
    {"EmptyNcc", [](const SmallBook& b) { WriteFile(b.folder + "ncc.html", ""); }, false, ""},
    {"BinaryNcc",
     [](const SmallBook& b) {
       std::string bytes;
       for (int i = 0; i < 40000; ++i) bytes += static_cast<char>((i * 7919 + i / 13) & 0xFF);
       WriteFile(b.folder + "ncc.html", bytes);
     },
     false, ""},
    {"OneLineNcc",
     [](const SmallBook& b) {
       std::string ncc = b.Ncc();
       for (char& c : ncc)
         if (c == '\n') c = ' ';
       WriteFile(b.folder + "ncc.html", ncc);
     },
     false, ""},
    {"AFolderAsText",
     [](const SmallBook& b) { WriteFile(b.folder + "h0.smil", b.Smil("./#t0", "./#t1", b.Audio())); }, true,
     ""},
    {"APipeAsText", [](const SmallBook& b) { Replace(b.folder + "text.html", MakePipe); }, true, ""},
    {"DevZeroAsText",
     [](const SmallBook& b) {
       Replace(b.folder + "text.html",
               [](const std::string& p) { return symlink("/dev/zero", p.c_str()) == 0; });
     },
     true, ""},
    {"APipeAsAudio", [](const SmallBook& b) { Replace(b.folder + b.Audio(), MakePipe); }, false,
     "not played"},
    {"AnEndlessScript",
     [](const SmallBook& b) {
       // The page loads, and its script takes the page's thread for good a
       // moment later, as the player marks the phrases.
       WriteFile(b.folder + "text.html",
                 SmallBook::Text("<script>setTimeout(function(){for(;;){}},300)</script>") +
                     "<img src=\"missing.png\" onerror=\"setTimeout(function(){for(;;){}},600)\">");
     },
     true, ""},
    {"APageAskingTheNetwork",
     [](const SmallBook& b) {
       const std::string server = "http://127.0.0.1:" + std::to_string(b.serverPort);
       WriteFile(b.folder + "text.html", SmallBook::Text("<link rel=\"stylesheet\" href=\"" + server +
                                                         "/style.css\">"
                                                         "<script src=\"" +
                                                         server +
                                                         "/script.js\"></script>"
                                                         "<link rel=\"preconnect\" href=\"" +
                                                         server +
                                                         "/\">"
                                                         "<meta http-equiv=\"refresh\" content=\"0; url=" +
                                                         server + "/refresh\">") +
                                             "<img src=\"" + server + "/beacon.png\"><iframe src=\"" +
                                             server + "/frame.html\"></iframe><object data=\"" + server +
                                             "/object.svg\"></object>"
                                             "<video src=\"" +
                                             server + "/video.webm\" autoplay></video>");
     },
     true, ""},
    {"TextOutsideTheBook",
     [](const SmallBook& b) {
       // Out of the book directly, and down into it and out again past its parent.
       const std::string root = std::filesystem::path(b.folder).parent_path().parent_path().filename();
       WriteFile(b.folder + "h0.smil", b.Smil("../outside/secret.html#t0",
                                              "./x/../../../" + root + "/outside/secret.html#t1", b.Audio()));
     },
     true, "", true},
    {"AbsoluteTextPath",
     [](const SmallBook& b) {
       WriteFile(b.folder + "h0.smil",
                 b.Smil(b.outside + "secret.html#t0", b.outside + "secret.html#t1", b.Audio()));
     },
     true, "", true},
    {"AudioOutsideTheBook",
     [](const SmallBook& b) {
       WriteFile(b.folder + "h0.smil", b.Smil("text.html#t0", "text.html#t1", "../outside/" + b.Audio()));
     },
     false, "not played"},
};

class HostileBooks : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileBooks, PlayerAnswersAndEndsCleanly) {
  const HostileCase& c = GetParam();
  CountingServer server;
  ASSERT_NE(server.Port(), 0);
  TempFolder root;
  const SmallBook book = WriteSmallBook(root.Path(), server.Port());
  c.spoil(book);
  if (HasFatalFailure()) return;

  PlayerRun run(false, c.readsPage);
  SeedReader(run, {.lastBook = book.folder});  // with an empty position file
  std::string why;
  ASSERT_TRUE(run.Start({{"KEL_ORVANE_TRACE", "1"}}, &why)) << why;
  ASSERT_TRUE(run.Keys("alt+l"));
  ASSERT_TRUE(WaitUntil(
      [&] {
        return run.Stderr().find("trace") != std::string::npos &&
               run.Stderr().find("opened: ") != std::string::npos;
      },
      60000))
      << run.Diagnosis();
  if (c.heard) {
    // The title clip, then the first two phrases.
    const double title = book.clips[0].End() - book.clips[0].Begin();
    const double phrases = book.clips[1].End() - book.clips[0].Begin();
    EXPECT_TRUE(run.WaitForAudio(title + phrases - 0.3)) << run.Diagnosis();
  }
  if (*c.says) {
    EXPECT_TRUE(WaitUntil([&] { return run.Stderr().find(c.says) != std::string::npos; }, 30000))
        << run.Diagnosis();
  }
  // The reader goes on: next and previous phrase, pause and play.
  for (const char* keys : {"p", "shift+p", "space", "space"}) {
    ASSERT_TRUE(run.Keys(keys)) << "the player is gone after " << keys << "\n" << run.Diagnosis();
    ASSERT_TRUE(run.Answers()) << "no answer on the bus after " << keys << "\n" << run.Diagnosis();
  }
  if (c.readsPage) {
    const std::string page =
        run.Session().Run("/usr/bin/python3 '" KEL_SOURCE_DIR "/tests/app/atspi_page_text.py' 2>/dev/null");
    EXPECT_EQ(page.find("Geheimnis"), std::string::npos) << page;
  }
  EXPECT_EQ(server.Connections(), 0) << "the page reached the network";
  // Exit ends the process within seconds, and a new start works.
  EXPECT_EQ(run.Close(15000), 0) << run.Diagnosis();
  EXPECT_EQ(run.Stderr().find("a command failed"), std::string::npos) << run.Stderr();
  // The book again, now with its own record in the position file.
  ASSERT_TRUE(run.Start({{"KEL_ORVANE_TRACE", "1"}}, &why)) << why;
  ASSERT_TRUE(run.Keys("alt+l"));
  EXPECT_TRUE(WaitUntil([&] { return run.Stderr().find("opened: ") != std::string::npos; }, 60000))
      << run.Diagnosis();
  for (const char* keys : {"p", "space"}) {
    ASSERT_TRUE(run.Keys(keys)) << "the player is gone after " << keys << "\n" << run.Diagnosis();
    ASSERT_TRUE(run.Answers()) << "no answer on the bus after " << keys << "\n" << run.Diagnosis();
  }
  EXPECT_EQ(run.Close(15000), 0) << run.Diagnosis();
  EXPECT_EQ(run.Stderr().find("a command failed"), std::string::npos) << run.Stderr();
  EXPECT_EQ(server.Connections(), 0) << "the page reached the network";
}

INSTANTIATE_TEST_SUITE_P(Books, HostileBooks, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
