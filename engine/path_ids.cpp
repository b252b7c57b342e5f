#include "path_ids.h"

#include "engine_state.h"

namespace pontabo {

namespace {

// The id of a path, 0 when it has none; gives none out.
uint32_t existingPathId(std::string_view path) EXCLUDES(pathIdsMutex) {
  MutexLock lock(pathIdsMutex);
  const auto it = pathIds->find(path);
  return it == pathIds->end() ? 0 : it->second;
}

}  // namespace

uint32_t getPathId(std::string_view path) {
  MutexLock lock(pathIdsMutex);
  if (const auto it = pathIds->find(path); it != pathIds->end()) return it->second;
  const auto it = pathIds->emplace(std::string(path), ++nextPathId).first;
  pathsById->push_back(&it->first);
  return it->second;
}

std::string getPathById(uint32_t id) {
  MutexLock lock(pathIdsMutex);
  if (id == 0 || id > pathsById->size()) return std::string();
  return *(*pathsById)[id - 1];
}

void setCachedFileSize(const std::string& path, int64_t size) {
  const uint32_t id = existingPathId(path);
  MutexLock lock(sizeCacheMutex);
  if (id != 0) {
    (*fileSizeById)[id] = size;
  } else {
    (*fileSizeCache)[path] = size;
  }
}

void setCachedFileSizes(const std::vector<std::pair<uint32_t, int64_t>>& sizes) {
  MutexLock lock(sizeCacheMutex);
  for (const auto& [id, size] : sizes) (*fileSizeById)[id] = size;
}

int64_t getCachedFileSize(const std::string& path) {
  const uint32_t id = existingPathId(path);
  MutexLock lock(sizeCacheMutex);
  if (id != 0) {
    const auto it = fileSizeById->find(id);
    if (it != fileSizeById->end()) return it->second;
  }
  const auto it = fileSizeCache->find(path);
  return it == fileSizeCache->end() ? 0 : it->second;
}

}  // namespace pontabo
