#include "mapped_chunks.h"

#include <sys/mman.h>

#include <new>

namespace pontabo {

namespace {

constexpr size_t kChunkBytes = 1 << 20;

}  // namespace

MappedChunks::~MappedChunks() {
  for (const Mapping& m : mappings_) ::munmap(m.start, m.bytes);
}

void* MappedChunks::do_allocate(size_t bytes, size_t alignment) {
  const auto pad = (alignment - reinterpret_cast<uintptr_t>(next_) % alignment) % alignment;
  if (next_ == nullptr || pad + bytes > room_) {
    // A large request gets a mapping of its own, which keeps the current chunk's room.
    const bool own = bytes > kChunkBytes / 4;
    const size_t length = own ? bytes : kChunkBytes;
    void* start = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) throw std::bad_alloc();
    mappings_.push_back({start, length});  // page-aligned: any alignment a node needs
    if (own) return start;
    next_ = static_cast<char*>(start);
    room_ = length;
    return do_allocate(bytes, alignment);
  }
  char* out = next_ + pad;
  next_ = out + bytes;
  room_ -= pad + bytes;
  return out;
}

}  // namespace pontabo
