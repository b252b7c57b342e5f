// A headset that sends requests faster than the engine carries them out, over real sockets:
// the receiver still reads every other connection in each of its passes, so another
// headset's OpenFile and a new headset's hello are answered during the flood, and a
// connection that never says hello is still closed after its time.

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "connection_limits.h"
#include "records.h"
#include "support/session_fixture.h"

namespace pontabo {
namespace {

using test::kMiB;
using test::kSessionWaitMs;

// Long enough that an answer which waits for the flood's end misses the bound by far.
constexpr int kFloodMs = 5000;
// Generous: a headset read in every pass is answered within a small part of it.
constexpr long long kAnsweredWithinMs = 2000;
constexpr uint32_t kShortHelloTimeoutMs = 1000;
constexpr size_t kFramesPerSend = 3200;  // about 64 KiB of CloseFile frames

class ReceiverFloodTest : public test::SessionFixture {
 protected:
  void TearDown() override {
    stopFlood();
    SessionFixture::TearDown();
    helloTimeoutMs.store(kHelloTimeoutMs);
  }

  // The headset sends CloseFile frames for a transfer it never opened, without pause, until
  // stopFlood or for kFloodMs at most.
  void startFlood(std::unique_ptr<test::TestHeadset> headset, const std::string& guid) {
    flooding_ = std::move(headset);
    floodSocket_ = engineSocketOf(guid);
    growReceiveBuffer(floodSocket_);
    const std::vector<uint8_t> frames = test::joined(
        std::vector<std::vector<uint8_t>>(kFramesPerSend, test::closeFileRequest(99)));
    flooder_ = std::thread([this, frames] {
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFloodMs);
      while (!floodOver_ && std::chrono::steady_clock::now() < end &&
             flooding_->trySend(frames)) {
      }
    });
  }

  void stopFlood() {
    floodOver_ = true;
    if (flooder_.joinable()) flooder_.join();
  }

  // What the flooder sent that the engine has not read yet.
  int unreadFlood() const {
    int unread = 0;
    return ::ioctl(floodSocket_, FIONREAD, &unread) == 0 ? unread : -1;
  }

  static int engineSocketOf(const std::string& guid) {
    MutexLock lock(devicesMutex);
    const Device* device = findDevice(guid);
    return device == nullptr ? -1 : device->socket;
  }

  // On a real link, whose round trip is far longer than the veth pair's, the kernel soon gives
  // the engine's end of a fast sender's connection a receive buffer of megabytes; here it may
  // stay so small that the flooder waits for the window and the socket runs empty now and
  // then. The flooder's connection gets such a buffer from the start.
  static void growReceiveBuffer(int fd) {
    const int bytes = 4 * 1024 * 1024;
    ASSERT_EQ(::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes), 0);
  }

  std::unique_ptr<test::TestHeadset> flooding_;
  int floodSocket_ = -1;
  std::atomic<bool> floodOver_{false};
  std::thread flooder_;
};

TEST_F(ReceiverFloodTest, OthersAreServedWhileAHeadsetFloodsTheReceiver) {
  const int32_t film = folder_.addFile("film.mkv", 2 * kMiB);
  helloTimeoutMs.store(kShortHelloTimeoutMs);
  startThreads();
  std::unique_ptr<test::TestHeadset> victim = connect("victim");
  startFlood(connect("flooding"), "flooding");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the flood is under way

  const test::Stamp silentAccepted = test::realtimeNow();
  auto silent = std::make_unique<test::TestHeadset>(listener_);
  auto newcomer = std::make_unique<test::TestHeadset>(listener_);
  const test::Stamp helloSent = test::realtimeNow();
  newcomer->hello("newcomer");
  const test::Stamp openSent = test::realtimeNow();
  victim->send(test::openFileRequest(1, film, 0));
  EXPECT_GT(unreadFlood(), 0) << "the flood does not outpace the receiver: this proves nothing";

  std::optional<test::Frame> frame;
  do {
    frame = victim->readFrame(kSessionWaitMs);
    ASSERT_TRUE(frame);
  } while (frame->type != kMessageFileData);
  const std::optional<test::FileData> data = test::fileDataOf(*frame);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->transferId, 1u);
  EXPECT_EQ(data->offset, 0);
  EXPECT_TRUE(test::matchesPattern(data->bytes, 0));
  EXPECT_LE(test::millisBetween(openSent, frame->arrival), kAnsweredWithinMs)
      << "the first chunk of another headset's file";

  // A hello that waits for the flood's end also outlasts the hello time-out.
  const std::optional<test::Frame> catalogue = newcomer->readFrame(kSessionWaitMs);
  EXPECT_TRUE(catalogue && catalogue->type == kMessageCatalogue) << "a new headset's hello";
  if (catalogue) {
    EXPECT_LE(test::millisBetween(helloSent, catalogue->arrival), kAnsweredWithinMs)
        << "a new headset's catalogue";
  }

  ASSERT_TRUE(silent->waitClosed(kSessionWaitMs));
  EXPECT_LE(test::millisBetween(silentAccepted, test::realtimeNow()),
            kShortHelloTimeoutMs + kAnsweredWithinMs)
      << "the end of a connection that never said hello";
  stopFlood();
  EXPECT_FALSE(isDeviceDisconnected("flooding"));  // its requests are well-formed
}

}  // namespace
}  // namespace pontabo
