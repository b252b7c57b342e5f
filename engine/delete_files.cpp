#include "delete_files.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine_state.h"
#include "listed_files.h"
#include "path_ids.h"
#include "shared_files.h"
#include "session_protocol.h"

namespace pontabo {

namespace {

// Files or urls looked at per hold of resourcesMutex.
constexpr size_t kFilesPerBatch = 64;
constexpr size_t kUrlsPerBatch = 64;

// Requests at least this long take the receive buffer with them.
constexpr size_t kMovedRequestBytes = 65536;

// The distinct path ids that have a path, in the order first named. Items beyond the end of
// the request would all be empty: the walk stops there.
std::vector<uint32_t> distinctPathIds(const DeleteRequest& request) {
  v4MemRead arc(request.bytes.data() + request.from, request.to - request.from);
  int32_t count = 0;
  arc.Serialize(count);
  const uint32_t highest = highestPathId();
  std::vector<bool> seen(static_cast<size_t>(highest) + 1);
  std::vector<uint32_t> ids;
  for (int32_t i = 0; i < count && !arc.IsEnd(); ++i) {
    int32_t pathId = 0;
    arc.Serialize(pathId);
    if (pathId <= 0 || static_cast<uint32_t>(pathId) > highest) continue;
    const auto id = static_cast<uint32_t>(pathId);
    if (seen[id]) continue;
    seen[id] = true;
    ids.push_back(id);
  }
  return ids;
}

bool stillAllowed(const Device* device) EXCLUDES(devicesMutex) {
  MutexLock lock(devicesMutex);
  return deletingAllowed(device);
}

// false when deleting stopped being allowed before the whole request was carried out.
bool deleteFiles(const Device* device, const std::vector<uint32_t>& ids)
    EXCLUDES(devicesMutex, resourcesMutex) {
  std::vector<std::pair<uint32_t, std::string>> batch;
  for (size_t from = 0; from < ids.size(); from += kFilesPerBatch) {
    if (!stillAllowed(device)) return false;
    batch.clear();
    const size_t to = std::min(ids.size(), from + kFilesPerBatch);
    for (size_t i = from; i < to; ++i) batch.emplace_back(ids[i], getPathById(ids[i]));
    MutexLock lock(resourcesMutex);
    for (const auto& [id, path] : batch) {
      if (path.empty() || !isSharedFile(id)) continue;
      removeSharedFile(path);  // never a directory; a failure is not reported
      if (deletedPathIds->insert(id).second) deletedPaths->push_back(path);
    }
  }
  return true;
}

// The next (up to) kUrlsPerBatch urls that are not empty; false once the request has none.
bool nextUrls(v4MemRead& arc, int32_t& left, std::vector<std::string>& batch) {
  batch.clear();
  while (batch.size() < kUrlsPerBatch && left > 0 && !arc.IsEnd()) {
    --left;
    std::string url;
    transferString(arc, url);
    if (!url.empty()) batch.push_back(std::move(url));
  }
  return !batch.empty();
}

// false when deleting stopped being allowed before the whole request was carried out.
bool removeUrls(const Device* device, const DeleteRequest& request)
    EXCLUDES(devicesMutex, resourcesMutex) {
  v4MemRead arc(request.bytes.data() + request.from, request.to - request.from);
  int32_t left = 0;
  arc.Serialize(left);
  std::vector<std::string> batch;
  while (nextUrls(arc, left, batch)) {
    if (!stillAllowed(device)) return false;
    MutexLock lock(resourcesMutex);
    auto& urls = *urlResources;
    for (const std::string& url : batch) {
      const auto it = std::find_if(urls.begin(), urls.end(),
                                   [&](const HttpResource& r) { return r.url == url; });
      if (it == urls.end()) continue;
      const auto id = static_cast<int32_t>(it->id);
      urls.erase(it);
      if (*engineCallback) (*engineCallback)(1, id);
    }
  }
  return true;
}

}  // namespace

bool deletingAllowed(const Device* device) {
  return deletable.load(std::memory_order_acquire) != 0 && device->banned == 0;
}

void queueDeleteRequest(Device* device, uint32_t type, std::vector<uint8_t>& rx, size_t from,
                        size_t to) {
  DeleteRequest request;
  request.type = type;
  const auto end = rx.begin() + static_cast<std::ptrdiff_t>(to);
  if (to - from >= kMovedRequestBytes) {
    std::vector<uint8_t> rest(end, rx.end());
    request.bytes.swap(rx);
    request.from = from;
    request.to = to;
    rx.swap(rest);
  } else {
    request.bytes.assign(rx.begin() + static_cast<std::ptrdiff_t>(from), end);
    request.to = to - from;
    rx.erase(rx.begin(), end);
  }
  device->deleteRequests.push_back(std::move(request));
}

void runDeleteRequests(Device* device) {
  std::vector<DeleteRequest> requests;
  {
    MutexLock lock(devicesMutex);
    requests.swap(device->deleteRequests);
  }
  for (const DeleteRequest& request : requests) {
    const bool whole = request.type == kRequestRemoveUrls
                           ? removeUrls(device, request)
                           : deleteFiles(device, distinctPathIds(request));
    {
      MutexLock lock(resourcesMutex);
      catalogueUpToDate = false;
    }
    if (!whole) break;
  }
}

}  // namespace pontabo
