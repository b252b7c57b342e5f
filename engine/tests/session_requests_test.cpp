// The hello parser and the requests of a device, carried out straight on a Device record
// (no sockets): transfer windows, reopening a record, and a device that runs out of room for
// transfer records.

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "catalogue.h"
#include "chunk_pool.h"
#include "delete_files.h"
#include "engine.h"
#include "session_limits.h"
#include "session_protocol.h"
#include "support/test_headset.h"

namespace pontabo {
namespace {

// The parser must make do with a hello cut anywhere: it returns the characters that came and
// leaves later fields empty. In "cut in the guid" 16 bytes end after "guid", so the guid's text
// starts at byte 12. With two bytes the magic's missing high bytes read as zero, giving 0x85B1. A
// foreign magic is returned with the other fields, so rejecting it is left to the caller.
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
    // For the "nothing" case data() may be null, so the parser has to go by the size.
    const Hello hello = parseHello(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(hello.magic, c.magic);
    EXPECT_EQ(hello.guid, c.guid);
    EXPECT_EQ(hello.name, c.headsetName);
  }
}

// Drives a Device that has no socket and no reader or sender thread, so a record changes only
// through carryOut or by the test's own hand. The member order matters: film_ is made from
// folder_, and device_ is destroyed before the folder.
class DeviceRequestsTest : public ::testing::Test {
 protected:
  // The body runs before the members are destroyed, so the device and its list of transfers still
  // exist here.
  ~DeviceRequestsTest() override {
    MutexLock lock(devicesMutex);
    for (Transfer* transfer : device_->transfers) transfer->close();
  }

  // Appends the bytes to rxBuffer as a receive would and lets the engine parse them. The result is
  // false when the engine finds the framing broken.
  bool carryOut(const std::vector<uint8_t>& bytes) {
    bool intact = false;
    {
      MutexLock lock(devicesMutex);
      device_->rxBuffer.insert(device_->rxBuffer.end(), bytes.begin(), bytes.end());
      intact = processDeviceMessages(device_.get());
    }
    // Called with devicesMutex released; when carryOut returns, the deletions asked for have been
    // dealt with too.
    runDeleteRequests(device_.get());
    return intact;
  }

  // Returns null for an id without a record. Callers keep the pointer after devicesMutex is
  // released, and must lock the record's own mutex to touch its fields.
  Transfer* transfer(uint64_t id) {
    MutexLock lock(devicesMutex);
    const auto it = device_->transfersById.find(id);
    return it == device_->transfersById.end() ? nullptr : it->second;
  }

  size_t transferCount() {
    MutexLock lock(devicesMutex);
    return device_->transfers.size();
  }

  test::SharedFolder folder_;
  const int32_t film_ = folder_.addFile("film.mkv", 10);
  std::unique_ptr<Device> device_ = std::make_unique<Device>();
};

TEST_F(DeviceRequestsTest, WindowOnlyGrowsUnlessTheHeadsetSeeks) {
  ASSERT_TRUE(carryOut(test::openFileRequest(1, film_, 0)));
  Transfer* t = transfer(1);
  ASSERT_NE(t, nullptr);
  {
    MutexLock lock(t->mutex);
    EXPECT_EQ(t->state, kTransferOpenRequested);
    EXPECT_EQ(t->path, folder_.pathOf("film.mkv"));
    t->state = kTransferStreaming;  // as the reader leaves it once the file is open
    // Set by hand and unrelated to the 10-byte file: the window is capped by the size in the
    // record.
    t->size = 100;
    t->windowEnd = 50;
  }
  // The steps build on each other in this order. From 50, an end of 10 is ignored, 70 is taken and
  // 500 is cut to the size, 100. Only a seek may lower the end, here to 40; the last seek asks for
  // 400 and is cut to 100 again. Seek values 1 and 2 both leave seekPending at 1.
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
    // Taken only after carryOut, because carrying out the request works on this same record.
    MutexLock lock(t->mutex);
    EXPECT_EQ(t->sendPos, s.sendPos);
    EXPECT_EQ(t->windowEnd, s.windowEnd);
    EXPECT_EQ(t->seekPending, s.seekPending);
  }
  ASSERT_TRUE(carryOut(test::updateWindowRequest(2, 0, 0, 90)));  // no such transfer
  ASSERT_TRUE(carryOut(test::closeFileRequest(1)));
  MutexLock lock(t->mutex);
  EXPECT_EQ(t->state, kTransferCloseRequested);
  // The last seek left this at 1, so closing must have dropped the pending seek.
  EXPECT_EQ(t->seekPending, 0);
}

