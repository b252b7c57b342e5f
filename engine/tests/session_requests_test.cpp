// The hello parser and the requests of a device, carried out straight on a Device record
// (no sockets): transfer windows, reopening a record, and a device that runs out of room for
// transfer records.

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "catalogue.h"
#include "chunk_pool.h"
#include "engine.h"
#include "session_protocol.h"
#include "support/test_headset.h"

namespace pontabo {
namespace {

TEST(HelloTest, ReadsWhatTheFirstReceiveHolds) {
  const std::vector<uint8_t> full = test::helloBytes("guid-1", "Quest 3");
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t magic;
    const char* guid;
    const char* headsetName;
  } cases[] = {
      {"whole", full, kHelloMagic, "guid-1", "Quest 3"},
      {"cut in the name", {full.begin(), full.end() - 3}, kHelloMagic, "guid-1", "Ques"},
      {"cut in the guid", {full.begin(), full.begin() + 16}, kHelloMagic, "guid", ""},
      {"magic only", {full.begin(), full.begin() + 4}, kHelloMagic, "", ""},
      {"short magic", {full.begin(), full.begin() + 2}, 0x85B1, "", ""},
      {"nothing", {}, 0, "", ""},
      {"other magic", test::helloBytes("g", "n", 0x1234), 0x1234, "g", "n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Hello hello = parseHello(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(hello.magic, c.magic);
    EXPECT_EQ(hello.guid, c.guid);
    EXPECT_EQ(hello.name, c.headsetName);
  }
}

class DeviceRequestsTest : public ::testing::Test {
 protected:
  ~DeviceRequestsTest() override {
    MutexLock lock(devicesMutex);
    for (Transfer* transfer : device_->transfers) transfer->close();
  }

  bool carryOut(const std::vector<uint8_t>& bytes) {
    MutexLock lock(devicesMutex);
    device_->rxBuffer.insert(device_->rxBuffer.end(), bytes.begin(), bytes.end());
    return processDeviceMessages(device_.get());
  }

  Transfer* transfer(uint64_t id) {
    MutexLock lock(devicesMutex);
    const auto it = device_->transfersById.find(id);
    return it == device_->transfersById.end() ? nullptr : it->second;
  }

  size_t transferCount() {
    MutexLock lock(devicesMutex);
    return device_->transfers.size();
  }

  std::unique_ptr<Device> device_ = std::make_unique<Device>();
};

TEST_F(DeviceRequestsTest, WindowOnlyGrowsUnlessTheHeadsetSeeks) {
  ASSERT_TRUE(carryOut(test::openFileRequest(1, 0, 0)));
  Transfer* t = transfer(1);
  ASSERT_NE(t, nullptr);
  {
    MutexLock lock(t->mutex);
    EXPECT_EQ(t->state, kTransferOpenRequested);
    EXPECT_EQ(t->path, "");  // an id without path
    t->size = 100;
    t->windowEnd = 50;
  }
  const struct {
    const char* name;
    int32_t seek;
    int64_t pos;
    int64_t end;
    int64_t sendPos;
    int64_t windowEnd;
    int32_t seekPending;
  } steps[] = {
      {"smaller end", 0, 0, 10, 0, 50, 0},
      {"larger end", 0, 0, 70, 0, 70, 0},
      {"beyond the size", 0, 0, 500, 0, 100, 0},
      {"seek narrows", 1, 20, 40, 20, 40, 1},
      {"seek past the end", 2, 90, 400, 90, 100, 1},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    ASSERT_TRUE(carryOut(test::updateWindowRequest(1, s.seek, s.pos, s.end)));
    MutexLock lock(t->mutex);
    EXPECT_EQ(t->sendPos, s.sendPos);
    EXPECT_EQ(t->windowEnd, s.windowEnd);
    EXPECT_EQ(t->seekPending, s.seekPending);
  }
  ASSERT_TRUE(carryOut(test::updateWindowRequest(2, 0, 0, 90)));  // no such transfer
  ASSERT_TRUE(carryOut(test::closeFileRequest(1)));
  MutexLock lock(t->mutex);
  EXPECT_EQ(t->state, kTransferCloseRequested);
  EXPECT_EQ(t->seekPending, 0);
}

TEST_F(DeviceRequestsTest, OpeningARecordAgainDropsWhatItHeldOfTheOldFile) {
  ASSERT_TRUE(carryOut(test::openFileRequest(1, 0, 0)));
  Transfer* t = transfer(1);
  {
    MutexLock lock(t->mutex);
    t->state = kTransferStreaming;
    t->sendPos = 3;
    t->windowEnd = 9;
    t->queue.push_back(ChunkPool::takeOrCreate());
  }
  ASSERT_TRUE(carryOut(test::openFileRequest(1, 0, 1)));
  EXPECT_EQ(transferCount(), 1u);
  MutexLock lock(t->mutex);
  EXPECT_TRUE(t->queue.empty());
  EXPECT_EQ(t->windowEnd, 0);
  EXPECT_EQ(t->state, kTransferOpenRequested);
  EXPECT_EQ(t->priority, 1);
}

TEST_F(DeviceRequestsTest, ShortAndUnknownRequestsAreConsumed) {
  std::vector<uint8_t> bytes = test::requestBytes(0x99999999, {1, 2, 3});
  const std::vector<uint8_t> typeless = {0xAA, 0xE6, 0x59, 0x07, 2, 0, 0, 0, 1, 2};
  bytes.insert(bytes.end(), typeless.begin(), typeless.end());
  const std::vector<uint8_t> open = test::openFileRequest(4, 0, 0);
  bytes.insert(bytes.end(), open.begin(), open.end());
  ASSERT_TRUE(carryOut(bytes));
  EXPECT_NE(transfer(4), nullptr);
  MutexLock lock(devicesMutex);
  EXPECT_TRUE(device_->rxBuffer.empty());
}

// Fills the device's list with records for ids 1..kMaxTransfersPerDevice, all without a path.
class FullDeviceTest : public DeviceRequestsTest {
 protected:
  void SetUp() override {
    std::vector<uint8_t> bytes;
    for (uint64_t id = 1; id <= kMaxTransfersPerDevice; ++id) {
      const std::vector<uint8_t> open = test::openFileRequest(id, 0, 0);
      bytes.insert(bytes.end(), open.begin(), open.end());
    }
    ASSERT_TRUE(carryOut(bytes));
    ASSERT_EQ(transferCount(), kMaxTransfersPerDevice);
    MutexLock lock(devicesMutex);
    records_ = device_->transfers.data();
  }

