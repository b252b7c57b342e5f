#include "path_ids.h"

#include <algorithm>
#include <atomic>

#include "engine_state.h"
#include "parallel_for.h"

namespace pontabo {

namespace {

// Below this many paths per thread, starting a thread costs more than it saves.
constexpr size_t kMinLookupsPerThread = 4096;

// The id of a path, 0 when it has none; gives none out.
uint32_t existingPathId(std::string_view path) EXCLUDES(pathIdsMutex) {
  MutexLock lock(pathIdsMutex);
  const auto it = pathIds->find(path);
  return it == pathIds->end() ? 0 : it->second;
}

}  // namespace

uint32_t getPathId(std::string_view path) {
  std::vector<uint32_t> ids;
  getPathIds({HashedText{path, hashText(path)}}, ids);
  return ids.front();
}

void getPathIds(const std::vector<HashedText>& paths, std::vector<uint32_t>& ids) {
  ids.assign(paths.size(), 0);
  MutexLock lock(pathIdsMutex);
  // Most paths of a rebuild have ids already; several threads look them up (a lookup is
  // mostly waiting for memory). They only read, and only while this thread holds the lock
  // and waits for them.
  const PathIdMap& known = *pathIds;
  std::atomic<size_t> missing{0};
  parallelFor(paths.size(), kMinLookupsPerThread, [&](size_t begin, size_t end) {
    size_t notFound = 0;
    for (size_t i = begin; i < end; ++i) {
      const auto it = known.find(paths[i]);
      if (it == known.end()) {
        ++notFound;
      } else {
        ids[i] = it->second;
      }
    }
    missing += notFound;
  });
  if (missing == 0) return;
  pathIds->reserve(pathIds->size() + missing.load());
  pathsById->reserve(pathsById->size() + missing);
  for (size_t i = 0; i < paths.size(); ++i) {
    if (ids[i] != 0) continue;
    // A path given twice gets one id.
    const auto [it, added] = pathIds->emplace(std::string(paths[i].text), nextPathId + 1);
    if (added) {
      ++nextPathId;
      pathsById->push_back(&it->first);
    }
    ids[i] = it->second;
  }
}

std::string getPathById(uint32_t id) {
  MutexLock lock(pathIdsMutex);
  if (id == 0 || id > pathsById->size()) return std::string();
  return *(*pathsById)[id - 1];
}

uint32_t highestPathId() {
  MutexLock lock(pathIdsMutex);
  return static_cast<uint32_t>(pathsById->size());
}

void setCachedFileSize(const std::string& path, int64_t size) {
  const uint32_t id = existingPathId(path);
  MutexLock lock(sizeCacheMutex);
  if (id != 0) {
    if (fileSizeById->size() <= id) fileSizeById->resize(id + 1, kNoCachedSize);
    (*fileSizeById)[id] = size;
  } else {
    (*fileSizeCache)[path] = size;
  }
}

void setCachedFileSizes(const std::vector<std::pair<uint32_t, int64_t>>& sizes) {
  uint32_t top = 0;
  for (const auto& entry : sizes) top = std::max(top, entry.first);
  MutexLock lock(sizeCacheMutex);
  if (fileSizeById->size() <= top) fileSizeById->resize(top + 1, kNoCachedSize);
  for (const auto& [id, size] : sizes) (*fileSizeById)[id] = size;
}

int64_t getCachedFileSize(const std::string& path) {
  const uint32_t id = existingPathId(path);
  MutexLock lock(sizeCacheMutex);
  if (id != 0 && id < fileSizeById->size() && (*fileSizeById)[id] != kNoCachedSize) {
    return (*fileSizeById)[id];
  }
  const auto it = fileSizeCache->find(path);
  return it == fileSizeCache->end() ? 0 : it->second;
}

}  // namespace pontabo
