#pragma once
// UpdateIdRequest: the player's question for the update id, asked on a
// thread of its own so that the window goes on answering while the server
// takes its time. The request as FetchUpdateInfo sends it, bounded as a
// whole by a deadline (an id file is a few bytes: a server that needs longer
// counts as unreachable).
//
// The owner (the GUI thread) polls Done() and reads Id() once it is done.
// Dropping the request does not wait: the thread is told to stop (it ends
// within about a second, its next progress call) and is left to end by
// itself; it touches nothing but its own shared state, so the owner, and the
// process, may go at once.
#include <chrono>
#include <memory>
#include <string>

namespace update {

// The total time the player gives its update check.
inline constexpr std::chrono::seconds kCheckDeadline{5};

class UpdateIdRequest {
 public:
  // Reads the server's address from iniPath here, on the caller's thread,
  // then asks on the request's own thread. No server (a malformed
  // "UpdateHost") is done at once with an empty id.
  UpdateIdRequest(const std::string& appId, const std::string& iniPath,
                  std::chrono::milliseconds deadline = kCheckDeadline);
  ~UpdateIdRequest();
  UpdateIdRequest(const UpdateIdRequest&) = delete;
  UpdateIdRequest& operator=(const UpdateIdRequest&) = delete;

  bool Done() const;
  // The server's update id once Done(); "" on any failure.
  std::string Id() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> m_shared;
};

}  // namespace update
