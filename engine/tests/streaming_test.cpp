// File streaming over real sessions: a test headset in the headset namespace opens shared
// files and checks every FileData message it gets against the file's bytes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "engine_state.h"
#include "support/netns.h"
#include "support/test_headset.h"

namespace pontabo {
namespace {

constexpr int64_t kMiB = 1048576;
constexpr int kWaitMs = 10000;

class StreamingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::insidePrivateNamespaces()) << "run under netns-run";
    test::publishCatalogue({1, 2, 3});
    answered_ = folder_.addFile("answered.mp4", 0);
    threads_ = std::make_unique<test::SessionThreads>();
    headset_ = std::make_unique<test::TestHeadset>(listener_, receiveBuffer());
    headset_->hello("quest-1");
    const std::optional<test::Frame> catalogue = headset_->readFrame(kWaitMs);
    ASSERT_TRUE(catalogue);
    ASSERT_EQ(catalogue->type, kMessageCatalogue);
  }
  void TearDown() override {
    headset_.reset();
    threads_.reset();
    chunkQueuedHook.store(nullptr);
  }

  // The headset's SO_RCVBUF; 0 leaves the system's.
  virtual int receiveBuffer() const { return 0; }

  // Reads `count` FileData messages of `transferId`, checking that they follow each other from
  // `offset` on and carry the file's bytes.
  void expectChunks(uint64_t transferId, int64_t offset, int count, int64_t fileSize) {
    for (int i = 0; i < count; ++i) {
      SCOPED_TRACE("chunk " + std::to_string(i));
      const std::optional<test::FileData> data = headset_->readFileData(kWaitMs);
      ASSERT_TRUE(data);
      EXPECT_EQ(data->transferId, transferId);
      EXPECT_EQ(data->offset, offset);
      const int64_t expected = std::min(kMiB, fileSize - offset);
      ASSERT_EQ(data->count, expected);
      EXPECT_EQ(data->length, 28 + data->count);
      ASSERT_EQ(static_cast<int64_t>(data->bytes.size()), expected);
      EXPECT_TRUE(test::matchesPattern(data->bytes, offset));
      offset += data->count;
    }
  }

  // What the test looks at in a transfer, read under its lock. A record that has finished is
  // freed: its transfer counts as closed.
  struct TransferLook {
    int32_t state = 0;
    int64_t windowEnd = 0;
    int32_t seekPending = 0;
    int64_t lastQueuedOffset = -1;  // -1: nothing queued
  };
  static TransferLook lookAt(uint64_t transferId) {
    MutexLock lock(devicesMutex);
    TransferLook look;
    const auto& records = devices->front()->transfersById;
    const auto it = records.find(transferId);
    if (it == records.end()) {
      look.state = kTransferClosed;
      return look;
    }
    Transfer* transfer = it->second;
    MutexLock transferLock(transfer->mutex);
    look.state = transfer->state;
    look.windowEnd = transfer->windowEnd;
    look.seekPending = transfer->seekPending;
    if (!transfer->queue.empty()) look.lastQueuedOffset = transfer->queue.back()->offset;
    return look;
  }
  static int32_t transferState(uint64_t transferId) { return lookAt(transferId).state; }

  // True when nothing arrives for `ms`, with a positive barrier after it.
  bool quietFor(int ms) { return headset_->quietThenAnswered(ms, answered_); }

  test::SharedFolder folder_;
  int32_t answered_ = 0;  // an empty listed file: its OpenFile is answered by an open failure
  test::SessionListener listener_;
  std::unique_ptr<test::SessionThreads> threads_;
  std::unique_ptr<test::TestHeadset> headset_;
};

TEST_F(StreamingTest, WindowHoldsTheReaderUntilTheHeadsetWidensIt) {
  const int64_t size = 25 * kMiB;
  const int32_t id = folder_.addFile("film.mkv", size);
  headset_->send(test::openFileRequest(7, id, 0));
  expectChunks(7, 0, 10, size);
  EXPECT_TRUE(quietFor(600));  // the first window is 10 MiB

  headset_->send(test::updateWindowRequest(7, 0, 0, 20 * kMiB));
  expectChunks(7, 10 * kMiB, 10, size);
  EXPECT_TRUE(quietFor(600));

  // An end below the window leaves it as it is; an end beyond the file stops at its end.
  headset_->send(test::updateWindowRequest(7, 0, 0, 5 * kMiB));
  EXPECT_TRUE(quietFor(400));
  headset_->send(test::updateWindowRequest(7, 0, 0, 100 * kMiB));
  expectChunks(7, 20 * kMiB, 5, size);
  EXPECT_TRUE(quietFor(400));
}

