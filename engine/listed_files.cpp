#include "listed_files.h"

#include "immortal.h"

namespace pontabo {

namespace {
Immortal<ListedFiles> listedFiles GUARDED_BY(listedFilesMutex);
}

void publishListedFiles(ListedFiles files) {
  MutexLock lock(listedFilesMutex);
  listedFiles->swap(files);
}

std::optional<uint32_t> listedFileResource(uint32_t pathId) {
  MutexLock lock(listedFilesMutex);
  const auto it = listedFiles->find(pathId);
  if (it == listedFiles->end()) return std::nullopt;
  return it->second;
}

}  // namespace pontabo
