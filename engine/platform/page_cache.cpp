#include "platform/page_cache.h"

#include <sys/syscall.h>
#include <unistd.h>


// The kernel's page-cache count of a file range (Linux 6.5 on); older kernels answer ENOSYS and
// every range then counts as not cached. The number is the same on every architecture.
#ifndef SYS_cachestat
#define SYS_cachestat 451
#endif

namespace pontabo::platform {

namespace {

// The layouts the call takes and fills in.
struct CacheStatRange {
  uint64_t offset;
  uint64_t length;
};
struct CacheStat {
  uint64_t cached;
  uint64_t dirty;
  uint64_t writeback;
  uint64_t evicted;
  uint64_t recentlyEvicted;
};

// 1 when every page of the range is cached, 0 when one is not, -1 when the kernel cannot tell.
int countCached(int fd, int64_t offset, size_t size) {
  static const auto pageSize = static_cast<int64_t>(::sysconf(_SC_PAGESIZE));
  if (pageSize <= 0 || fd < 0 || offset < 0 || size == 0) return -1;
  // Counting looks the pages up and neither reads, touches nor maps them.
  const int64_t first = offset / pageSize;
  const int64_t last = (offset + static_cast<int64_t>(size) - 1) / pageSize;
  CacheStatRange range{static_cast<uint64_t>(offset), static_cast<uint64_t>(size)};
  CacheStat stat{};
  if (::syscall(SYS_cachestat, fd, &range, &stat, 0) != 0) return -1;
  return stat.cached >= static_cast<uint64_t>(last - first + 1) ? 1 : 0;
}

}  // namespace

bool rangeCached(int fd, int64_t offset, size_t size) { return countCached(fd, offset, size) == 1; }

bool rangeUncached(int fd, int64_t offset, size_t size) {
  return countCached(fd, offset, size) == 0;
}

}  // namespace pontabo::platform