TEST_F(DeviceRequestsTest, OpeningARecordAgainDropsWhatItHeldOfTheOldFile) {
  ASSERT_TRUE(carryOut(test::openFileRequest(1, film_, 0)));
  Transfer* t = transfer(1);
  {
    MutexLock lock(t->mutex);
    t->state = kTransferStreaming;
    t->sendPos = 3;
    t->windowEnd = 9;
    // The test keeps no pointer to this chunk; emptying the queue is up to the reopening.
    t->queue.push_back(ChunkPool::takeOrCreate());
  }
  // The same id with priority 1 instead of 0: the existing record is used again, so t stays valid
  // and the count stays 1.
  ASSERT_TRUE(carryOut(test::openFileRequest(1, film_, 1)));
  EXPECT_EQ(transferCount(), 1u);
  MutexLock lock(t->mutex);
  EXPECT_TRUE(t->queue.empty());
  EXPECT_EQ(t->windowEnd, 0);
  EXPECT_EQ(t->state, kTransferOpenRequested);
  EXPECT_EQ(t->priority, 1);
}

TEST_F(DeviceRequestsTest, ShortAndUnknownRequestsAreConsumed) {
  std::vector<uint8_t> bytes = test::requestBytes(0x99999999, {1, 2, 3});
  // A frame whose length of 2 is too short for the four-byte type. The parser must step over
  // exactly 8 + 2 bytes, or the OpenFile behind it would not be found.
  const std::vector<uint8_t> typeless = {0xAA, 0xE6, 0x59, 0x07, 2, 0, 0, 0, 1, 2};
  bytes.insert(bytes.end(), typeless.begin(), typeless.end());
  const std::vector<uint8_t> open = test::openFileRequest(4, film_, 0);
  bytes.insert(bytes.end(), open.begin(), open.end());
  ASSERT_TRUE(carryOut(bytes));
  EXPECT_NE(transfer(4), nullptr);
  MutexLock lock(devicesMutex);
  EXPECT_TRUE(device_->rxBuffer.empty());
}

// Fills the device's list with records for ids 1..transfersPerDevice, all asked to open.
class FullDeviceTest : public DeviceRequestsTest {
 protected:
  void SetUp() override {
    std::vector<uint8_t> bytes;
    for (uint64_t id = 1; id <= full_; ++id) {
      const std::vector<uint8_t> open = test::openFileRequest(id, film_, 0);
      bytes.insert(bytes.end(), open.begin(), open.end());
    }
    ASSERT_TRUE(carryOut(bytes));
    ASSERT_EQ(transferCount(), full_);
    MutexLock lock(devicesMutex);
    // A copy in the order of creation, so records_[i] is the record first opened for id i + 1,
    // whichever id it serves later.
    records_ = device_->transfers;
  }

  // Locks devicesMutex before a record's mutex. Requests are also processed with devicesMutex
  // held, so the opposite order could deadlock.
  void setAll(int32_t state) {
    MutexLock lock(devicesMutex);
    for (Transfer* t : device_->transfers) {
      MutexLock transferLock(t->mutex);
      t->state = state;
    }
  }

  // Counts the OpenFile requests that got no record and are still owed an answer.
  size_t unserved() {
    MutexLock lock(devicesMutex);
    return device_->unservedOpens.size();
  }

  // The limit must be at least 102, as a test below uses records_[100] and expects id 102 to have
  // a record.
  const size_t full_ = sessionLimits().transfersPerDevice;
  std::vector<Transfer*> records_;
};

