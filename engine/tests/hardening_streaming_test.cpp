// What a headset that asks for files which cannot be opened, or seeks without end, can take
// from the others: no chunk and no open file for an open failure, no more chunks than its
// share, and every OpenFile that is not served gets its 36-byte open-failure message.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <thread>

#include "catalogue.h"
#include "chunk_pool.h"
#include "engine.h"
#include "media_extensions.h"
#include "path_ids.h"
#include "session_limits.h"
#include "session_protocol.h"
#include "support/session_fixture.h"

namespace pontabo {
namespace {

using test::kMiB;
using test::kSessionWaitMs;

constexpr int64_t kBigFile = 2048 * kMiB;
constexpr int64_t kFilmSize = 3 * kMiB + 100;
constexpr int kSmallReceiveBuffer = 65536;
constexpr size_t kChunks = 64;
constexpr size_t kShare = 16;

class StarvationTest : public test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    empty_ = folder_.addFile("empty.mp4", 0);
    vanished_ = folder_.addFile("vanished.mp4", 4096);
    ASSERT_EQ(::unlink(folder_.pathOf("vanished.mp4").c_str()), 0);
    big_ = folder_.addSparseFile("big.mkv", kBigFile, 0, kMiB);
    film_ = folder_.addFile("film.mkv", kFilmSize);
  }

