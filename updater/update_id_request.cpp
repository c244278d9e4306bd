/*
 * Runs one FetchUpdateInfo on a detached thread. The request and the thread share a Shared block
 * through shared_ptr, so whichever ends last frees it. The thread stores the id under the mutex
 * before it sets done, and Id() reads the id only once done is seen.
 */
#include "updater/update_id_request.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "updater/update_client.h"

namespace update {

struct UpdateIdRequest::Shared {
  std::atomic<bool> abandoned{false};
  std::atomic<bool> done{false};
  std::mutex mutex;
  std::string id;
};

UpdateIdRequest::UpdateIdRequest(const std::string& appId, const std::string& iniPath,
                                 std::chrono::milliseconds deadline)
    : m_shared(std::make_shared<Shared>()) {
  InitHttp();
  const std::optional<ServerAddress> server = ReadServerAddress(iniPath);
  if (!server) {
    m_shared->done = true;
    return;
  }
  // The thread keeps its own reference: the request may be dropped first.
  std::thread([shared = m_shared, appId, address = *server, deadline] {
    RequestLimits limits;
    limits.total = deadline;
    // The raw pointer stays valid because this lambda lives only inside the thread, which holds
    // shared until it ends.
    limits.keepGoing = [raw = shared.get()] { return !raw->abandoned.load(); };
    const UpdateInfo info = FetchUpdateInfo(appId, address, limits);
    {
      std::lock_guard<std::mutex> lock(shared->mutex);
      shared->id = info.id;
    }
    shared->done = true;
  }).detach();
}

// Only marks the request abandoned. The thread stops at its next progress call and frees Shared
// when it ends.
UpdateIdRequest::~UpdateIdRequest() { m_shared->abandoned = true; }

bool UpdateIdRequest::Done() const { return m_shared->done.load(); }

std::string UpdateIdRequest::Id() const {
  if (!Done()) return "";
  std::lock_guard<std::mutex> lock(m_shared->mutex);
  return m_shared->id;
}

}  // namespace update
