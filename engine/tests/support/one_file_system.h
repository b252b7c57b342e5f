#pragma once

// A file system of one read-only file, served by this process through the kernel's user-space
// file system device: a real file system whose reads a test can make fail or hang, as a
// failing disk or a network file system that stopped answering would. Its file holds the
// bytes of patternByte (test_headset.h). Needs root and a mount namespace of the test's own
// (netns-run gives both).

#include <linux/fuse.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pontabo::test {

class OneFileSystem {
 public:
  // Mounts it on `directory` (made if missing) with the file `name` of `size` bytes; mounted()
  // tells whether that worked.
  OneFileSystem(const std::string& directory, const std::string& name, int64_t size);
  ~OneFileSystem();
  OneFileSystem(const OneFileSystem&) = delete;
  OneFileSystem& operator=(const OneFileSystem&) = delete;

  bool mounted() const { return serving_; }
  // From now on reads fail with EIO, or (with holdReads) get no answer until it is lifted.
  void failReads(bool on) { failing_ = on; }
  void holdReads(bool on);

 private:
  void serve();
  void answer(const std::vector<uint8_t>& request);
  void reply(uint64_t unique, int error, const void* body, size_t size);
  void read(uint64_t unique, int64_t offset, uint32_t size);
  fuse_attr attributesOf(uint64_t node) const;

  std::string directory_;
  std::string name_;
  int64_t size_;
  int fd_ = -1;
  bool serving_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<bool> failing_{false};
  std::mutex heldMutex_;
  bool holding_ = false;  // guarded by heldMutex_
  std::vector<std::vector<uint8_t>> held_;  // read requests not answered yet; heldMutex_
  std::thread thread_;
};

}  // namespace pontabo::test