  // A headset that comes after the attack gets the film's first chunk within a second, then
  // the whole film in order.
  void expectServed(const std::string& guid) {
    std::unique_ptr<test::TestHeadset> headset = connect(guid);
    const auto asked = std::chrono::steady_clock::now();
    headset->send(test::openFileRequest(1, film_, 0));
    std::optional<test::FileData> data = headset->readFileData(kSessionWaitMs);
    ASSERT_TRUE(data);
    EXPECT_LE(std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - asked)
                  .count(),
              1000);
    int64_t next = 0;
    for (;;) {
      ASSERT_EQ(data->transferId, 1u);
      ASSERT_EQ(data->offset, next);
      ASSERT_EQ(data->count, std::min(kMiB, kFilmSize - next));
      ASSERT_TRUE(test::matchesPattern(data->bytes, next));
      next += data->count;
      if (next == kFilmSize) break;
      data = headset->readFileData(kSessionWaitMs);
      ASSERT_TRUE(data);
    }
  }

  // OpenFile on each of `count` transfers of a file that cannot be served, each followed by a
  // seek: every transfer gets its open-failure message all the same.
  void openFailingWithSeeks(test::TestHeadset& headset, int32_t pathId, uint64_t count) {
    std::vector<std::vector<uint8_t>> requests;
    for (uint64_t id = 1; id <= count; ++id) {
      requests.push_back(test::openFileRequest(id, pathId, 0));
      requests.push_back(test::updateWindowRequest(id, 1, 0, 0));
    }
    headset.send(test::joined(requests));
    std::vector<uint64_t> answered = test::readOpenFailures(headset, count, kSessionWaitMs);
    std::sort(answered.begin(), answered.end());
    std::vector<uint64_t> expected(count);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(answered, expected);
  }

  static constexpr uint64_t kStormTransfers = 16;

  // Priority transfers of the big file, then seek after seek with wide windows; the headset
  // takes what it is sent, but slower than the engine reads it (about 50 MiB/s).
  void seekStorm(test::TestHeadset& headset) {
    draining_ = true;
    std::thread drain([this, &headset] {
      while (draining_) {
        headset.readFrame(50);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
    std::vector<std::vector<uint8_t>> opens;
    for (uint64_t id = 1; id <= kStormTransfers; ++id) {
      opens.push_back(test::openFileRequest(id, big_, 1));
    }
    headset.send(test::joined(opens));
    for (int64_t round = 0; round < 40; ++round) {
      std::vector<std::vector<uint8_t>> seeks;
      for (uint64_t id = 1; id <= kStormTransfers; ++id) {
        const int64_t pos = (round * 37 + static_cast<int64_t>(id)) % 1024 * kMiB;
        seeks.push_back(test::updateWindowRequest(id, 1, pos, pos + 512 * kMiB));
      }
      headset.send(test::joined(seeks));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    drain_ = std::move(drain);
  }

  // Ends what an attack left running on its headset.
  void endAttack() {
    draining_ = false;
    if (drain_.joinable()) drain_.join();
  }

  void TearDown() override {
    endAttack();
    SessionFixture::TearDown();
  }

  std::atomic<bool> draining_{false};
  std::thread drain_;
  int32_t empty_ = 0;
  int32_t vanished_ = 0;
  int32_t big_ = 0;
  int32_t film_ = 0;
};

TEST_F(StarvationTest, AnotherHeadsetStreamsAfterEachAttempt) {
  ChunkPool::setLimitsForTests(kChunks, kMaxQueuedChunksPerTransfer);
  ChunkPool::setDeviceLimitForTests(kShare);
  startThreads();
  const struct {
    const char* name;
    std::function<void(test::TestHeadset&)> attack;
    size_t filesOpen;  // what the attack may keep open: the files that stream
  } attacks[] = {
      {"empty file", [this](test::TestHeadset& h) { openFailingWithSeeks(h, empty_, 600); }, 0},
      {"vanished file", [this](test::TestHeadset& h) { openFailingWithSeeks(h, vanished_, 600); },
       0},
      {"seek storm", [this](test::TestHeadset& h) { seekStorm(h); }, kStormTransfers},
  };
  int n = 0;
  for (const auto& row : attacks) {
    SCOPED_TRACE(row.name);
    const std::string attacker = "attacker-" + std::to_string(n);
    const size_t descriptors = test::openDescriptors();
    // Both ends of the connection are in this process.
    std::unique_ptr<test::TestHeadset> headset = connect(attacker);
    row.attack(*headset);
    EXPECT_LE(test::openDescriptors(), descriptors + 2 + row.filesOpen);
    EXPECT_LE(ChunkPool::heldFor(serialOf(attacker)), kShare);
    ASSERT_NO_FATAL_FAILURE(expectServed("served-" + std::to_string(n)));
    EXPECT_LE(ChunkPool::heldFor(serialOf(attacker)), kShare);
    EXPECT_LE(ChunkPool::created(), kChunks);
    endAttack();
    ++n;
  }
}

// While every chunk is held, a transfer that waits for one keeps no file open, and it streams
// once chunks are free again.
TEST_F(StarvationTest, TransfersWaitingForAChunkHoldNoOpenFile) {
  constexpr size_t kBudget = 8;
  constexpr uint64_t kWaiting = 40;
  ChunkPool::setLimitsForTests(kBudget, kMaxQueuedChunksPerTransfer);
  ChunkPool::setDeviceLimitForTests(kBudget);
  const int32_t clip = folder_.addFile("clip.mkv", 100000);
  startThreads();
  std::unique_ptr<test::TestHeadset> stalled = connect("stalled", kSmallReceiveBuffer);
  stalled->send(test::openFileRequest(1, big_, 1));
  ASSERT_TRUE(stalled->readFileData(kSessionWaitMs));
  stalled->send(test::updateWindowRequest(1, 0, 0, kBigFile));
  ASSERT_TRUE(test::waitUntil(
      [] { return ChunkPool::created() == kBudget && ChunkPool::pooled() == 0; },
      kSessionWaitMs));

  // The sender is busy with the stalled headset for a while: this one's catalogue can wait.
  const size_t descriptors = test::openDescriptors();
  std::unique_ptr<test::TestHeadset> waiting = connect("waiting", 0, false);
  std::vector<std::vector<uint8_t>> opens;
  for (uint64_t id = 1; id <= kWaiting; ++id) opens.push_back(test::openFileRequest(id, clip, 0));
  waiting->send(test::joined(opens));
  ASSERT_TRUE(test::waitUntil([] { return recordsOf("waiting") == kWaiting; }, kSessionWaitMs));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // several reader passes
  EXPECT_LE(test::openDescriptors(), descriptors + 2);  // the connection's two ends
  ASSERT_EQ(ChunkPool::pooled(), 0u) << "the budget was free again before the check";

  stalled.reset();
  std::vector<uint64_t> streamed;
  while (streamed.size() < kWaiting) {
    const std::optional<test::FileData> data = waiting->readFileData(kSessionWaitMs);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->offset, 0);
    EXPECT_EQ(data->count, 100000);
    streamed.push_back(data->transferId);
  }
  std::sort(streamed.begin(), streamed.end());
  EXPECT_EQ(std::unique(streamed.begin(), streamed.end()), streamed.end());
}

// A seek moves only a transfer that streams, and only to a position in the file or past its
// end; otherwise it changes nothing, so it cannot hold back an open-failure message nor drop
// what was read ahead. A seek that does apply gives back what was read ahead.
TEST(SeekTest, OnlyATransferThatStreamsSeeks) {
  test::SharedFolder folder;
  const int32_t film = folder.addFile("film.mkv", 10);
  Device device;
  const auto carryOut = [&](const std::vector<uint8_t>& bytes) {
    MutexLock lock(devicesMutex);
    device.rxBuffer.insert(device.rxBuffer.end(), bytes.begin(), bytes.end());
    return processDeviceMessages(&device);
  };
  ASSERT_TRUE(carryOut(test::openFileRequest(1, film, 0)));
  Transfer* transfer = nullptr;
  {
    MutexLock lock(devicesMutex);
    transfer = device.transfersById.at(1);
  }
  constexpr int64_t kTo = 50 * kMiB;
  const struct {
    const char* name;
    int32_t state;
    bool failurePending;
    int64_t pos;
    bool seeks;
  } cases[] = {
      {"opening", kTransferOpenRequested, false, kTo, false},
      {"open failed", kTransferClosed, true, kTo, false},
      {"closing", kTransferCloseRequested, false, kTo, false},
      {"streaming", kTransferStreaming, false, kTo, true},
      {"streaming, to the start", kTransferStreaming, false, 0, true},
      {"streaming, before the start", kTransferStreaming, false, -1, false},
      {"streaming, far before the start", kTransferStreaming, false,
       std::numeric_limits<int64_t>::min(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Chunk* readAhead = ChunkPool::takeOrCreate();
    {
      MutexLock lock(transfer->mutex);
      transfer->state = c.state;
      transfer->failurePending = c.failurePending;
      transfer->size = 100 * kMiB;
      transfer->sendPos = kMiB;
      transfer->windowEnd = 10 * kMiB;
      transfer->seekPending = 0;
      transfer->queue.push_back(readAhead);
    }
    ASSERT_TRUE(carryOut(test::updateWindowRequest(1, 1, c.pos, 60 * kMiB)));
    MutexLock lock(transfer->mutex);
    EXPECT_EQ(transfer->seekPending, c.seeks ? 1 : 0);
    EXPECT_EQ(transfer->sendPos, c.seeks ? c.pos : kMiB);
    EXPECT_EQ(transfer->windowEnd, c.seeks ? 60 * kMiB : 10 * kMiB);
    EXPECT_EQ(transfer->failurePending, c.failurePending);
    EXPECT_EQ(transfer->queue.empty(), c.seeks);
    transfer->returnQueuedChunks();
  }
  MutexLock lock(devicesMutex);
  for (Transfer* t : device.transfers) t->close();
}

// An id that the headset's catalogue held but the engine's no longer lists gets the open-failure
// message, and no record.
class StaleIdTest : public test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    auto* extensions = new std::vector<std::string>(mediaExtensionsInBuildOrder());
    sortByteWise(*extensions);
    mediaExtensions.store(extensions, std::memory_order_release);
  }

  // Lists what the shared folders hold now, as a catalogue pass does.
  static void rebuildCatalogue() {
    {
      MutexLock lock(resourcesMutex);
      catalogueUpToDate = false;
    }
    ASSERT_TRUE(runCataloguePass());
  }

  static void writeFile(const std::string& path, size_t bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const std::vector<char> zeros(bytes, 'x');
    ASSERT_EQ(std::fwrite(zeros.data(), 1, zeros.size(), file), zeros.size());
    std::fclose(file);
  }
};

TEST_F(StaleIdTest, OpenFileOfAnIdNoLongerListedGetsTheOpenFailureMessage) {
  test::SharedFolder other;
  writeFile(folder_.pathOf("clip.mp4"), 5000);
  writeFile(other.pathOf("gone.mkv"), 5000);
  rebuildCatalogue();
  const auto renamed = static_cast<int32_t>(getPathId(folder_.pathOf("clip.mp4")));
  const auto unshared = static_cast<int32_t>(getPathId(other.pathOf("gone.mkv")));
  // Renamed and refreshed: a headset that has not taken the new catalogue yet still names the
  // old id.
  ASSERT_EQ(::rename(folder_.pathOf("clip.mp4").c_str(), folder_.pathOf("clap.mp4").c_str()), 0);
  refreshFolderResource(folder_.resourceId());
  removeResource(other.resourceId());
  rebuildCatalogue();
  const auto current = static_cast<int32_t>(getPathId(folder_.pathOf("clap.mp4")));
  startThreads();

  const struct {
    const char* name;
    int32_t pathId;
  } cases[] = {
      {"renamed after a refresh", renamed},
      {"below a folder no longer shared", unshared},
      {"never given out", static_cast<int32_t>(highestPathId() + 1000)},
      {"zero", 0},
  };
  std::unique_ptr<test::TestHeadset> headset = connect("quest");
  uint64_t id = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    headset->send(test::openFileRequest(++id, c.pathId, 0));
    EXPECT_EQ(test::readOpenFailures(*headset, 1, kSessionWaitMs), std::vector<uint64_t>{id});
    EXPECT_EQ(transferRecordsForTests(), 0u);
  }

  // A transfer that streams and is opened again on a stale id stops, and is answered.
  headset->send(test::openFileRequest(1, current, 0));
  const std::optional<test::FileData> data = headset->readFileData(kSessionWaitMs);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->count, 5000);
  headset->send(test::openFileRequest(1, renamed, 0));
  EXPECT_EQ(test::readOpenFailures(*headset, 1, kSessionWaitMs), std::vector<uint64_t>{1});
  EXPECT_TRUE(test::waitUntil([] { return transferRecordsForTests() == 0; }, kSessionWaitMs));
  EXPECT_TRUE(headset->quietFor(300));
}

}  // namespace
}  // namespace pontabo
