// The listener thread: keeps the discovery announcement up to date, watches the Mac's IPv4
// address and rebuilds the sockets when it changes, broadcasts the announcement every two
// seconds from every UDP socket, and accepts headset connections as pending connections for
// the receiver thread.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "announce.h"
#include "engine.h"
#include "thread_protocol.h"

namespace pontabo {

namespace {

constexpr int kEngineWaitPollMs = 10;
constexpr uint32_t kAddressCheckIntervalMs = 200;
constexpr uint32_t kBroadcastIntervalMs = 2000;
constexpr uint32_t kFirstBroadcastDelayMs = 1000;
// A different address must be seen by this many checks in a row before the rebuild.
constexpr int32_t kChecksBeforeRebuild = 6;
constexpr int kAcceptWaitMs = 100;
constexpr int kSocketBufferBytes = 2097152;
// After accept failed for want of descriptors or memory, the listener waits this long before
// it accepts again, instead of finding the connection still queued at once.
constexpr uint32_t kAcceptBackoffMs = 100;

bool isOutOfResources(int error) {
  return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

// One descriptor kept in reserve: when the table is full, giving it up lets the listener
// accept the connection that waits and close it at once, so that the peer learns that it
// was refused instead of waiting in the queue.
class ReserveDescriptor {
 public:
  ReserveDescriptor() { take(); }
  ~ReserveDescriptor() { release(); }
  ReserveDescriptor(const ReserveDescriptor&) = delete;
  ReserveDescriptor& operator=(const ReserveDescriptor&) = delete;

  // Accepts one connection of `listenFd` and closes it; false when the reserve was gone too.
  bool refuseOne(int listenFd) {
    if (fd_ < 0) take();  // taken again when descriptors were freed since
    if (fd_ < 0) return false;
    release();
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) ::close(fd);
    take();
    return fd >= 0;
  }

 private:
  void take() { fd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC); }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  int fd_ = -1;
};

// The descriptors of the engine's open sockets, copied under socketsMutex. This thread is
// the only one that changes the socket lists while the engine runs, and it refreshes the
// copy whenever it has looked at them, so the copy never lags behind the lists.
struct SocketDescriptors {
  std::vector<int> tcp;
  std::vector<int> udp;
};

std::vector<int> openDescriptors(const std::vector<ListenSocket>& list) {
  std::vector<int> fds;
  for (const ListenSocket& s : list) {
    if (s.descriptor != -1) fds.push_back(s.descriptor);
  }
  return fds;
}

SocketDescriptors descriptorsOfOpenSockets() REQUIRES(socketsMutex) {
  return SocketDescriptors{openDescriptors(*tcpListeners), openDescriptors(*udpSockets)};
}

bool setIntOption(int fd, int level, int name, int value) {
  return ::setsockopt(fd, level, name, &value, sizeof value) == 0;
}

// Raises a socket buffer to at least kSocketBufferBytes; failures leave it as it is.
void growBuffer(int fd, int name) {
  int current = 0;
  socklen_t length = sizeof current;
  if (::getsockopt(fd, SOL_SOCKET, name, &current, &length) != 0) current = 0;
  setIntOption(fd, SOL_SOCKET, name, std::max(current, kSocketBufferBytes));
}

void addNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

class Listener {
 public:
  Listener() : packet_(buildAnnouncePacket()) {}

  void start(uint32_t broadcastBase, uint32_t checkBase) EXCLUDES(socketsMutex) {
    lastBroadcast_ = broadcastBase - (kBroadcastIntervalMs - kFirstBroadcastDelayMs);
    lastAddressCheck_ = checkBase - kAddressCheckIntervalMs;
    MutexLock lock(socketsMutex);
    sockets_ = descriptorsOfOpenSockets();
  }

  // One pass of the loop; false when the thread must end.
  bool pass() EXCLUDES(socketsMutex, settingsMutex, pendingMutex) {
    if (static_cast<uint32_t>(monotonicMillis() - lastAddressCheck_) > kAddressCheckIntervalMs)
      watchAddress();
    if (announceDirty.load(std::memory_order_acquire)) packet_ = buildAnnouncePacket();
    if (static_cast<uint32_t>(monotonicMillis() - lastBroadcast_) >= kBroadcastIntervalMs) {
      broadcast();
      lastBroadcast_ = monotonicMillis();
    }
    return acceptConnections();
  }

 private:
  void watchAddress() EXCLUDES(socketsMutex, settingsMutex) {
    if (checkAddress()) packet_ = buildAnnouncePacket();
    lastAddressCheck_ = monotonicMillis();
  }

