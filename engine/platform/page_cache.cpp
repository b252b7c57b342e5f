#include "platform/page_cache.h"

#include <sys/mman.h>
#include <unistd.h>

#include <vector>

namespace pontabo::platform {

bool rangeCached(int fd, int64_t offset, size_t size) {
  static const auto pageSize = static_cast<int64_t>(::sysconf(_SC_PAGESIZE));
  if (pageSize <= 0 || offset < 0 || size == 0) return false;
  // A mapping that is never touched costs no read: mincore only looks the pages up.
  const int64_t start = offset / pageSize * pageSize;
  const auto length = static_cast<size_t>(offset - start) + size;
  void* mapping = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(start));
  if (mapping == MAP_FAILED) return false;
  thread_local std::vector<unsigned char> resident;
  resident.resize((length + static_cast<size_t>(pageSize) - 1) / static_cast<size_t>(pageSize));
  bool cached = ::mincore(mapping, length, resident.data()) == 0;
  for (size_t i = 0; cached && i < resident.size(); ++i) cached = (resident[i] & 1) != 0;
  ::munmap(mapping, length);
  return cached;
}

}  // namespace pontabo::platform