TEST_F(StreamingTest, LastChunkCarriesTheRestOfTheFile) {
  const int64_t size = kMiB + kMiB / 2;
  const int32_t id = folder_.addFile("short.mp4", size);
  headset_->send(test::openFileRequest(1, id, 0));
  expectChunks(1, 0, 2, size);  // 1048576 bytes, then 524288 with length 28 + 524288
  EXPECT_TRUE(quietFor(400));
}

// The open-failure message for transfer id 0x11223344556677xx, from the message layout: magic,
// length 28, FileData, version, the id, offset 0, count 0.
std::vector<uint8_t> openFailureFrame(uint8_t lowIdByte) {
  return {0x17, 0xE6, 0x6E, 0x05, 0x1C, 0x00, 0x00, 0x00, 0x70, 0x52, 0xDF, 0x17,
          0x01, 0x00, 0x10, 0x00, lowIdByte, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,
          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
}

TEST_F(StreamingTest, FilesThatCannotBeStreamedGetTheOpenFailureMessage) {
  const int32_t film = folder_.addFile("film.mkv", kMiB);
  const struct {
    const char* name;
    int (*replace)(const char* path);  // what takes the listed file's place; null: nothing
    int64_t size;
  } cases[] = {
      {"empty", nullptr, 0},
      {"missing", [](const char* path) { return ::unlink(path); }, 10},
      {"pipe", [](const char* path) { return ::unlink(path) | ::mkfifo(path, 0644); }, 10},
      {"directory", [](const char* path) { return ::unlink(path) | ::mkdir(path, 0755); }, 10},
  };
  uint8_t lowIdByte = 0x01;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string(c.name) + ".mkv";
    const int32_t id = folder_.addFile(name, c.size);
    const std::string path = folder_.pathOf(name);
    if (c.replace != nullptr) {
      ASSERT_EQ(c.replace(path.c_str()), 0);
    }
    const uint64_t transferId = 0x1122334455667700u | lowIdByte;
    headset_->send(test::openFileRequest(transferId, id, 0));
    const std::optional<test::Frame> frame = headset_->readFrame(kWaitMs);
    // Lets go of a reader that waits for the pipe's writer.
    const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->bytes, openFailureFrame(lowIdByte));
    EXPECT_TRUE(test::waitUntil([&] { return transferState(transferId) == kTransferClosed; },
                                kWaitMs));
    ++lowIdByte;
  }
  // Nothing else came, and the reader goes on serving files.
  headset_->send(test::openFileRequest(1, film, 0));
  expectChunks(1, 0, 1, kMiB);
}

// A whole FileData message, from the message layout: magic, length 28 + 5, FileData, version,
// transfer id, offset 0, count 5, then the file's five bytes (patternByte(0) to (4)).
TEST_F(StreamingTest, SmallFileComesAsOneMessagePinnedByteForByte) {
  const int32_t id = folder_.addFile("tiny.mp4", 5);
  headset_->send(test::openFileRequest(0x1122334455667788u, id, 0));
  const std::optional<test::Frame> frame = headset_->readFrame(kWaitMs);
  ASSERT_TRUE(frame);
  const std::vector<uint8_t> expected = {
      0x17, 0xE6, 0x6E, 0x05, 0x21, 0x00, 0x00, 0x00, 0x70, 0x52, 0xDF, 0x17,
      0x01, 0x00, 0x10, 0x00, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00,
      0x00, 0xEF, 0xDE, 0xCD, 0xBC,
  };
  EXPECT_EQ(frame->bytes, expected);
  EXPECT_TRUE(quietFor(400));
}

// Small socket buffers on both ends: while the headset reads nothing, at most the chunk that
// the sender is writing is on its way, and the rest of the read-ahead waits in the transfer's
// queue, where a seek must discard it.
class SmallBufferStreamingTest : public StreamingTest {
 protected:
  int receiveBuffer() const override { return 65536; }
};

