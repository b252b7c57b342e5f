// The receiver thread: reads the hello of each pending connection and turns it into a device,
// then reads each device's framed requests and carries them out, a bounded share of each
// device's bytes per pass. devicesMutex is never held while a socket is waited on or read;
// sockets are read without ever blocking.

#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "connection_limits.h"
#include "delete_files.h"
#include "device.h"
#include "engine.h"
#include "receive_budget.h"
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

// A buffer that held a big request gives its memory back once that is done with.
constexpr size_t kKeptReceiveBuffer = 65536;

bool isStillOpen(ssize_t received) {
  return received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
}

// Appends received bytes and carries out the requests they complete. A DeleteFiles request
// is carried out without devicesMutex, before the requests that follow it. false when the
// reading of this device ends.
bool carryOutReceived(Device* device, int fd, const uint8_t* bytes, size_t size)
    EXCLUDES(devicesMutex) {
  bool appended = false;
  for (;;) {
    bool intact = true;
    bool deleting = false;
    {
      MutexLock lock(devicesMutex);
      if (device->socket != fd) return false;  // dropped or replaced meanwhile: stale bytes
      if (!appended) {
        // A buffer that would pass the budget of all receive buffers ends the connection, as
        // a frame longer than any request does.
        intact = appendReceived(device, bytes, size);
        appended = true;
      }
      intact = intact && processDeviceMessages(device);
      recountReceiveBuffer(device);
      if (!intact) {
        disconnectDevice(device, false);
      } else if (device->rxBuffer.empty() &&
                 device->rxBuffer.capacity() > kKeptReceiveBuffer) {
        releaseReceiveBuffer(device);
      }
      deleting = !device->deleteRequests.empty();
    }
    if (deleting) runDeleteRequests(device);
    if (!intact) return false;
    if (!deleting) return true;
  }
}

// At most this much of one device's bytes is read in one pass, so that a headset that sends
// without pause cannot keep the receiver from the other headsets, from new hellos and from
// the hello time-out: the rest waits in its socket for the next pass.
constexpr size_t kReceivedPerPass = 65536;

// Reads the socket in receives of 1 KiB, up to kReceivedPerPass, carrying out each request as
// soon as it is complete.
void readDevice(Device* device, int fd, const ThreadFlag* stop) EXCLUDES(devicesMutex) {
  uint8_t buffer[kReceiveBytes];
  size_t receivedInPass = 0;
  while (receivedInPass < kReceivedPerPass && !stopRequested(stop)) {
    const ssize_t received = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (received < 1) {
      if (receivedInPass == 0 && !isStillOpen(received)) {
        MutexLock lock(devicesMutex);
        if (device->socket == fd) disconnectDevice(device, false);
      }
      return;
    }
    receivedInPass += static_cast<size_t>(received);
    if (!carryOutReceived(device, fd, buffer, static_cast<size_t>(received))) return;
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
      if (!isWatched(fd, ready)) continue;
      pinDevice(device);
    }
    readDevice(device, fd, stop);
    unpinDevice(device);
  }
}

// false when the registry is full of connected and banned devices: the connection is not
// taken.
bool attach(const PendingConnection& connection, const Hello& hello)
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
    if (!makeRoomForDevice()) return false;
    device = new Device();
    device->guid = hello.guid;
    device->banned = 0;
    device->lastBannedNoticeMs = monotonicMillis();
    devices->push_back(device);
  } else if (device->socket != -1) {
    // The old connection of a device that said hello again ends as a failed one does, at once
    // for its peer: nothing it asked for or was owed may go out on the new stream, which may
    // use the same transfer ids for other files. The device keeps its ban and flags.
    disconnectDevice(device, false);
  }
  // A device without a connection holds nothing of an old stream: no received bytes, no owed
  // answers, no transfer that may still send.
  device->socket = connection.fd;
  device->ip = connection.ip;
  device->peer = connection.peer;
  device->port = connection.port;
  device->name = hello.name;
  device->needsCatalogue = 1;
  return true;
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
      // Bytes after the hello are dropped.
      if (hello.magic == kHelloMagic) attached = attach(connection, hello);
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
