/*
 * Keeps one map from file path id to resource id and replaces it whole, so a lookup never sees a
 * half-built set.
 */
#include "listed_files.h"

#include <algorithm>

#include "engine_state.h"

namespace pontabo {

namespace {
Immortal<ListedFiles> listedFiles GUARDED_BY(listedFilesMutex);
}

void publishListedFiles(ListedFiles files) {
  MutexLock lock(listedFilesMutex);
  // The old map leaves in the parameter, destroyed after the lock is released, so freeing it
  // delays no lookup.
  listedFiles->swap(files);
}

std::optional<uint32_t> listedFileResource(uint32_t pathId) {
  MutexLock lock(listedFilesMutex);
  const auto it = listedFiles->find(pathId);
  if (it == listedFiles->end()) return std::nullopt;
  return it->second;
}

bool isSharedFile(uint32_t pathId) {
  const std::optional<uint32_t> resource = listedFileResource(pathId);
  if (!resource) return false;
  return std::any_of(folderResources->begin(), folderResources->end(),
                     [&](const FileFolderResource& r) { return r.id == *resource; });
}

}  // namespace pontabo
