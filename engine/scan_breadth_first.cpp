#include "scan_breadth_first.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "parallel_for.h"

namespace pontabo {

namespace {

// Most of a scan's time is spent in the kernel (stat and readdir), which overlaps well
// across threads.
constexpr size_t kScanThreads = kBuildThreads;

// The directories found but not yet read, shared by the threads of one scan. The order in
// which directories are read does not matter: each node's children stay in listing order,
// and the work list is put together from them once every directory has been read.
class PendingDirectories {
 public:
  explicit PendingDirectories(std::vector<TreeNode*> dirs) : pending_(std::move(dirs)) {}

  // Reads directories until none is left and no thread is still reading one (which could
  // find more).
  void work(const std::vector<std::string>& extensions, ScanArena& arena,
            std::pmr::memory_resource* region) {
    WorkList found;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return !pending_.empty() || reading_ == 0; });
      if (pending_.empty()) return;
      TreeNode* dir = pending_.back();
      pending_.pop_back();
      ++reading_;
      lock.unlock();
      found.clear();
      scanDirectory(dir, found, extensions, arena, region);
      lock.lock();
      --reading_;
      for (TreeNode* node : found) {
        if (node->isDir == 1) pending_.push_back(node);
      }
      if (!pending_.empty() || reading_ == 0) changed_.notify_all();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<TreeNode*> pending_;  // guarded by mutex_
  size_t reading_ = 0;              // guarded by mutex_: directories being read
};

std::vector<TreeNode*> directoriesOf(const std::pmr::vector<TreeNode*>& nodes) {
  std::vector<TreeNode*> dirs;
  for (TreeNode* node : nodes) {
    if (node->isDir == 1) dirs.push_back(node);
  }
  return dirs;
}

}  // namespace

void scanBreadthFirst(WorkList& list, const std::vector<std::string>& extensions,
                      ScanArena& arena) {
  if (list.empty() || list.front()->isDir != 1) return;
  TreeNode* root = list.front();
  // The root alone first: a folder without subdirectories needs no helper threads.
  WorkList found;
  scanDirectory(root, found, extensions, arena, arena.region());
  std::vector<TreeNode*> dirs = directoriesOf(root->children);
  if (!dirs.empty()) {
    std::vector<std::pmr::memory_resource*> regions;
    for (size_t t = 0; t < kScanThreads; ++t) regions.push_back(arena.region());
    PendingDirectories pending(std::move(dirs));
    std::vector<std::thread> threads;
    for (size_t t = 1; t < kScanThreads; ++t) {
      try {
        threads.emplace_back([&, region = regions[t]] { pending.work(extensions, arena, region); });
      } catch (const std::system_error&) {
        break;  // fewer helpers; the calling thread does the rest
      }
    }
    pending.work(extensions, arena, regions[0]);
    for (std::thread& thread : threads) thread.join();
  }
  // Breadth-first from the children lists: what scanning list[0], list[1], ... in turn gives.
  for (size_t i = 0; i < list.size(); ++i) {
    list.insert(list.end(), list[i]->children.begin(), list[i]->children.end());
  }
}

}  // namespace pontabo