  void setAll(int32_t state) {
    MutexLock lock(devicesMutex);
    for (Transfer* t : device_->transfers) {
      MutexLock transferLock(t->mutex);
      t->state = state;
    }
  }

  Transfer* const* records_ = nullptr;
};

TEST_F(FullDeviceTest, NewTransferTakesOverAFinishedRecordWithoutMovingTheList) {
  ASSERT_TRUE(carryOut(test::openFileRequest(kMaxTransfersPerDevice + 1, 0, 0)));
  EXPECT_EQ(transferCount(), kMaxTransfersPerDevice);
  EXPECT_EQ(transfer(kMaxTransfersPerDevice + 1), records_[0]);
  EXPECT_EQ(transfer(1), nullptr);
  ASSERT_TRUE(carryOut(test::openFileRequest(kMaxTransfersPerDevice + 2, 0, 0)));
  EXPECT_EQ(transfer(kMaxTransfersPerDevice + 2), records_[1]);  // in turns
  MutexLock lock(devicesMutex);
  EXPECT_EQ(device_->transfers.data(), records_);
}

TEST_F(FullDeviceTest, ClosedRecordIsTakenOverOnlyOnceItsQueueIsEmpty) {
  setAll(kTransferStreaming);
  const uint64_t fresh = kMaxTransfersPerDevice + 1;
  ASSERT_TRUE(carryOut(test::openFileRequest(fresh, 0, 0)));
  EXPECT_EQ(transfer(fresh), nullptr);  // nothing has finished: ignored
  EXPECT_EQ(transferCount(), kMaxTransfersPerDevice);

  Transfer* closed = records_[500];
  Chunk* failure = ChunkPool::takeOrCreate();
  {
    MutexLock lock(closed->mutex);
    closed->state = kTransferClosed;
    closed->queue.push_back(failure);  // an open-failure message not sent yet
  }
  ASSERT_TRUE(carryOut(test::openFileRequest(fresh, 0, 0)));
  EXPECT_EQ(transfer(fresh), nullptr);
  {
    MutexLock lock(closed->mutex);
    closed->queue.clear();
  }
  ChunkPool::put(failure);
  ASSERT_TRUE(carryOut(test::openFileRequest(fresh, 0, 0)));
  EXPECT_EQ(transfer(fresh), closed);
  EXPECT_EQ(transfer(501), nullptr);
  EXPECT_NE(transfer(502), nullptr);
}

// A file named many times, in one request and in the next, is removed and recorded for the
// catalogue's rescan once: the record of deleted paths does not grow with the request.
TEST_F(DeviceRequestsTest, FileNamedManyTimesForDeletionIsRecordedOnce) {
  test::SharedFolder folder;
  const int32_t id = folder.addFile("twice.mp4", 10);
  setDeletable(1);
  const std::vector<int32_t> repeated(100000, id);
  ASSERT_TRUE(carryOut(test::deleteFilesRequest(repeated)));
  ASSERT_TRUE(carryOut(test::deleteFilesRequest({id, id})));
  EXPECT_NE(::access(folder.pathOf("twice.mp4").c_str(), F_OK), 0);
  {
    MutexLock lock(resourcesMutex);
    EXPECT_EQ(*deletedPaths, std::vector<std::string>{folder.pathOf("twice.mp4")});
    EXPECT_FALSE(catalogueUpToDate);
  }

  // Once the catalogue builder has taken the record over, a new deletion is recorded again.
  ASSERT_TRUE(takeCatalogueSnapshot());
  ASSERT_TRUE(carryOut(test::deleteFilesRequest({id, id})));
  MutexLock lock(resourcesMutex);
  EXPECT_EQ(*deletedPaths, std::vector<std::string>{folder.pathOf("twice.mp4")});
}

}  // namespace
}  // namespace pontabo
