// Headset connections that end, stall, crawl or never say hello, over real sockets: no
// descriptor number is used after another connection got it, a slow reader keeps its session
// and one that takes nothing loses it, and a silent connection is closed after its time.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "connection_limits.h"
#include "device_registry.h"
#include "engine.h"
#include "support/metered_reader.h"
#include "support/netns.h"
#include "support/test_headset.h"

namespace pontabo {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr int kWaitMs = 10000;
constexpr int64_t kMiB = 1048576;

// A frame with the wrong magic: the engine drops the connection that sends it.
const std::vector<uint8_t> kBrokenFrame = {1, 2, 3, 4, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

class HardeningSocketsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::insidePrivateNamespaces()) << "run under netns-run";
    test::publishCatalogue({7, 7, 7});
    threads_ = std::make_unique<test::SessionThreads>();
  }
  void TearDown() override {
    threads_.reset();
    helloTimeoutMs.store(kHelloTimeoutMs);
  }

  static int deviceSocket(const std::string& guid) {
    MutexLock lock(devicesMutex);
    for (const Device* device : *devices) {
      if (device->guid == guid) return device->socket;
    }
    return -1;
  }

  static bool connected(const std::string& guid) {
    return test::waitUntil([&] { return !isDeviceDisconnected(guid); }, kWaitMs);
  }
  static bool dropped(const std::string& guid) {
    return test::waitUntil([&] { return isDeviceDisconnected(guid); }, kWaitMs);
  }

  test::SharedFolder folder_;
  test::SessionListener listener_;
  std::unique_ptr<test::SessionThreads> threads_;
};

// Gives `number` to the connection `silentFd` the moment it is closed, as a connection
// accepted at that moment would get it (never taking a number that something else got
// first). The number then belongs to the test, which closes it.
class NumberThief {
 public:
  NumberThief(int number, int silentFd)
      : number_(number), thread_([this, silentFd] { watch(silentFd); }) {}
  ~NumberThief() {
    done_.store(true);
    thread_.join();
    if (stolen_) ::close(number_);
  }
  NumberThief(const NumberThief&) = delete;
  NumberThief& operator=(const NumberThief&) = delete;

 private:
  void watch(int silentFd) {
    while (!done_.load()) {
      if (::fcntl(number_, F_GETFD) == -1 && errno == EBADF) {
        const int got = ::fcntl(silentFd, F_DUPFD_CLOEXEC, number_);
        stolen_ = got == number_;
        if (!stolen_ && got >= 0) ::close(got);
        return;
      }
      std::this_thread::yield();
    }
  }

  int number_;
  std::atomic<bool> done_{false};
  bool stolen_ = false;
  std::thread thread_;
};

int newestPendingFd() {
  MutexLock lock(pendingMutex);
  return pendingConnections->empty() ? -1 : pendingConnections->back().fd;
}

TEST_F(HardeningSocketsTest, ConnectionThatNeverSaidHelloGetsNoBytesWhileNumbersAreReused) {
  const int32_t big = folder_.addSparseFile("big.mkv", 400 * kMiB, 0, 0);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string guid = "reused-" + std::to_string(round);
    // Connected first and never says hello.
    auto silent = std::make_unique<test::TestHeadset>(listener_);
    const int silentFd = newestPendingFd();
    ASSERT_GE(silentFd, 0);
    auto first = std::make_unique<test::TestHeadset>(listener_, 64 * 1024, 900);
    first->hello(guid);
    ASSERT_TRUE(first->readFrame(kWaitMs));  // the catalogue
    const int number = deviceSocket(guid);
    ASSERT_GE(number, 900);
    // A send buffer far smaller than a chunk: the sender's send to this peer stays under way.
    const int small = 64 * 1024;
    ASSERT_EQ(::setsockopt(number, SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    first->send(test::openFileRequest(1, big, 1));
    ASSERT_TRUE(first->readFileData(kWaitMs));
    first->send(test::updateWindowRequest(1, 0, 0, 400 * kMiB));
    std::this_thread::sleep_for(milliseconds(200));

    // The connection ends while that send is under way, then the same headset comes back on
    // another connection, which ends too; whenever the first number is closed, the silent
    // connection gets it.
    NumberThief thief(number, silentFd);
    first->send(kBrokenFrame);
    ASSERT_TRUE(dropped(guid));
    auto second = std::make_unique<test::TestHeadset>(listener_, 0, number + 1);
    second->hello(guid);
    ASSERT_TRUE(connected(guid));
    second->send(kBrokenFrame);
    ASSERT_TRUE(dropped(guid));

    EXPECT_TRUE(silent->quietFor(1000));
    EXPECT_TRUE(first->waitClosed(kWaitMs));
  }
}

// The reader's small receive buffer lets the engine's side fill up at once; it then holds more
// than a slow reader takes in the 2 s after which a peer that takes nothing is given up.
struct RateCase {
  const char* name;
  int64_t bytesPerSecond;
  int readMs;  // long enough that a socket that is not writable all along would be given up
  bool staysConnected;
};

TEST_F(HardeningSocketsTest, SlowReadersStayConnectedAndOneThatTakesNothingIsDropped) {
  const int32_t film = folder_.addSparseFile("film.mkv", 200 * kMiB, 0, 0);
  const RateCase cases[] = {
      {"100 KB/s", 100 * 1000, 6000, true},
      {"300 KB/s", 300 * 1000, 3000, true},
      {"1 MB/s", 1000 * 1000, 3000, true},
      {"takes nothing", 0, 1000, false},
  };
  for (const RateCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string guid = std::string("reader ") + c.name;
    test::MeteredReader reader(listener_, guid);
    ASSERT_TRUE(connected(guid));
    reader.send(test::openFileRequest(1, film, 1));
    reader.send(test::updateWindowRequest(1, 0, 0, 200 * kMiB));
    const int64_t read = reader.readFor(c.bytesPerSecond, c.readMs);
    if (!c.staysConnected) {
      EXPECT_TRUE(dropped(guid));
      continue;
    }
    EXPECT_GE(read, c.bytesPerSecond * c.readMs / 1000 * 2 / 3);  // its bytes came all along
    EXPECT_FALSE(isDeviceDisconnected(guid));
    const int64_t more = reader.readFor(c.bytesPerSecond, 500);
    EXPECT_GT(more, 0);
    EXPECT_FALSE(isDeviceDisconnected(guid));
  }
}

TEST_F(HardeningSocketsTest, ConnectionThatNeverSaysHelloIsClosedAfterItsTime) {
  helloTimeoutMs.store(300);
  auto silent = std::make_unique<test::TestHeadset>(listener_);
  const auto from = steady_clock::now();
  EXPECT_TRUE(silent->waitClosed(kWaitMs));
  EXPECT_GE(steady_clock::now() - from, milliseconds(250));
  {
    MutexLock lock(pendingMutex);
    EXPECT_TRUE(pendingConnections->empty());
  }
  // One that says hello at once becomes a device as before.
  auto prompt = std::make_unique<test::TestHeadset>(listener_);
  prompt->hello("prompt");
  EXPECT_TRUE(prompt->readFrame(kWaitMs));
  EXPECT_FALSE(isDeviceDisconnected("prompt"));
}

}  // namespace
}  // namespace pontabo
