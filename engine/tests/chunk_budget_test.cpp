// The memory that streaming holds for headsets is bounded: a headset that widens its window
// to the end of a large file and then takes nothing makes the engine read no more than the
// chunk budget allows, and no more than its share for one transfer, while other headsets
// still get their files whole.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include "chunk_pool.h"
#include "device_registry.h"
#include "engine_state.h"
#include "support/netns.h"
#include "support/test_headset.h"

namespace pontabo {
namespace {

constexpr int64_t kMiB = 1048576;
constexpr int64_t kBigFile = 2048 * kMiB;
constexpr int64_t kFilmSize = 6 * kMiB + 1000;
constexpr int kWaitMs = 20000;
constexpr int kSmallReceiveBuffer = 65536;

class ChunkBudgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::insidePrivateNamespaces()) << "run under netns-run";
    test::publishCatalogue({1, 2, 3});
    big_ = folder_.addSparseFile("big.mkv", kBigFile, 0, kMiB);
    film_ = folder_.addFile("film.mkv", kFilmSize);
    missing_ = folder_.addFile("gone.mp4", 10);
    ASSERT_EQ(::unlink(folder_.pathOf("gone.mp4").c_str()), 0);
  }
  void TearDown() override { threads_.reset(); }

  void start(size_t chunks, size_t queuedPerTransfer) {
    ChunkPool::setLimitsForTests(chunks, queuedPerTransfer);
    threads_ = std::make_unique<test::SessionThreads>();
  }

  // A headset that has said hello and read its catalogue.
  std::unique_ptr<test::TestHeadset> connect(const std::string& guid, int receiveBuffer = 0) {
    auto headset = std::make_unique<test::TestHeadset>(listener_, receiveBuffer);
    headset->hello(guid);
    const std::optional<test::Frame> catalogue = headset->readFrame(kWaitMs);
    EXPECT_TRUE(catalogue && catalogue->type == kMessageCatalogue);
    return headset;
  }

  // Opens the big file on each transfer with priority and, after the first chunk of each,
  // widens every window to the end of the file; from then on the headset reads nothing.
  void stall(test::TestHeadset& headset, const std::vector<uint64_t>& transferIds) {
    std::vector<uint8_t> opens;
    for (uint64_t id : transferIds) {
      const std::vector<uint8_t> open = test::openFileRequest(id, big_, 1);
      opens.insert(opens.end(), open.begin(), open.end());
    }
    headset.send(opens);
    std::map<uint64_t, bool> seen;
    while (seen.size() < transferIds.size()) {
      const std::optional<test::FileData> data = headset.readFileData(kWaitMs);
      ASSERT_TRUE(data);
      seen[data->transferId] = true;
    }
    for (uint64_t id : transferIds) headset.send(test::updateWindowRequest(id, 0, 0, kBigFile));
  }

  // Opens the film on one transfer and the missing file on another.
  void openFilmAndMissing(test::TestHeadset& headset, uint64_t filmTransfer, int32_t priority,
                          uint64_t missingTransfer) {
    std::vector<uint8_t> opens = test::openFileRequest(filmTransfer, film_, priority);
    const std::vector<uint8_t> failing = test::openFileRequest(missingTransfer, missing_, 0);
    opens.insert(opens.end(), failing.begin(), failing.end());
    headset.send(opens);
  }

  // Reads until the film has come whole and in order and the missing file's open failure once.
  void expectFilmAndFailure(test::TestHeadset& headset, uint64_t filmTransfer,
                            uint64_t missingTransfer) {
    int64_t next = 0;
    bool failureSeen = false;
    while (next < kFilmSize || !failureSeen) {
      const std::optional<test::FileData> data = headset.readFileData(kWaitMs);
      ASSERT_TRUE(data);
      if (data->transferId == missingTransfer) {
        EXPECT_FALSE(failureSeen);
        EXPECT_EQ(data->offset, 0);
        EXPECT_EQ(data->count, 0);
        failureSeen = true;
        continue;
      }
      ASSERT_EQ(data->transferId, filmTransfer);
      ASSERT_EQ(data->offset, next);
      ASSERT_EQ(data->count, std::min(kMiB, kFilmSize - next));
      ASSERT_TRUE(test::matchesPattern(data->bytes, next));
      next += data->count;
    }
    EXPECT_TRUE(headset.quietThenAnswered(300, missing_));
  }

  // A positive barrier after a wait for something not to happen: a headset of its own is
  // answered, so the reader has gone over every device since (it walks them all each pass).
  void readerBarrier() {
    std::unique_ptr<test::TestHeadset> barrier = connect("barrier");
    EXPECT_TRUE(barrier->quietThenAnswered(0, missing_));
  }

  struct TransferLook {
    size_t queued = 0;
    int32_t state = kTransferCreated;
  };
  TransferLook look(const std::string& guid, uint64_t transferId) {
    MutexLock lock(devicesMutex);
    for (Device* device : *devices) {
      if (device->guid != guid) continue;
      const auto it = device->transfersById.find(transferId);
      if (it == device->transfersById.end()) break;
      MutexLock transferLock(it->second->mutex);
      return TransferLook{it->second->queue.size(), it->second->state};
    }
    return {};
  }
  size_t queued(const std::string& guid, uint64_t transferId) {
    return look(guid, transferId).queued;
  }

  test::SharedFolder folder_;
  test::SessionListener listener_;
  std::unique_ptr<test::SessionThreads> threads_;
  int32_t big_ = 0;
  int32_t film_ = 0;
  int32_t missing_ = 0;
};