  // Reopens empty socket lists, or rebuilds every socket once a new address has lasted
  // kChecksBeforeRebuild checks. True when the TCP listeners were opened again, so that the
  // announcement must be rebuilt (after the lock is released: the payload takes it itself).
  bool checkAddress() EXCLUDES(socketsMutex) {
    MutexLock lock(socketsMutex);
    const std::string current = getLocalIPv4();
    bool listenersReopened = false;
    if (current == *localIp) {
      if (tcpListeners->empty()) {
        openSockets(resolverHostName(), SocketKind::Tcp, tcpPort, *tcpListeners);
        listenersReopened = true;
      }
      if (udpSockets->empty()) {
        openSockets(resolverHostName(), SocketKind::Udp, udpPort, *udpSockets);
      }
      differenceCount_ = 0;
    } else {
      // Not reset by the rebuild: only a check that sees localIp again resets the count.
      if (differenceCount_ >= kChecksBeforeRebuild - 1) {
        *localIp = current;
        const std::string host = resolverHostName();
        closeSockets(*tcpListeners);
        closeSockets(*udpSockets);
        openSockets(host, SocketKind::Tcp, tcpPort, *tcpListeners);
        openSockets(host, SocketKind::Udp, udpPort, *udpSockets);
        listenersReopened = true;
      }
      if (differenceCount_ < INT32_MAX) ++differenceCount_;
    }
    sockets_ = descriptorsOfOpenSockets();
    addressChecksDone.fetch_add(1, std::memory_order_release);
    return listenersReopened;
  }

  void broadcast() const {
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(static_cast<uint16_t>(broadcastPort));
    destination.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    for (int fd : sockets_.udp) {
      // Errors are ignored: the next broadcast comes two seconds later.
      (void)::sendto(fd, packet_.data(), packet_.bytes().size(), 0,
                     reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
    }
  }

  // Waits up to kAcceptWaitMs for connections and accepts one per ready listener.
  bool acceptConnections() EXCLUDES(pendingMutex) {
    if (backingOff_) {
      const uint32_t waited = monotonicMillis() - backoffFrom_;
      if (waited < kAcceptBackoffMs) {
        sleepMillis(static_cast<int>(std::min<uint32_t>(kAcceptBackoffMs - waited, kAcceptWaitMs)));
        return true;
      }
      backingOff_ = false;
    }
    fd_set ready;
    FD_ZERO(&ready);
    int highest = -1;
    for (int fd : sockets_.tcp) {
      if (fd < 0 || fd >= FD_SETSIZE) continue;  // select cannot watch it
      FD_SET(fd, &ready);
      highest = std::max(highest, fd);
    }
    if (highest < 0) {
      sleepMillis(kAcceptWaitMs);
      return true;
    }
    timeval timeout{0, kAcceptWaitMs * 1000};
    if (::select(highest + 1, &ready, nullptr, nullptr, &timeout) <= 0) return true;
    for (int fd : sockets_.tcp) {
      if (fd < 0 || fd >= FD_SETSIZE || !FD_ISSET(fd, &ready)) continue;
      if (!acceptOne(fd)) return false;
    }
    return true;
  }

  // false when the accepted socket cannot take keep-alive: the thread ends then.
  bool acceptOne(int listenFd) EXCLUDES(pendingMutex) {
    sockaddr_in peer{};
    socklen_t peerLength = sizeof peer;
    const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &peerLength,
                             SOCK_CLOEXEC);
    if (fd < 0) {
      if (isOutOfResources(errno)) {
        if (errno == EMFILE || errno == ENFILE) reserve_.refuseOne(listenFd);
        backingOff_ = true;
        backoffFrom_ = monotonicMillis();
      }
      return true;
    }
    if (!setIntOption(fd, SOL_SOCKET, SO_KEEPALIVE, 1)) {
      ::close(fd);
      return false;
    }
    growBuffer(fd, SO_RCVBUF);
    growBuffer(fd, SO_SNDBUF);
    setIntOption(fd, IPPROTO_TCP, TCP_NODELAY, 1);
    addNonBlocking(fd);
    char ip[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &peer.sin_addr, ip, sizeof ip);
    MutexLock lock(pendingMutex);
    pendingConnections->push_back(PendingConnection{fd, ip, peer, peer.sin_port});
    return true;
  }

  v4MemWrite packet_;
  int32_t differenceCount_ = 0;
  uint32_t lastAddressCheck_ = 0;
  uint32_t lastBroadcast_ = 0;
  SocketDescriptors sockets_;
  ReserveDescriptor reserve_;
  bool backingOff_ = false;
  uint32_t backoffFrom_ = 0;
};

}  // namespace

void runListenThread(ThreadFlag* stop, ThreadFlag* running) {
  if (stop == nullptr || running == nullptr) return;
  RunningFlagScope runningScope(running);
  while (!stopRequested(stop) && !engineStarted.load(std::memory_order_acquire)) {
    sleepMillis(kEngineWaitPollMs);
  }
  Listener listener;  // builds the first announcement
  const uint32_t t0 = monotonicMillis();
  const uint32_t t1 = monotonicMillis();
  if (stopRequested(stop)) return;
  // The first broadcast leaves about a second from now, the first address check at once.
  listener.start(t0, t1);
  while (listener.pass()) {
    if (stopRequested(stop)) return;
  }
}

}  // namespace pontabo
