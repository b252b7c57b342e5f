// The receiver thread: reads the hello of each pending connection and turns it into a device,
// then reads each device's framed requests and carries them out. devicesMutex is never held
// while a socket is waited on or read; sockets are read without ever blocking.

#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "connection_limits.h"
#include "device.h"
#include "engine.h"
#include "retired_sockets.h"
#include "session_protocol.h"
#include "thread_protocol.h"

namespace pontabo {

namespace {

constexpr int kNoSocketSleepMs = 100;
constexpr int kSelectTimeoutUs = 10000;

void watch(int fd, fd_set& set, int& highest) {
  if (fd < 0 || fd >= FD_SETSIZE) return;  // cannot be put into a select set: not watched
  FD_SET(fd, &set);
  if (fd > highest) highest = fd;
}

bool isWatched(int fd, const fd_set& set) {
  return fd >= 0 && fd < FD_SETSIZE && FD_ISSET(fd, &set);
}

// The read set of every connected device and pending connection; -1 when there is none.
int buildReadSet(fd_set& set) EXCLUDES(devicesMutex, pendingMutex) {
  FD_ZERO(&set);
  int highest = -1;
  {
    MutexLock lock(devicesMutex);
    receiverPassBegins();  // no device's socket number is held from the last pass
    for (const Device* device : *devices) watch(device->socket, set, highest);
  }
  MutexLock lock(pendingMutex);
  for (const PendingConnection& pending : *pendingConnections) watch(pending.fd, set, highest);
  return highest;
}

// What a device's receive buffer may hold: one request of the greatest length that is still
// incomplete, and one receive.
constexpr size_t kMaxReceiveBuffer = 8 + static_cast<size_t>(kMaxRequestBytes) + kReceiveBytes;
constexpr size_t kKeptReceiveBuffer = 65536;

// Grows the buffer geometrically, but never past kMaxReceiveBuffer: processDeviceMessages
// refuses any frame longer than the limit before its bytes arrive.
void append(std::vector<uint8_t>& rx, const uint8_t* bytes, size_t size) {
  const size_t needed = rx.size() + size;
  if (needed > rx.capacity()) {
    rx.reserve(std::min(std::max(needed, 2 * rx.capacity()), kMaxReceiveBuffer));
  }
  rx.insert(rx.end(), bytes, bytes + size);
}

bool isStillOpen(ssize_t received) {
  return received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
}

// Drains the socket in receives of 1 KiB, carrying out each request as soon as it is complete.
void readDevice(Device* device, int fd, const ThreadFlag* stop) EXCLUDES(devicesMutex) {
  uint8_t buffer[kReceiveBytes];
  bool receivedAny = false;
  while (!stopRequested(stop)) {
    const ssize_t received = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (received < 1) {
      if (!receivedAny && !isStillOpen(received)) {
        MutexLock lock(devicesMutex);
        if (device->socket == fd) disconnectDevice(device, false);
      }
      return;
    }
    receivedAny = true;
    MutexLock lock(devicesMutex);
    if (device->socket != fd) return;  // dropped or replaced meanwhile: the bytes are stale
    append(device->rxBuffer, buffer, static_cast<size_t>(received));
    if (!processDeviceMessages(device)) {
      disconnectDevice(device, false);
      return;
    }
    if (device->rxBuffer.empty() && device->rxBuffer.capacity() > kKeptReceiveBuffer) {
      std::vector<uint8_t>().swap(device->rxBuffer);  // a big request is done with
    }
  }
}

void readDevices(const fd_set& ready, const ThreadFlag* stop) EXCLUDES(devicesMutex) {
  for (size_t i = 0; !stopRequested(stop); ++i) {
    Device* device = nullptr;
    int fd = -1;
    {
      MutexLock lock(devicesMutex);
      if (i >= devices->size()) return;
      device = (*devices)[i];
      fd = device->socket;
    }
    if (isWatched(fd, ready)) readDevice(device, fd, stop);
  }
}

void attach(const PendingConnection& connection, const Hello& hello)
    REQUIRES(pendingMutex) EXCLUDES(devicesMutex) {
  MutexLock lock(devicesMutex);
  Device* device = nullptr;
  for (Device* candidate : *devices) {
    if (candidate->guid == hello.guid) {
      device = candidate;
      break;
    }
  }
  if (device == nullptr) {
    device = new Device();
    device->guid = hello.guid;
    device->banned = 0;
    device->lastBannedNoticeMs = monotonicMillis();
    devices->push_back(device);
  } else if (device->socket != -1) {
    // The old connection of a device that said hello again ends for its peer at once.
    retireSocket(device->socket);
  }
  device->socket = connection.fd;
  device->ip = connection.ip;
  device->peer = connection.peer;
  device->port = connection.port;
  device->name = hello.name;
  device->rxBuffer.clear();  // a new stream: nothing of the old one may frame its requests
  device->needsCatalogue = 1;
}

// One receive per ready connection: its hello, or its end.
void readPendingConnections(const fd_set& ready) EXCLUDES(pendingMutex) {
  MutexLock lock(pendingMutex);
  auto& pending = *pendingConnections;
  for (size_t i = 0; i < pending.size();) {
    const PendingConnection& connection = pending[i];
    if (!isWatched(connection.fd, ready)) {
      ++i;
      continue;
    }
    uint8_t buffer[kReceiveBytes];
    const ssize_t received = ::recv(connection.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (isStillOpen(received)) {
      ++i;
      continue;
    }
    bool attached = false;
    if (received >= 1) {
      const Hello hello = parseHello(buffer, static_cast<size_t>(received));
      if (hello.magic == kHelloMagic) {
        attach(connection, hello);  // bytes after the hello are dropped
        attached = true;
      }
    }
    if (!attached) ::close(connection.fd);
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// Closes the pending connections that have not said hello in time; this thread alone uses
// their descriptors.
void closeSilentConnections() EXCLUDES(pendingMutex) {
  const uint32_t now = monotonicMillis();
  const uint32_t limit = helloTimeoutMs.load(std::memory_order_relaxed);
  MutexLock lock(pendingMutex);
  auto& pending = *pendingConnections;
  const auto silent = [&](const PendingConnection& c) { return now - c.acceptedMs >= limit; };
  for (const PendingConnection& connection : pending) {
    if (silent(connection) && connection.fd != -1) ::close(connection.fd);
  }
  pending.erase(std::remove_if(pending.begin(), pending.end(), silent), pending.end());
}

void receivePass(const ThreadFlag* stop) {
  closeSilentConnections();
  fd_set ready;
  const int highest = buildReadSet(ready);
  if (highest < 0) {
    sleepMillis(kNoSocketSleepMs);
    return;
  }
  timeval timeout{0, kSelectTimeoutUs};
  if (::select(highest + 1, &ready, nullptr, nullptr, &timeout) < 1) return;
  readDevices(ready, stop);
  readPendingConnections(ready);
}

}  // namespace

void runReceiveThread(ThreadFlag* stop, ThreadFlag* running) {
  if (stop == nullptr || running == nullptr) return;
  RunningFlagScope scope(running);
  while (!stopRequested(stop)) receivePass(stop);
}

}  // namespace pontabo
