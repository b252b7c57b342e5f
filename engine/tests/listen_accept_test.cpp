// Accepting headset connections: a TCP connect from the headset namespace becomes a pending
// connection with the peer's address, on a socket set up for streaming.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "engine.h"
#include "support/listen_thread_runner.h"
#include "support/netns.h"

namespace pontabo {
namespace {

using std::chrono::milliseconds;

constexpr int kTwoMiB = 2097152;

int intOption(int fd, int level, int name) {
  int value = -1;
  socklen_t length = sizeof value;
  if (getsockopt(fd, level, name, &value, &length) != 0) return -1;
  return value;
}

// The most a socket buffer can be raised to by an unprivileged setsockopt.
int kernelLimit(const char* path) {
  std::ifstream in(path);
  int value = 0;
  in >> value;
  return value;
}

// A client in the headset namespace, connected to the engine's listener.
struct HeadsetClient {
  HeadsetClient() : fd(test::headsetSocket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP)) {
    sockaddr_in engine{};
    engine.sin_family = AF_INET;
    engine.sin_port = htons(20330);
    inet_pton(AF_INET, test::kEngineAddress, &engine.sin_addr);
    connected = connect(fd, reinterpret_cast<sockaddr*>(&engine), sizeof engine) == 0;
    socklen_t length = sizeof own;
    getsockname(fd, reinterpret_cast<sockaddr*>(&own), &length);
  }
  ~HeadsetClient() { close(fd); }
  HeadsetClient(const HeadsetClient&) = delete;
  HeadsetClient& operator=(const HeadsetClient&) = delete;

  int fd;
  bool connected = false;
  sockaddr_in own{};
};

std::vector<PendingConnection> pending() {
  MutexLock lock(pendingMutex);
  return *pendingConnections;
}

TEST(ListenAcceptTest, HeadsetConnectionsBecomePendingConnections) {
  ASSERT_TRUE(test::insidePrivateNamespaces());
  test::ListenThreadRunner listener;
  ASSERT_TRUE(initEngine(20330, 20331, 16008, "Mac", "", 0));

  HeadsetClient first;
  HeadsetClient second;
  ASSERT_TRUE(first.connected);
  ASSERT_TRUE(second.connected);
  ASSERT_TRUE(test::waitUntil([] { return pending().size() >= 2; }, milliseconds(5000)));
  const std::vector<PendingConnection> accepted = pending();
  ASSERT_EQ(accepted.size(), 2u);

  const HeadsetClient* clients[] = {&first, &second};
  const int rcvLimit = std::min(kTwoMiB, kernelLimit("/proc/sys/net/core/rmem_max"));
  const int sndLimit = std::min(kTwoMiB, kernelLimit("/proc/sys/net/core/wmem_max"));
  for (size_t i = 0; i < accepted.size(); ++i) {
    SCOPED_TRACE(i);
    const PendingConnection& p = accepted[i];
    const HeadsetClient& client = *clients[i];
    EXPECT_EQ(p.ip, test::kHeadsetAddress);
    EXPECT_EQ(p.port, client.own.sin_port);  // network byte order, as in the address
    EXPECT_EQ(p.peer.sin_family, AF_INET);
    EXPECT_EQ(p.peer.sin_port, client.own.sin_port);
    EXPECT_EQ(p.peer.sin_addr.s_addr, client.own.sin_addr.s_addr);

    ASSERT_GE(p.fd, 0);
    EXPECT_NE(fcntl(p.fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(intOption(p.fd, IPPROTO_TCP, TCP_NODELAY), 1);
    EXPECT_EQ(intOption(p.fd, SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_GE(intOption(p.fd, SOL_SOCKET, SO_RCVBUF), rcvLimit);
    EXPECT_GE(intOption(p.fd, SOL_SOCKET, SO_SNDBUF), sndLimit);

    // It is this client's connection, and reading it never blocks.
    char byte = 0;
    EXPECT_EQ(recv(p.fd, &byte, 1, 0), -1);
    EXPECT_EQ(errno, EAGAIN);
    const char hello = static_cast<char>('a' + i);
    ASSERT_EQ(send(client.fd, &hello, 1, MSG_NOSIGNAL), 1);
    pollfd readable{p.fd, POLLIN, 0};
    ASSERT_EQ(poll(&readable, 1, 5000), 1);
    EXPECT_EQ(recv(p.fd, &byte, 1, 0), 1);
    EXPECT_EQ(byte, hello);
  }

  // The stop flag is seen within about one pass (100 ms).
  EXPECT_LE(listener.stop().count(), 1000);
  EXPECT_EQ(listenThreadRunning.load(), 0);
  for (const PendingConnection& p : accepted) close(p.fd);
}

}  // namespace
}  // namespace pontabo
