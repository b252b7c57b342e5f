/*
 * Gives session tests their outside view of the engine: descriptor counts, open-failure answers,
 * registry query times and raw request bytes. The readers take from a connected TestHeadset, the
 * byte builders make input for its send, and the timing helper runs the caller's work beside a
 * second thread. Waiting is bounded by one deadline per call, not per frame.
 */
#include "session_fixture.h"

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "session_protocol.h"

namespace pontabo::test {

size_t openDescriptors() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return 0;
  // The count also takes in "." and ".." and the descriptor of this listing, so only the
  // difference between two counts means something.
  size_t count = 0;
  while (::readdir(dir) != nullptr) ++count;
  ::closedir(dir);
  return count;
}

std::vector<uint64_t> readOpenFailures(TestHeadset& headset, size_t count, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::vector<uint64_t> ids;
  while (ids.size() < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    const std::optional<Frame> frame = headset.readFrame(static_cast<int>(left.count()));
    if (!frame) break;
    const std::optional<FileData> data = fileDataOf(*frame);
    if (!data) continue;
    // 28 is type and version (8) plus transfer id, offset and byte count (8 + 8 + 4) with no data
    // after them.
    EXPECT_EQ(frame->length, 28);
    EXPECT_EQ(data->offset, 0);
    EXPECT_EQ(data->count, 0);
    ids.push_back(data->transferId);
  }
  return ids;
}

std::vector<uint8_t> joined(const std::vector<std::vector<uint8_t>>& requests) {
  std::vector<uint8_t> bytes;
  for (const std::vector<uint8_t>& request : requests) {
    bytes.insert(bytes.end(), request.begin(), request.end());
  }
  return bytes;
}

long long slowestRegistryQueryMs(const std::function<void()>& work) {
  std::atomic<bool> done{false};
  std::atomic<long long> slowest{0};
  std::thread window([&] {
    while (!done) {
      const auto asked = std::chrono::steady_clock::now();
      (void)getAllDeviceGuids();
      const long long took = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - asked)
                                 .count();
      // Only this thread writes slowest, so the separate load and store lose nothing.
      slowest = std::max(slowest.load(), took);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  work();
  done = true;
  window.join();
  return slowest;
}

std::vector<uint8_t> unfinishedFrame(int64_t length, size_t sent) {
  std::vector<uint8_t> bytes(sent, 7);
  // Magic fills the low four bytes and length the high four, sent lowest byte first; the rest
  // stays filler.
  const uint64_t header = kRequestMagic | static_cast<uint64_t>(length) << 32;
  for (size_t i = 0; i < 8 && i < sent; ++i) bytes[i] = static_cast<uint8_t>(header >> (8 * i));
  return bytes;
}

}  // namespace pontabo::test
