// A second hello with the same guid on a new connection while the first is still up, over real
// sockets: the first connection's transfers end with it, so the new connection is sent only
// what it asks for, also when it reuses a transfer id of the old one.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "chunk_pool.h"
#include "support/session_fixture.h"

namespace pontabo {
namespace {

using test::kMiB;
using test::kSessionWaitMs;

constexpr uint64_t kTransfer = 7;
constexpr uint64_t kFailing = 8;
constexpr int kSmallReceiveBuffer = 65536;
constexpr int64_t kFirstSize = 64 * kMiB;
constexpr int64_t kSecondSize = 3 * kMiB + 100;

class HelloTakeoverTest : public test::SessionFixture {
 protected:
  // Chunks the reader has queued for the guid's transfers and the sender has not taken yet.
  static size_t queuedFor(const std::string& guid) {
    MutexLock lock(devicesMutex);
    const Device* device = findDevice(guid);
    size_t queued = 0;
    for (Transfer* transfer : device == nullptr ? std::vector<Transfer*>{} : device->transfers) {
      MutexLock transferLock(transfer->mutex);
      queued += transfer->queue.size();
    }
    return queued;
  }

  // Whether the guid's transfer owes the headset its open-failure message.
  static bool owesFailure(const std::string& guid, uint64_t id) {
    MutexLock lock(devicesMutex);
    const Device* device = findDevice(guid);
    if (device == nullptr) return false;
    const auto it = device->transfersById.find(id);
    if (it == device->transfersById.end()) return false;
    MutexLock transferLock(it->second->mutex);
    return it->second->failurePending;
  }
};

TEST_F(HelloTakeoverTest, NewConnectionGetsOnlyWhatItAskedForUnderAReusedTransferId) {
  // Zeros on disk, so that none of its bytes can pass for the second file's pattern.
  const int32_t first = folder_.addSparseFile("a.mp4", kFirstSize, 0, 0);
  const int32_t second = folder_.addFile("b.mp4", kSecondSize);
  const int32_t failing = folder_.addFile("empty.mp4", 0);
  startThreads();

  // The first connection streams a.mp4 and reads no further than its first chunk: the rest
  // of its window waits in the engine, and so does the answer to a file that cannot be
  // streamed.
  std::unique_ptr<test::TestHeadset> old = connect("guid-1", kSmallReceiveBuffer);
  old->send(test::openFileRequest(kTransfer, first, 0));
  const std::optional<test::FileData> head = old->readFileData(kSessionWaitMs);
  ASSERT_TRUE(head);
  ASSERT_EQ(head->transferId, kTransfer);
  ASSERT_TRUE(test::waitUntil([] { return queuedFor("guid-1") >= 2; }, kSessionWaitMs));
  old->send(test::openFileRequest(kFailing, failing, 0));
  ASSERT_TRUE(test::waitUntil([] { return owesFailure("guid-1", kFailing); }, kSessionWaitMs));

  std::unique_ptr<test::TestHeadset> renewed = connect("guid-1");
  EXPECT_TRUE(old->waitClosed(kSessionWaitMs));
  EXPECT_EQ(queuedFor("guid-1"), 0u);  // back to the pool, not left for the new stream
  EXPECT_TRUE(renewed->quietThenAnswered(500, failing)) << "FileData it never asked for";

  renewed->send(test::openFileRequest(kTransfer, second, 0));
  int64_t next = 0;
  while (next < kSecondSize) {
    const std::optional<test::FileData> data = renewed->readFileData(kSessionWaitMs);
    ASSERT_TRUE(data);
    ASSERT_EQ(data->transferId, kTransfer);
    ASSERT_EQ(data->offset, next);
    ASSERT_EQ(data->count, std::min(kMiB, kSecondSize - next));
    ASSERT_TRUE(test::matchesPattern(data->bytes, next)) << "bytes of another file";
    next += data->count;
  }
  EXPECT_TRUE(renewed->quietThenAnswered(500, failing)) << "more of the old file after b.mp4";
  EXPECT_FALSE(isDeviceDisconnected("guid-1"));
  EXPECT_EQ(getAllDeviceGuids(), std::vector<std::string>{"guid-1"});
}

}  // namespace
}  // namespace pontabo
