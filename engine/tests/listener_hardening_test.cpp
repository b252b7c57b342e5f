// The listener under a full descriptor table and across an address change and back: it does
// not spin, refuses what it cannot take, recovers, and keeps accepting on an address whose
// earlier connections still live.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device_registry.h"
#include "engine.h"
#include "support/listen_thread_runner.h"
#include "support/netns.h"
#include "support/test_headset.h"

namespace pontabo {
namespace {

using std::chrono::milliseconds;

constexpr int kWaitMs = 10000;
constexpr uint16_t kTcpPort = 20330;

bool hasListener() {
  MutexLock lock(socketsMutex);
  return !tcpListeners->empty();
}

size_t pendingCount() {
  MutexLock lock(pendingMutex);
  return pendingConnections->size();
}

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A socket of the headset namespace, made before the table fills, connected later.
int headsetStreamSocket() { return test::headsetSocket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

bool connectToEngine(int fd) {
  sockaddr_in engine{};
  engine.sin_family = AF_INET;
  engine.sin_port = htons(kTcpPort);
  inet_pton(AF_INET, test::kEngineAddress, &engine.sin_addr);
  return ::connect(fd, reinterpret_cast<sockaddr*>(&engine), sizeof engine) == 0;
}

// true once the engine has ended the connection (end of stream or reset).
bool endedByEngine(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) != 1) return false;
  char byte = 0;
  return ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

// Fills the process's descriptor table below a lowered limit; gives everything back when it
// goes.
class FullDescriptorTable {
 public:
  FullDescriptorTable() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = 256;
    EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fillers_.push_back(fd);
  }
  ~FullDescriptorTable() {
    for (int fd : fillers_) ::close(fd);
    setrlimit(RLIMIT_NOFILE, &saved_);
  }
  FullDescriptorTable(const FullDescriptorTable&) = delete;
  FullDescriptorTable& operator=(const FullDescriptorTable&) = delete;

 private:
  rlimit saved_{};
  std::vector<int> fillers_;
};

class ListenerHardeningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::insidePrivateNamespaces()) << "run under netns-run";
    test::writeHosts(hostsFor(kOriginal));
  }

  void start() {
    listener_.emplace();
    initEngine(kTcpPort, 20331, 16008, "Mac", "", 0);
    ASSERT_TRUE(test::waitUntil(hasListener, kWaitMs));
  }

  static std::string hostsFor(const char* address) {
    return std::string("127.0.0.1 localhost\n") + address + " pontabo-test\n";
  }

  static constexpr const char* kOriginal = "192.0.2.1";
  static constexpr const char* kMoved = "192.0.2.9";

  std::optional<test::ListenThreadRunner> listener_;
};

TEST_F(ListenerHardeningTest, FullDescriptorTableNeitherSpinsNorLeavesConnectionsWaiting) {
  start();
  // A first connection, accepted once the listener runs (and holds its reserve).
  const int probe = headsetStreamSocket();
  ASSERT_TRUE(connectToEngine(probe));
  ASSERT_TRUE(test::waitUntil([] { return pendingCount() == 1; }, kWaitMs));
  std::vector<int> clients;
  for (int i = 0; i < 3; ++i) clients.push_back(headsetStreamSocket());
  {
    FullDescriptorTable full;
    for (int fd : clients) ASSERT_TRUE(connectToEngine(fd));
    // Only this test's main thread (asleep) and the listener run: the process's CPU time is
    // the listener's. A listener that finds the connection still queued spins at a whole
    // core. (Measured at once: with the table full, the address checks cannot resolve the
    // host name either, and after six of them the listener is rebuilt.)
    const double from = cpuSeconds();
    std::this_thread::sleep_for(milliseconds(600));
    const double used = cpuSeconds() - from;
    EXPECT_LT(used, 0.06) << "listener CPU seconds in 0.6 s with the table full";
    // Each waiting connection was accepted with the reserve and closed at once.
    for (int fd : clients) EXPECT_TRUE(endedByEngine(fd, 0));
    EXPECT_EQ(pendingCount(), 1u);
  }
  // With descriptors free again, headsets are accepted as before.
  const int again = headsetStreamSocket();
  ASSERT_TRUE(connectToEngine(again));
  EXPECT_TRUE(test::waitUntil([] { return pendingCount() == 2; }, kWaitMs));
  ::close(again);
  ::close(probe);
  for (int fd : clients) ::close(fd);
}

TEST_F(ListenerHardeningTest, NewHeadsetConnectsOnTheOldAddressAfterItCameBack) {
  test::runIp(std::string("addr add ") + kMoved + "/24 dev pontabo0");
  test::publishCatalogue({4, 5, 6});
  start();
  test::SessionThreads threads;
  test::TestHeadset staying(kTcpPort);
  staying.hello("staying");
  ASSERT_TRUE(staying.readFrame(kWaitMs));  // the catalogue

  const auto addressIs = [](const char* address) {
    return [address] {
      MutexLock lock(socketsMutex);
      return *localIp == address && !tcpListeners->empty();
    };
  };
  test::writeHosts(hostsFor(kMoved));
  ASSERT_TRUE(test::waitUntil(addressIs(kMoved), kWaitMs));
  test::writeHosts(hostsFor(kOriginal));
  ASSERT_TRUE(test::waitUntil(addressIs(kOriginal), kWaitMs))
      << "no listener on the old address while a connection accepted on it lives";

  std::unique_ptr<test::TestHeadset> newcomer;
  ASSERT_NO_THROW(newcomer = std::make_unique<test::TestHeadset>(kTcpPort));
  newcomer->hello("newcomer");
  EXPECT_TRUE(newcomer->readFrame(kWaitMs));
  EXPECT_FALSE(isDeviceDisconnected("newcomer"));
  EXPECT_FALSE(isDeviceDisconnected("staying"));
}

}  // namespace
}  // namespace pontabo
