// File streaming over real sessions: a test headset in the headset namespace opens shared
// files and checks every FileData message it gets against the file's bytes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>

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
    threads_ = std::make_unique<test::SessionThreads>();
    headset_ = std::make_unique<test::TestHeadset>(listener_);
    headset_->hello("quest-1");
    const std::optional<test::Frame> catalogue = headset_->readFrame(kWaitMs);
    ASSERT_TRUE(catalogue);
    ASSERT_EQ(catalogue->type, kMessageCatalogue);
  }
  void TearDown() override {
    headset_.reset();
    threads_.reset();
  }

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

  // A record that has finished is freed: its transfer counts as closed.
  int32_t transferState(uint64_t transferId) {
    MutexLock lock(devicesMutex);
    const auto& records = devices->front()->transfersById;
    const auto it = records.find(transferId);
    if (it == records.end()) return kTransferClosed;
    MutexLock transferLock(it->second->mutex);
    return it->second->state;
  }

  test::SharedFolder folder_;
  test::SessionListener listener_;
  std::unique_ptr<test::SessionThreads> threads_;
  std::unique_ptr<test::TestHeadset> headset_;
};

TEST_F(StreamingTest, WindowHoldsTheReaderUntilTheHeadsetWidensIt) {
  const int64_t size = 25 * kMiB;
  const int32_t id = folder_.addFile("film.mkv", size);
  headset_->send(test::openFileRequest(7, id, 0));
  expectChunks(7, 0, 10, size);
  EXPECT_TRUE(headset_->quietFor(600));  // the first window is 10 MiB

  headset_->send(test::updateWindowRequest(7, 0, 0, 20 * kMiB));
  expectChunks(7, 10 * kMiB, 10, size);
  EXPECT_TRUE(headset_->quietFor(600));

  // An end below the window leaves it as it is; an end beyond the file stops at its end.
  headset_->send(test::updateWindowRequest(7, 0, 0, 5 * kMiB));
  EXPECT_TRUE(headset_->quietFor(400));
  headset_->send(test::updateWindowRequest(7, 0, 0, 100 * kMiB));
  expectChunks(7, 20 * kMiB, 5, size);
  EXPECT_TRUE(headset_->quietFor(400));
}

TEST_F(StreamingTest, LastChunkCarriesTheRestOfTheFile) {
  const int64_t size = kMiB + kMiB / 2;
  const int32_t id = folder_.addFile("short.mp4", size);
  headset_->send(test::openFileRequest(1, id, 0));
  expectChunks(1, 0, 2, size);  // 1048576 bytes, then 524288 with length 28 + 524288
  EXPECT_TRUE(headset_->quietFor(400));
}

TEST_F(StreamingTest, EmptyAndMissingFilesGetTheOpenFailureMessage) {
  const int32_t empty = folder_.addFile("empty.mp4", 0);
  const int32_t missing = folder_.addFile("gone.mp4", 10);
  ASSERT_EQ(::unlink(folder_.pathOf("gone.mp4").c_str()), 0);
  const struct {
    const char* name;
    int32_t pathId;
    uint64_t transferId;
  } cases[] = {{"empty", empty, 3}, {"missing", missing, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    headset_->send(test::openFileRequest(c.transferId, c.pathId, 0));
    const std::optional<test::Frame> frame = headset_->readFrame(kWaitMs);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->magic, kFrameMagic);
    EXPECT_EQ(frame->length, 28);  // 36 bytes in all
    EXPECT_EQ(frame->type, kMessageFileData);
    EXPECT_EQ(frame->version, kProtocolVersion);
    const std::optional<test::FileData> data = test::fileDataOf(*frame);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->transferId, c.transferId);
    EXPECT_EQ(data->offset, 0);
    EXPECT_EQ(data->count, 0);
    EXPECT_TRUE(test::waitUntil([&] { return transferState(c.transferId) == kTransferClosed; },
                                kWaitMs));
  }
  EXPECT_TRUE(headset_->quietFor(400));
}

