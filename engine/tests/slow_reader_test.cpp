// A headset that reads slowly but steadily, over the namespaces' veth link (MTU 1500), must
// hold neither the sender nor any descriptor: another headset's new transfers start as soon
// as without it, connections that come and go meanwhile are closed, and what the slow
// headset receives, written to it a little at a time, is still whole frames in order.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine.h"
#include "support/metered_reader.h"
#include "support/session_fixture.h"

namespace pontabo {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using test::kMiB;

constexpr int64_t kSlowRate = 256 * 1024;  // bytes per second
constexpr uint64_t kSlowTransfers = 4;
constexpr int64_t kBigFile = 400 * kMiB;
// The send buffer the engine's listener gives every connection.
constexpr int kListenerSendBuffer = 2097152;
// Far above the first chunk's wait without the slow reader (some tens of milliseconds), far
// below the seconds that the sender spent inside one write to the slow reader.
constexpr int kFirstChunkBoundMs = 1500;

class SlowReaderTest : public test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    big_ = folder_.addSparseFile("big.mkv", kBigFile, 0, 0);
    clip_ = folder_.addFile("clip.mp4", 300000);
    startThreads();
  }

  // The slow reader, streaming four transfers with wide windows, once its bytes flow.
  std::unique_ptr<test::MeteredReader> startSlowReader() {
    auto reader = std::make_unique<test::MeteredReader>(listener_, "slow");
    const int buffer = kListenerSendBuffer;
    ::setsockopt(reader->engineFd(), SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    EXPECT_TRUE(test::waitUntil([] { return !isDeviceDisconnected("slow"); }, 10000));
    for (uint64_t id = 1; id <= kSlowTransfers; ++id) {
      reader->send(test::openFileRequest(id, big_, 1));
      reader->send(test::updateWindowRequest(id, 0, 0, kBigFile));
    }
    return reader;
  }

  int32_t big_ = 0;
  int32_t clip_ = 0;
};

TEST_F(SlowReaderTest, AnotherHeadsetsNewTransfersStartWhileASlowReaderStreamsFour) {
  std::unique_ptr<test::MeteredReader> slow = startSlowReader();
  test::SteadyReading reading(*slow, kSlowRate);
  // Until the engine's side of the slow connection is full.
  ASSERT_TRUE(test::waitUntil([&] { return reading.bytesRead() > 0; }, 10000));
  std::this_thread::sleep_for(milliseconds(500));

  std::unique_ptr<test::TestHeadset> victim = connect("victim");
  long long slowest = 0;
  const auto from = steady_clock::now();
  for (uint64_t id = 1; steady_clock::now() - from < std::chrono::seconds(12); ++id) {
    SCOPED_TRACE("transfer " + std::to_string(id));
    const auto asked = steady_clock::now();
    victim->send(test::openFileRequest(id, clip_, 0));
    const std::optional<test::FileData> data = victim->readFileData(12000);
    const long long waitedMs =
        std::chrono::duration_cast<milliseconds>(steady_clock::now() - asked).count();
    slowest = std::max(slowest, waitedMs);
    ASSERT_TRUE(data) << "no first chunk within 12 s";
    ASSERT_EQ(data->transferId, id);
    ASSERT_EQ(data->offset, 0);
    ASSERT_TRUE(test::matchesPattern(data->bytes, 0));
    ASSERT_LE(waitedMs, kFirstChunkBoundMs);
    victim->send(test::closeFileRequest(id));
    std::this_thread::sleep_for(milliseconds(300));
  }
  RecordProperty("slowest_first_chunk_ms", std::to_string(slowest));
  // The slow reader was served all along, and stays.
  EXPECT_GT(reading.bytesRead(), kSlowRate * 8);
  EXPECT_FALSE(isDeviceDisconnected("slow"));
}

TEST_F(SlowReaderTest, ReconnectsWhileASlowReaderStreamsLeaveNoDescriptorsOpen) {
  std::unique_ptr<test::MeteredReader> slow = startSlowReader();
  test::SteadyReading reading(*slow, kSlowRate);
  ASSERT_TRUE(test::waitUntil([&] { return reading.bytesRead() > 0; }, 10000));
  std::this_thread::sleep_for(milliseconds(500));

  // Both ends of the current connection, and what the sender's or the receiver's current
  // pass may hold.
  const size_t bound = test::openDescriptors() + 8;
  std::unique_ptr<test::TestHeadset> current;
  const auto from = steady_clock::now();
  int reconnects = 0;
  // Long enough to span several of the slow reader's sends (seconds each before).
  while (steady_clock::now() - from < std::chrono::seconds(12) && reconnects < 2000) {
    // The headset comes back on a new connection with the same guid; the old one ends.
    auto next = std::make_unique<test::TestHeadset>(listener_);
    next->hello("again");
    ASSERT_TRUE(test::waitUntil(
        [] {
          MutexLock lock(pendingMutex);
          return pendingConnections->empty();
        },
        10000));
    current = std::move(next);
    ++reconnects;
    ASSERT_LE(test::openDescriptors(), bound) << "after " << reconnects << " reconnects";
  }
  EXPECT_FALSE(isDeviceDisconnected("slow"));
}