TEST_F(SmallBufferStreamingTest, SeekDiscardsWhatWasReadAheadAndGoesOnFromTheNewPosition) {
  {
    MutexLock lock(devicesMutex);
    const int room = 65536;
    ASSERT_EQ(::setsockopt(devices->front()->socket, SOL_SOCKET, SO_SNDBUF, &room, sizeof room),
              0);
  }
  const int64_t size = 120 * kMiB;
  const int32_t id = folder_.addSparseFile("long.mkv", size, 100 * kMiB, 10 * kMiB);
  headset_->send(test::openFileRequest(9, id, 0));
  const std::optional<test::FileData> first = headset_->readFileData(kWaitMs);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->offset, 0);
  // The reader has read its window ahead: chunks up to 9 MiB wait, unsent.
  ASSERT_TRUE(test::waitUntil(
      [] { return lookAt(9).lastQueuedOffset == 9 * kMiB; },
      kWaitMs));

  headset_->send(test::updateWindowRequest(9, 1, 100 * kMiB, 110 * kMiB));
  ASSERT_TRUE(test::waitUntil(
      [] {
        const TransferLook look = lookAt(9);
        return look.windowEnd == 110 * kMiB && look.seekPending == 0;
      },
      kWaitMs));

  // Only the chunk that was on its way when the seek came may still arrive.
  std::optional<test::FileData> data = headset_->readFileData(kWaitMs);
  int before = 0;
  while (data && data->offset < 100 * kMiB) {
    EXPECT_EQ(data->offset, kMiB);
    ++before;
    data = headset_->readFileData(kWaitMs);
  }
  EXPECT_LE(before, 1);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->offset, 100 * kMiB);
  EXPECT_TRUE(test::matchesPattern(data->bytes, 100 * kMiB));
  expectChunks(9, 101 * kMiB, 9, size);
  EXPECT_TRUE(quietFor(400));
}

// The reader's own order, as it queues chunks (the order of arrival also depends on when the
// sender takes each one).
std::mutex readOrderMutex;
std::vector<uint64_t> readOrder;
void recordRead(uint64_t transferId, int64_t /*offset*/) {
  std::lock_guard lock(readOrderMutex);
  readOrder.push_back(transferId);
}

TEST_F(StreamingTest, PriorityTransfersGoFirst) {
  const int32_t plain = folder_.addFile("plain.mkv", 25 * kMiB);
  const int32_t urgent = folder_.addFile("urgent.mkv", 5 * kMiB);
  chunkQueuedHook.store(recordRead);
  // Both requests in one write: the receiver creates both transfers in one go.
  std::vector<uint8_t> both = test::openFileRequest(1, plain, 0);
  const std::vector<uint8_t> second = test::openFileRequest(2, urgent, 1);
  both.insert(both.end(), second.begin(), second.end());
  headset_->send(both);

  std::map<uint64_t, int64_t> next;
  for (int i = 0; i < 15; ++i) {
    const std::optional<test::FileData> data = headset_->readFileData(kWaitMs);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->offset, next[data->transferId]);
    EXPECT_TRUE(test::matchesPattern(data->bytes, data->offset));
    next[data->transferId] = data->offset + data->count;
  }
  EXPECT_EQ(next[2], 5 * kMiB);
  EXPECT_EQ(next[1], 10 * kMiB);
  // The priority transfer's window is its whole file (5 MiB, under the 30 MiB of priority):
  // all five of its chunks are read before the first of the plain one.
  std::lock_guard lock(readOrderMutex);
  const std::vector<uint64_t> expected = {2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(readOrder, expected);
}

TEST_F(StreamingTest, ClosedTransferStopsAndCanBeOpenedAgain) {
  const int32_t id = folder_.addFile("again.mkv", 3 * kMiB);
  headset_->send(test::openFileRequest(5, id, 0));
  expectChunks(5, 0, 3, 3 * kMiB);
  headset_->send(test::closeFileRequest(5));
  ASSERT_TRUE(test::waitUntil([&] { return transferState(5) == kTransferClosed; }, kWaitMs));
  headset_->send(test::openFileRequest(5, id, 0));
  expectChunks(5, 0, 3, 3 * kMiB);
}

}  // namespace
}  // namespace pontabo