TEST_F(StreamingTest, SeekDiscardsWhatWasReadAheadAndGoesOnFromTheNewPosition) {
  const int64_t size = 120 * kMiB;
  const int32_t id = folder_.addSparseFile("long.mkv", size, 100 * kMiB, 10 * kMiB);
  headset_->send(test::openFileRequest(9, id, 0));
  const std::optional<test::FileData> first = headset_->readFileData(kWaitMs);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->offset, 0);
  headset_->send(test::updateWindowRequest(9, 1, 100 * kMiB, 110 * kMiB));

  // Chunks already on their way may still arrive; nothing read ahead beyond them does.
  std::optional<test::FileData> data = headset_->readFileData(kWaitMs);
  int before = 0;
  while (data && data->offset < 100 * kMiB) {
    EXPECT_LT(data->offset, 10 * kMiB);
    ++before;
    data = headset_->readFileData(kWaitMs);
  }
  EXPECT_LT(before, 10);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->offset, 100 * kMiB);
  EXPECT_TRUE(test::matchesPattern(data->bytes, 100 * kMiB));
  expectChunks(9, 101 * kMiB, 9, size);
  EXPECT_TRUE(headset_->quietFor(400));
}

TEST_F(StreamingTest, PriorityTransfersGoFirst) {
  const int32_t plain = folder_.addFile("plain.mkv", 25 * kMiB);
  const int32_t urgent = folder_.addFile("urgent.mkv", 5 * kMiB);
  // The order of reading shows in the order of arrival only while the sender keeps up with the
  // reader: room for everything in the engine's send buffer keeps a slow (sanitized, loaded)
  // headset from holding chunks back until they interleave.
  {
    MutexLock lock(devicesMutex);
    const int room = 32 * static_cast<int>(kMiB);
    ASSERT_EQ(::setsockopt(devices->front()->socket, SOL_SOCKET, SO_SNDBUFFORCE, &room,
                           sizeof room),
              0);
  }
  std::vector<uint8_t> both = test::openFileRequest(1, plain, 0);
  const std::vector<uint8_t> second = test::openFileRequest(2, urgent, 1);
  both.insert(both.end(), second.begin(), second.end());
  headset_->send(both);

  std::vector<uint64_t> order;
  std::map<uint64_t, int64_t> next;
  for (int i = 0; i < 15; ++i) {
    const std::optional<test::FileData> data = headset_->readFileData(kWaitMs);
    ASSERT_TRUE(data);
    order.push_back(data->transferId);
    EXPECT_EQ(data->offset, next[data->transferId]);
    EXPECT_TRUE(test::matchesPattern(data->bytes, data->offset));
    next[data->transferId] = data->offset + data->count;
  }
  // The priority transfer's window is its whole file (5 MiB, under the 30 MiB of priority).
  const std::vector<uint64_t> expected = {2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(order, expected);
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

TEST_F(StreamingTest, ListedFileReplacedByAPipeOrADirectoryGetsTheOpenFailureMessage) {
  const int32_t film = folder_.addFile("film.mkv", kMiB);
  const struct {
    const char* name;
    int (*make)(const char* path);
  } cases[] = {
      {"pipe", [](const char* path) { return ::mkfifo(path, 0644); }},
      {"directory", [](const char* path) { return ::mkdir(path, 0755); }},
  };
  uint64_t transferId = 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string(c.name) + ".mkv";
    const int32_t id = folder_.addFile(name, 10);
    const std::string path = folder_.pathOf(name);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(c.make(path.c_str()), 0);
    headset_->send(test::openFileRequest(transferId, id, 0));
    const std::optional<test::Frame> frame = headset_->readFrame(kWaitMs);
    // Lets go of a reader that waits for the pipe's writer.
    const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
    ASSERT_TRUE(frame);
    const std::optional<test::FileData> data = test::fileDataOf(*frame);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->transferId, transferId);
    EXPECT_EQ(data->count, 0);
    ++transferId;
  }
  // The reader goes on serving files.
  headset_->send(test::openFileRequest(transferId, film, 0));
  expectChunks(transferId, 0, 1, kMiB);
}

}  // namespace
}  // namespace pontabo
