// Start-up, socket opening, address lookup and shutdown, with real name resolution: every
// test runs under netns-run, which gives it private namespaces and a private /etc/hosts.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "chunk_pool.h"
#include "engine.h"
#include "support/isolation.h"
#include "support/netns.h"

namespace pontabo {
namespace {

using test::addressText;

constexpr int32_t kTcp = 20330;
constexpr int32_t kUdp = 20331;
constexpr int32_t kBroadcast = 16008;

class EngineStartTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so outside the private namespaces no test
  // gets as far as rewriting /etc/hosts or the host name.
  void SetUp() override { ASSERT_TRUE(test::insidePrivateNamespaces()) << "run under netns-run"; }
};

// The address a descriptor is really bound to, from the kernel.
std::string boundAddress(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  // "?" equals no formatted address, so a descriptor that is closed or is not a socket shows up as
  // a mismatch in openedSockets().
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return "?";
  return addressText(address);
}

struct Opened {
  std::vector<std::string> tcp;
  std::vector<std::string> udp;
};

// Copies the addresses out under socketsMutex, so that a test can compare them after the lock is
// released. On the way it checks each recorded address against the one the kernel reports for that
// descriptor.
Opened openedSockets() {
  Opened opened;
  MutexLock lock(socketsMutex);
  for (const ListenSocket& s : *tcpListeners) {
    EXPECT_EQ(boundAddress(s.descriptor), addressText(s.address));
    opened.tcp.push_back(addressText(s.address));
  }
  for (const ListenSocket& s : *udpSockets) {
    EXPECT_EQ(boundAddress(s.descriptor), addressText(s.address));
    opened.udp.push_back(addressText(s.address));
  }
  return opened;
}

// F_GETFD only reads the descriptor's flags and fails on a closed one. The answer is about the
// number: if a later open reuses it, a closed descriptor looks open again.
bool isOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

TEST_F(EngineStartTest, HostNameWithoutIPv4OpensOneSocketOfEachOnAnyAddress) {
  // With only localhost listed, the machine's own name has no IPv4 address, which is what leads to
  // the wildcard sockets expected below.
  test::writeHosts("127.0.0.1 localhost\n");
  EXPECT_TRUE(initEngine(kTcp, kUdp, kBroadcast, "Mac", "", 0));
  const Opened opened = openedSockets();
  EXPECT_EQ(opened.tcp, std::vector<std::string>{"0.0.0.0:20330"});
  EXPECT_EQ(opened.udp, std::vector<std::string>{"0.0.0.0:20331"});
  EXPECT_TRUE(engineStarted.load());
}

// The resolver's own order (it sorts its answers by address preference).
std::vector<std::string> resolverOrder(const char* host, int32_t port) {
  addrinfo hints{};
  hints.ai_flags = AI_PASSIVE;
  hints.ai_family = AF_INET;
  // Fixing one socket type and protocol makes getaddrinfo return one entry per address; without
  // them each address would come back once for every type.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* results = nullptr;
  std::vector<std::string> order;
  if (getaddrinfo(host, nullptr, &hints, &results) != 0) return order;
  for (addrinfo* r = results; r != nullptr; r = r->ai_next) {
    // The address is copied so that the port can be filled in: no service was passed to
    // getaddrinfo, so its results carry port 0.
    sockaddr_in address = *reinterpret_cast<sockaddr_in*>(r->ai_addr);
    address.sin_port = htons(static_cast<uint16_t>(port));
    order.push_back(addressText(address));
  }
  freeaddrinfo(results);
  return order;
}

TEST_F(EngineStartTest, TwoAddressesGiveTwoSocketsOfEachInResolutionOrder) {
  test::writeHosts("127.0.0.1 localhost\n192.0.2.1 pontabo-test\n127.0.0.2 pontabo-test\n");
  const std::vector<std::string> tcpOrder = resolverOrder("pontabo-test", kTcp);
  const std::vector<std::string> udpOrder = resolverOrder("pontabo-test", kUdp);
  // A failed lookup gives an empty order, which stops the test here, before tcpOrder[0] is read
  // further down.
  ASSERT_EQ(tcpOrder.size(), 2u);
  EXPECT_TRUE(initEngine(kTcp, kUdp, kBroadcast, "Mac", "", 0));
  const Opened opened = openedSockets();
  EXPECT_EQ(opened.tcp, tcpOrder);
  EXPECT_EQ(opened.udp, udpOrder);
  EXPECT_NE(opened.tcp[0], opened.tcp[1]);
  MutexLock lock(socketsMutex);
  EXPECT_EQ(*localIp, tcpOrder[0].substr(0, tcpOrder[0].find(':')));
}

TEST_F(EngineStartTest, LocalAddressSkipsExactly127001) {
  const struct {
    const char* hosts;
    const char* expected;
  } cases[] = {
      {"127.0.0.1 pontabo-test\n", ""},
      {"127.0.0.1 pontabo-test\n127.0.0.2 pontabo-test\n", "127.0.0.2"},
      {"127.0.0.2 pontabo-test\n", "127.0.0.2"},
      {"192.0.2.1 pontabo-test\n", "192.0.2.1"},
      {"127.0.0.1 localhost\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hosts);
    test::writeHosts(c.hosts);
    EXPECT_EQ(getLocalIPv4(), c.expected);
  }
}

TEST_F(EngineStartTest, PortInUseFailsButTheEngineCountsAsStarted) {
  const int blocker = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(blocker, 0);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(kTcp);
  ASSERT_EQ(bind(blocker, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
  ASSERT_EQ(listen(blocker, 1), 0);

  EXPECT_FALSE(initEngine(kTcp, kUdp, kBroadcast, "Mac", "", 0));
  EXPECT_TRUE(engineStarted.load());
  const Opened opened = openedSockets();
  EXPECT_TRUE(opened.tcp.empty());
  // The failed TCP bind does not end the start-up: the UDP socket is opened and the extension list
  // is built all the same.
  EXPECT_EQ(opened.udp, std::vector<std::string>{"192.0.2.1:20331"});
  EXPECT_NE(mediaExtensions.load(), nullptr);
  close(blocker);
}

TEST_F(EngineStartTest, StartEngineTakesTheKernelHostName) {
  test::setHostName("Studio");
  // The entry has to carry the new host name; otherwise it would not resolve and the listener
  // would be on 0.0.0.0.
  test::writeHosts("192.0.2.1 Studio\n");
  EXPECT_TRUE(startEngine(kTcp, kUdp, kBroadcast));
  EXPECT_EQ(getSelfName(), "Studio");
  EXPECT_EQ(getPassword(), "");
  EXPECT_FALSE(isDeletable());
  const Opened opened = openedSockets();
  EXPECT_EQ(opened.tcp, std::vector<std::string>{"192.0.2.1:20330"});
}

TEST_F(EngineStartTest, UnreadableHostNameInitialisesNothing) {
  const int status = test::inChildProcess([] {
    // Hide the kernel's settings in a mount namespace of the child's own.
    ASSERT_EQ(unshare(CLONE_NEWNS), 0);
    // The empty tmpfs covers /proc/sys/kernel/hostname, so reading the host name fails. The mount
    // lives in the child's namespace and goes away with it.
    ASSERT_EQ(mount("none", "/proc/sys", "tmpfs", 0, nullptr), 0);
    EXPECT_FALSE(startEngine(kTcp, kUdp, kBroadcast));
    EXPECT_FALSE(engineStarted.load());
    EXPECT_EQ(getSelfName(), "");
    EXPECT_EQ(mediaExtensions.load(), nullptr);
    MutexLock lock(socketsMutex);
    EXPECT_TRUE(tcpListeners->empty());
    EXPECT_TRUE(udpSockets->empty());
  });
  // Expectations that fail in the child are recorded in the child's memory, so its exit status is
  // what carries them to this process.
  EXPECT_EQ(status, 0);
}

TEST_F(EngineStartTest, MediaExtensionsAreSortedByteWise) {
  ASSERT_TRUE(initEngine(kTcp, kUdp, kBroadcast, "Mac", "", 0));
  // Byte order puts digits before letters, hence "3gp" first and "m3u8" before "m4v"; a prefix
  // comes before the longer name, as "m3u" does before "m3u8".
  const std::vector<std::string> expected = {
      "3gp",  "asf", "ass", "avi", "divx", "dvr-ms", "f4v", "flv", "iso",  "m2ts", "m3u",
      "m3u8", "m4v", "mk3d", "mkv", "mov", "mp4",   "mpeg", "mpg", "mts", "ogv",  "rm",
      "rmvb", "srt", "ssa", "ssif", "sup", "ts",    "vob",  "webm", "wmv", "wtv"};
  EXPECT_EQ(*mediaExtensions.load(), expected);
}

TEST_F(EngineStartTest, ShutdownClosesEverythingAndKeepsPendingRecords) {
  ASSERT_TRUE(initEngine(kTcp, kUdp, kBroadcast, "Mac", "pw", 1));
  std::vector<int> listenerFds;
  {
    // The numbers are saved now because shutdown empties both lists, and they are needed
    // afterwards to ask whether each descriptor was closed.
    MutexLock lock(socketsMutex);
    for (const ListenSocket& s : *tcpListeners) listenerFds.push_back(s.descriptor);
    for (const ListenSocket& s : *udpSockets) listenerFds.push_back(s.descriptor);
  }
  int pair[2];
  // In both pairs the first end plays the engine's connection, which shutdown has to close, and
  // the second stays with the test, which closes it at the end.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  int pendingPair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pendingPair), 0);
  {
    MutexLock lock(pendingMutex);
    pendingConnections->push_back(PendingConnection{pendingPair[0], "192.0.2.2", {}, 0});
  }
  {
    MutexLock lock(devicesMutex);
    auto* device = new Device();
    device->guid = "g";
    device->socket = pair[0];
    auto* transfer = new Transfer();
    {
      // The transfer's mutex is taken while devicesMutex is held: device list first, then the
      // transfer.
      MutexLock transferLock(transfer->mutex);
      transfer->queue.push_back(ChunkPool::takeOrCreate());
    }
    device->transfers.push_back(transfer);
    devices->push_back(device);
  }
  addFolderResource("/films");
  addUrlResource("http://a");
  addMediaServer(1, "nas", "10.0.0.2", 445, "", "", "");

  shutdownEngine();

  EXPECT_FALSE(engineStarted.load());
  // Checked before the test opens anything else, since a new descriptor could take over one of
  // these numbers.
  for (int fd : listenerFds) EXPECT_FALSE(isOpen(fd)) << fd;
  EXPECT_FALSE(isOpen(pair[0]));
  EXPECT_FALSE(isOpen(pendingPair[0]));
  {
    MutexLock lock(socketsMutex);
    EXPECT_TRUE(tcpListeners->empty());
    EXPECT_TRUE(udpSockets->empty());
    EXPECT_EQ(*localIp, "");
  }
  {
    MutexLock lock(pendingMutex);
    ASSERT_EQ(pendingConnections->size(), 1u);
    // The record survives, but its descriptor is replaced by -1, so the old number cannot be taken
    // for a descriptor opened later.
    EXPECT_EQ(pendingConnections->front().fd, -1);
  }
  {
    MutexLock lock(devicesMutex);
    EXPECT_TRUE(devices->empty());
  }
  {
    MutexLock lock(resourcesMutex);
    EXPECT_TRUE(folderResources->empty());
    EXPECT_TRUE(urlResources->empty());
    EXPECT_TRUE(mediaServers->empty());
    // The exact value presumes a process in which nothing but the resources above has been
    // registered.
    EXPECT_EQ(nextResourceId, 3u);  // the counter lives on
  }
  {
    MutexLock lock(chunkPoolMutex);
    EXPECT_TRUE(chunkPool->empty());  // the chunk the closed transfer gave back is freed too
  }
  close(pair[1]);
  close(pendingPair[1]);
}

TEST(MonotonicMillisTest, MovesForward) {
  const uint32_t before = monotonicMillis();
  usleep(20000);
  const uint32_t after = monotonicMillis();
  // Unsigned subtraction stays right when the 32-bit counter wraps: from 0xFFFFFFFA to 14 it gives
  // 20. The bound of 15 leaves some slack below the 20 ms slept.
  EXPECT_GE(static_cast<uint32_t>(after - before), 15u);
}

}  // namespace
}  // namespace pontabo
