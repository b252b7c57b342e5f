#include "scan_breadth_first.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace pontabo {

namespace {

// Most of a scan's time is spent in stat and readdir, which overlap well across threads.
constexpr size_t kMaxScanThreads = 4;
// Levels with fewer directories are read by the calling thread alone.
constexpr size_t kMinDirectoriesPerThread = 8;

// regions[t] is used by the t-th thread of every level; the levels follow one another.
void scanLevel(const std::vector<TreeNode*>& dirs, std::vector<WorkList>& found,
               const std::vector<std::string>& extensions, ScanArena& arena,
               const std::vector<std::pmr::memory_resource*>& regions) {
  std::atomic<size_t> next{0};
  auto work = [&](std::pmr::memory_resource* region) {
    for (size_t k = next.fetch_add(1); k < dirs.size(); k = next.fetch_add(1)) {
      scanDirectory(dirs[k], found[k], extensions, arena, region);
    }
  };
  const size_t helpers = std::min(kMaxScanThreads, dirs.size() / kMinDirectoriesPerThread);
  std::vector<std::thread> threads;
  for (size_t t = 1; t < helpers; ++t) {
    try {
      threads.emplace_back(work, regions[t]);
    } catch (const std::system_error&) {
      break;  // fewer helpers; the calling thread does the rest
    }
  }
  work(regions[0]);
  for (std::thread& thread : threads) thread.join();
}

}  // namespace

void scanBreadthFirst(WorkList& list, const std::vector<std::string>& extensions,
                      ScanArena& arena) {
  std::vector<std::pmr::memory_resource*> regions;
  for (size_t t = 0; t < kMaxScanThreads; ++t) regions.push_back(arena.region());
  std::vector<TreeNode*> dirs;
  std::vector<WorkList> found;
  for (size_t levelBegin = 0; levelBegin < list.size();) {
    const size_t levelEnd = list.size();
    dirs.clear();
    for (size_t i = levelBegin; i < levelEnd; ++i) {
      if (list[i]->isDir == 1) dirs.push_back(list[i]);
    }
    found.clear();
    found.resize(dirs.size());
    scanLevel(dirs, found, extensions, arena, regions);
    for (const WorkList& nodes : found) list.insert(list.end(), nodes.begin(), nodes.end());
    levelBegin = levelEnd;
  }
}

}  // namespace pontabo
