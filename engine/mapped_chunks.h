#pragma once

// A bump allocator over fixed-size chunks mapped straight from the kernel and unmapped as a
// whole when it goes. A scan's nodes and texts live in a few of these: the memory goes back
// to the system at the scan's end, instead of staying behind in the allocator's per-thread
// heaps where every further scan would add to the process's size.

#include <cstddef>
#include <memory_resource>
#include <vector>

#include "mutex.h"

namespace pontabo {

class MappedChunks final : public std::pmr::memory_resource {
 public:
  MappedChunks() = default;
  MappedChunks(const MappedChunks&) = delete;
  MappedChunks& operator=(const MappedChunks&) = delete;
  ~MappedChunks() override;

 private:
  void* do_allocate(size_t bytes, size_t alignment) override;
  void do_deallocate(void*, size_t, size_t) override {}  // freed with the whole
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }

  struct Mapping {
    void* start;
    size_t bytes;
  };
  std::vector<Mapping> mappings_;
  char* next_ = nullptr;  // free room of the current chunk
  size_t room_ = 0;
};

// The same for several threads at once, one allocation at a time.
class SharedMappedChunks final : public std::pmr::memory_resource {
 private:
  void* do_allocate(size_t bytes, size_t alignment) override {
    MutexLock lock(mutex_);
    return chunks_.allocate(bytes, alignment);
  }
  void do_deallocate(void*, size_t, size_t) override {}
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }

  Mutex mutex_;
  MappedChunks chunks_ GUARDED_BY(mutex_);
};

}  // namespace pontabo