// The slow headset's FileData frames, written to it in many small pieces, arrive whole: each
// transfer's bytes in order and as the file holds them, and a catalogue pushed meanwhile
// arrives whole between two of them.
TEST_F(SlowReaderTest, MessagesWrittenInPiecesArriveWholeAndInOrder) {
  constexpr int64_t kFile = 3 * kMiB + 100;
  const int32_t film = folder_.addFile("film.mkv", kFile);
  std::unique_ptr<test::TestHeadset> headset = connect("pieces", 16 * 1024);
  Device* device = nullptr;  // stays in the registry while it is connected
  {
    MutexLock lock(devicesMutex);
    device = findDevice("pieces");
    ASSERT_NE(device, nullptr);
    const int small = 16 * 1024;
    ::setsockopt(device->socket, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  }
  for (uint64_t id = 1; id <= kSlowTransfers; ++id) {
    headset->send(test::openFileRequest(id, film, 0));
  }
  std::map<uint64_t, int64_t> next;
  bool catalogueSeen = false;
  int64_t received = 0;
  while (received < static_cast<int64_t>(kSlowTransfers) * kFile) {
    const std::optional<test::Frame> frame = headset->readFrame(test::kSessionWaitMs);
    ASSERT_TRUE(frame) << received << " bytes came";
    if (frame->type == kMessageCatalogue) {
      EXPECT_EQ(frame->body, (std::vector<uint8_t>{5, 6, 7, 8, 9}));
      catalogueSeen = true;
      continue;
    }
    const std::optional<test::FileData> data = test::fileDataOf(*frame);
    ASSERT_TRUE(data);
    ASSERT_GE(data->transferId, 1u);
    ASSERT_LE(data->transferId, kSlowTransfers);
    int64_t& expected = next[data->transferId];
    ASSERT_EQ(data->offset, expected);
    ASSERT_EQ(data->count, std::min(kMiB, kFile - expected));
    ASSERT_TRUE(test::matchesPattern(data->bytes, expected));
    expected += data->count;
    received += data->count;
    if (received == kMiB) {
      test::publishCatalogue({5, 6, 7, 8, 9});
      MutexLock lock(devicesMutex);
      device->needsCatalogue = 1;
    }
    std::this_thread::sleep_for(milliseconds(20));
  }
  EXPECT_TRUE(catalogueSeen);
  EXPECT_TRUE(headset->quietFor(300));
}

// A connection that ends in the middle of a message leaves nothing of it for the device's
// next connection, even when that one gets the same descriptor number while the sender finds
// no socket writable (the slow reader's is full): it begins with a whole catalogue.
TEST_F(SlowReaderTest, ConnectionThatEndsMidMessageLeavesNothingForTheNextOne) {
  const int32_t film = folder_.addFile("film.mkv", 3 * kMiB);
  std::unique_ptr<test::MeteredReader> slow = startSlowReader();
  test::SteadyReading reading(*slow, 16 * 1024);
  ASSERT_TRUE(test::waitUntil([&] { return reading.bytesRead() > 0; }, 10000));
  std::this_thread::sleep_for(milliseconds(500));
  // A frame with the wrong magic: the engine drops the connection that sends it.
  const std::vector<uint8_t> broken = {1, 2, 3, 4, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  constexpr int kNumber = 900;  // both connections' descriptor
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const auto numberFree = [] { return ::fcntl(kNumber, F_GETFD) == -1; };
    ASSERT_TRUE(test::waitUntil(numberFree, 10000));  // the last round's connection is closed
    auto first = std::make_unique<test::TestHeadset>(listener_, 16 * 1024, kNumber);
    first->hello("again");
    ASSERT_TRUE(first->readFrame(test::kSessionWaitMs));  // the catalogue
    {
      MutexLock lock(devicesMutex);
      const Device* device = findDevice("again");
      ASSERT_NE(device, nullptr);
      ASSERT_EQ(device->socket, kNumber);
      const int small = 16 * 1024;
      ::setsockopt(kNumber, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    }
    first->send(test::openFileRequest(1, film, 0));
    std::this_thread::sleep_for(milliseconds(300));  // the first chunk is under way, unread
    first->send(broken);
    ASSERT_TRUE(test::waitUntil([] { return isDeviceDisconnected("again"); }, 10000));
    first.reset();
    ASSERT_TRUE(test::waitUntil(numberFree, 10000));

    test::TestHeadset second(listener_, 0, kNumber);
    second.hello("again");
    const std::optional<test::Frame> frame = second.readFrame(test::kSessionWaitMs);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->type, kMessageCatalogue);
    EXPECT_EQ(frame->body, (std::vector<uint8_t>{1, 2, 3}));
    MutexLock lock(devicesMutex);
    const Device* device = findDevice("again");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->socket, kNumber);
  }
}

}  // namespace
}  // namespace pontabo
