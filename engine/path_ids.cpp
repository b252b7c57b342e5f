#include "path_ids.h"

#include "engine_state.h"

namespace pontabo {

uint32_t getPathId(const std::string& path) {
  MutexLock lock(pathIdsMutex);
  const auto [it, inserted] = pathIds->try_emplace(path, 0);
  if (inserted) {
    it->second = ++nextPathId;
    pathsById->emplace(it->second, path);
  }
  return it->second;
}

std::string getPathById(uint32_t id) {
  MutexLock lock(pathIdsMutex);
  const auto it = pathsById->find(id);
  return it == pathsById->end() ? std::string() : it->second;
}

void setCachedFileSize(const std::string& path, int64_t size) {
  MutexLock lock(sizeCacheMutex);
  (*fileSizeCache)[path] = size;
}

int64_t getCachedFileSize(const std::string& path) {
  MutexLock lock(sizeCacheMutex);
  const auto it = fileSizeCache->find(path);
  return it == fileSizeCache->end() ? 0 : it->second;
}

}  // namespace pontabo