TEST_F(FullDeviceTest, NewTransferTakesOverAFinishedRecord) {
  setAll(kTransferClosed);
  ASSERT_TRUE(carryOut(test::openFileRequest(full_ + 1, film_, 0)));
  EXPECT_EQ(transferCount(), full_);
  EXPECT_EQ(transfer(full_ + 1), records_[0]);
  // The record now belongs to the new id, so its former id must no longer lead to it.
  EXPECT_EQ(transfer(1), nullptr);
  ASSERT_TRUE(carryOut(test::openFileRequest(full_ + 2, film_, 0)));
  EXPECT_EQ(transfer(full_ + 2), records_[1]);  // in turns
  EXPECT_EQ(unserved(), 0u);
}

TEST_F(FullDeviceTest, ClosedRecordIsTakenOverOnlyOnceNothingIsQueuedOrOwed) {
  setAll(kTransferStreaming);
  const uint64_t fresh = full_ + 1;
  ASSERT_TRUE(carryOut(test::openFileRequest(fresh, film_, 0)));
  EXPECT_EQ(transfer(fresh), nullptr);  // nothing has finished: answered, no record
  EXPECT_EQ(transferCount(), full_);
  EXPECT_EQ(unserved(), 1u);

  Transfer* closed = records_[100];
  // The pointer is kept because clearing the queue later does not give the chunk back; the test
  // does that itself with ChunkPool::put, once the record no longer refers to it.
  Chunk* queued = ChunkPool::takeOrCreate();
  {
    MutexLock lock(closed->mutex);
    closed->state = kTransferClosed;
    closed->queue.push_back(queued);  // not sent yet
  }
  ASSERT_TRUE(carryOut(test::openFileRequest(fresh, film_, 0)));
  EXPECT_EQ(transfer(fresh), nullptr);
  {
    MutexLock lock(closed->mutex);
    closed->queue.clear();
    closed->failurePending = true;  // an open-failure message not sent yet
  }
  ChunkPool::put(queued);
  ASSERT_TRUE(carryOut(test::openFileRequest(fresh, film_, 0)));
  EXPECT_EQ(transfer(fresh), nullptr);
  {
    MutexLock lock(closed->mutex);
    closed->failurePending = false;
  }
  ASSERT_TRUE(carryOut(test::openFileRequest(fresh, film_, 0)));
  // With the queue empty and no failure owed, the one closed record is taken: its old id 101 is
  // gone, while its neighbour 102 still streams.
  EXPECT_EQ(transfer(fresh), closed);
  EXPECT_EQ(transfer(101), nullptr);
  EXPECT_NE(transfer(102), nullptr);
  // One refusal while all were streaming, one for the queued chunk and one for the owed failure.
  // Each adds an entry although the id is the same, and the final success removes none.
  EXPECT_EQ(unserved(), 3u);
}

// A file named many times, in one request and in the next, is removed and recorded for the
// catalogue's rescan once: the record of deleted paths does not grow with the request.
TEST_F(DeviceRequestsTest, FileNamedManyTimesForDeletionIsRecordedOnce) {
  test::SharedFolder folder;
  const int32_t id = folder.addFile("twice.mp4", 10);
  setDeletable(1);
  const std::vector<int32_t> repeated(100000, id);
  ASSERT_TRUE(carryOut(test::deleteFilesRequest(repeated)));
  // The first request has already deleted the file, so this one names a path that is recorded but
  // no longer on disk.
  ASSERT_TRUE(carryOut(test::deleteFilesRequest({id, id})));
  EXPECT_NE(::access(folder.pathOf("twice.mp4").c_str(), F_OK), 0);
  {
    // This scope ends before the snapshot is taken, as that works on the same record of deleted
    // paths.
    MutexLock lock(resourcesMutex);
    EXPECT_EQ(*deletedPaths, std::vector<std::string>{folder.pathOf("twice.mp4")});
    EXPECT_FALSE(catalogueUpToDate);
  }

  // Once the catalogue builder has taken the record over, a new deletion is recorded again.
  ASSERT_TRUE(takeCatalogueSnapshot());
  // The file is long gone from the disk; naming its id is still enough for the path to be
  // recorded.
  ASSERT_TRUE(carryOut(test::deleteFilesRequest({id, id})));
  MutexLock lock(resourcesMutex);
  EXPECT_EQ(*deletedPaths, std::vector<std::string>{folder.pathOf("twice.mp4")});
}

}  // namespace
}  // namespace pontabo