TEST_F(ChunkBudgetTest, StalledHeadsetHoldsNoMoreThanTheBudgetAndOthersStillGetTheirFiles) {
  constexpr size_t kBudget = 40;  // more than the first priority window of 30 MiB
  start(kBudget, kMaxQueuedChunksPerTransfer);
  std::unique_ptr<test::TestHeadset> stalled = connect("stalled", kSmallReceiveBuffer);
  ASSERT_NO_FATAL_FAILURE(stall(*stalled, {1}));
  ASSERT_TRUE(test::waitUntil([] { return ChunkPool::created() == kBudget; }, kWaitMs));

  // Opened while the budget is spent: the file comes whole and in order, the open failure is
  // not lost.
  std::unique_ptr<test::TestHeadset> served = connect("served");
  openFilmAndMissing(*served, 2, 0, 3);
  ASSERT_NO_FATAL_FAILURE(expectFilmAndFailure(*served, 2, 3));
  EXPECT_LE(ChunkPool::created(), kBudget);  // the count only grows: it never went above

  // Once the stalled headset has gone, every chunk is back in the pool.
  stalled.reset();
  EXPECT_TRUE(test::waitUntil([] { return ChunkPool::pooled() == ChunkPool::created(); },
                              kWaitMs));
  EXPECT_EQ(queued("stalled", 1), 0u);
  EXPECT_LE(ChunkPool::created(), kBudget);
}

TEST_F(ChunkBudgetTest, StalledTransfersQueueNoMoreThanTheirShare) {
  constexpr size_t kBudget = 64;
  constexpr size_t kShare = 8;
  start(kBudget, kShare);
  std::unique_ptr<test::TestHeadset> stalled = connect("stalled", kSmallReceiveBuffer);
  ASSERT_NO_FATAL_FAILURE(stall(*stalled, {1, 2}));
  ASSERT_TRUE(test::waitUntil(
      [&] { return queued("stalled", 1) == kShare && queued("stalled", 2) == kShare; },
      kWaitMs));
  // Time for the reader to overstep, were it to.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  readerBarrier();
  for (uint64_t id : {1u, 2u}) {
    SCOPED_TRACE(id);
    EXPECT_LE(queued("stalled", id), kShare);
  }
  // The rest of the budget stays for the others: a chunk is made only while at most 10 are
  // pooled, and besides the queues only the sender (one per transfer) and the reader hold one.
  // (The last one is the barrier's answer.)
  EXPECT_LE(ChunkPool::created(), 2 * kShare + 10 + 2 + 1 + 1);

  stalled->send(test::closeFileRequest(1));
  EXPECT_TRUE(test::waitUntil([&] { return queued("stalled", 1) == 0; }, kWaitMs));
}

// A banned headset is sent no file data, so nothing is opened or read for it until it is
// admitted again; then it gets what it asked for, whole.
TEST_F(ChunkBudgetTest, BannedHeadsetHoldsNoChunksUntilAdmitted) {
  start(kMaxChunks, kMaxQueuedChunksPerTransfer);
  std::unique_ptr<test::TestHeadset> headset = connect("banned");
  banDevice("banned", 1);
  openFilmAndMissing(*headset, 1, 1, 2);
  ASSERT_TRUE(test::waitUntil([&] { return look("banned", 2).state != kTransferCreated; },
                              kWaitMs));
  // Several reader passes.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  readerBarrier();
  for (uint64_t id : {1u, 2u}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(look("banned", id).queued, 0u);
    EXPECT_EQ(look("banned", id).state, kTransferOpenRequested);
  }

  banDevice("banned", 0);
  expectFilmAndFailure(*headset, 1, 2);
}

}  // namespace
}  // namespace pontabo
