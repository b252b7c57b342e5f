// The sender thread: writes to each connected device the catalogue, the file chunks the
// reader queued inside its transfers' windows, or, to a banned device, the banned notice every
// two seconds. devicesMutex is never held while a socket is waited on or written to.

#include <sys/select.h>
#include <sys/socket.h>

#include <cerrno>
#include <unordered_map>
#include <vector>

#include "chunk_pool.h"
#include "connection_limits.h"
#include "device.h"
#include "engine.h"
#include "platform/socket_queue.h"
#include "retired_sockets.h"
#include "thread_protocol.h"

namespace pontabo {

namespace {

constexpr int kNoSocketSleepMs = 100;
constexpr int kSelectTimeoutUs = 10000;
constexpr int kNothingSentSleepMs = 2;
constexpr uint32_t kBannedNoticeIntervalMs = 2000;

// How long a blocked send sleeps before it tries again.
struct SendLoop {
  int sleepUs;
};
constexpr SendLoop kDataLoop{500};  // catalogue and file data
constexpr SendLoop kNoticeLoop{1000};

// Whether a peer takes what is sent to it. A slow peer still takes bytes: what waits in its
// socket's send queue (unsent, or sent and not yet acknowledged) goes down as it reads, in
// steps far smaller than the share of the buffer that must be free before the socket counts
// as writable again. A peer that takes nothing leaves the queue as it is.
class QueueProgress {
 public:
  explicit QueueProgress(int fd) : fd_(fd) { restart(); }

  int fd() const { return fd_; }
  // From now on: bytes were just written, or the watch begins.
  void restart() {
    queued_ = platform::unacknowledgedBytes(fd_);
    sinceMs_ = monotonicMillis();
  }
  // true once the queue has stayed as it is for the limit. It goes down as the peer reads,
  // and up when this thread wrote to the socket since the last look (a long send to another
  // peer may lie between two looks): either way the watch begins again.
  bool stalled() {
    const int64_t queued = platform::unacknowledgedBytes(fd_);
    const uint32_t now = monotonicMillis();
    if (queued != queued_) sinceMs_ = now;
    queued_ = queued;
    return now - sinceMs_ >= kStalledPeerLimitMs;
  }

 private:
  int fd_;
  int64_t queued_ = -1;
  uint32_t sinceMs_ = 0;
};

enum class Sent { Done, Failed, Stopped };

// Fails when the peer has taken nothing for the limit: no byte could be written and its
// queue did not go down.
Sent sendAll(int fd, const uint8_t* bytes, size_t size, SendLoop loop, const ThreadFlag* stop) {
  QueueProgress progress(fd);
  while (size > 0) {
    if (stopRequested(stop)) return Sent::Stopped;
    const ssize_t written = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (written >= 0) {
      bytes += written;
      size -= static_cast<size_t>(written);
      progress.restart();
      continue;
    }
    if (errno == EINTR) continue;
    if ((errno != EAGAIN && errno != EWOULDBLOCK) || progress.stalled()) return Sent::Failed;
    sleepMicros(loop.sleepUs);
  }
  return Sent::Done;
}

// Soft-disconnects the device unless it has reconnected on another socket meanwhile.
void dropConnection(Device* device, int fd) EXCLUDES(devicesMutex) {
  MutexLock lock(devicesMutex);
  if (device->socket == fd) disconnectDevice(device, false);
}

struct DeviceView {
  Device* device = nullptr;
  int fd = -1;
  bool banned = false;
  bool needsCatalogue = false;
  uint32_t lastBannedNoticeMs = 0;
  Transfer* const* transfers = nullptr;
  size_t transferCount = 0;
};

// Takes the catalogue send from the device's flag before the frame is copied, so that a
// catalogue published during the send flags the device again and is not lost.
bool sendCatalogue(const DeviceView& view, const ThreadFlag* stop) {
  {
    MutexLock lock(catalogueMutex);
    if (catalogueFrame->empty()) return false;
  }
  {
    MutexLock lock(devicesMutex);
    view.device->needsCatalogue = 0;
  }
  std::vector<uint8_t> frame;
  {
    MutexLock lock(catalogueMutex);
    frame = *catalogueFrame;
  }
  if (sendAll(view.fd, frame.data(), frame.size(), kDataLoop, stop) == Sent::Failed) {
    dropConnection(view.device, view.fd);
  }
  return true;
}

// The first chunk in the transfer's queue that may go now; stale chunks in front of it go
// back to the pool.
Chunk* takeSendableChunk(Transfer* transfer, const ThreadFlag* stop) EXCLUDES(transfer->mutex) {
  MutexLock lock(transfer->mutex);
  if (transfer->seekPending != 0) return nullptr;
  auto& queue = transfer->queue;
  while (!queue.empty() && !stopRequested(stop)) {
    Chunk* chunk = queue.front();
    queue.pop_front();
    if (chunk == nullptr) continue;
    if (chunk->count == 0) return chunk;  // the open-failure message
    if (chunk->offset >= transfer->sendPos && chunk->offset < transfer->windowEnd) {
      transfer->sendPos = chunk->offset + chunk->count;
      return chunk;
    }
    ChunkPool::put(chunk);
  }
  return nullptr;
}

// At most one chunk per transfer, so a device's transfers share its connection in turns.
void sendFileData(const DeviceView& view, const ThreadFlag* stop) {
  std::vector<Chunk*> taken;
  for (size_t i = 0; i < view.transferCount && !stopRequested(stop); ++i) {
    Transfer* transfer = view.transfers[i];
    if (transfer == nullptr) continue;
    if (Chunk* chunk = takeSendableChunk(transfer, stop)) taken.push_back(chunk);
  }
  bool sentAny = false;
  for (Chunk* chunk : taken) {
    const Sent result = sendAll(view.fd, chunk->data.get(), static_cast<size_t>(chunk->total),
                                kDataLoop, stop);
    if (result == Sent::Failed) {
      dropConnection(view.device, view.fd);
      break;
    }
    if (result == Sent::Stopped) break;
    sentAny = true;
  }
  if (!sentAny) sleepMillis(kNothingSentSleepMs);
  ChunkPool::putAll(taken);
}

void sendBannedNotice(const DeviceView& view, const ThreadFlag* stop) {
  const uint32_t now = monotonicMillis();
  if (now - view.lastBannedNoticeMs <= kBannedNoticeIntervalMs) {
    sleepMillis(kNothingSentSleepMs);
    return;
  }
  std::vector<uint8_t> frame;
  {
    MutexLock lock(catalogueMutex);
    frame = *bannedNoticeFrame;
  }
  if (!frame.empty() &&
      sendAll(view.fd, frame.data(), frame.size(), kNoticeLoop, stop) == Sent::Failed) {
    dropConnection(view.device, view.fd);
  }
  MutexLock lock(devicesMutex);
  view.device->lastBannedNoticeMs = now;
}

// The write set of every connected device whose descriptor fits it; -1 when there is none.
int buildWriteSet(fd_set& set) EXCLUDES(devicesMutex) {
  FD_ZERO(&set);
  int highest = -1;
  MutexLock lock(devicesMutex);
  senderPassBegins();  // no device's socket number is held from the last pass
  for (const Device* device : *devices) {
    const int fd = device->socket;
    if (fd < 0 || fd >= FD_SETSIZE) continue;
    FD_SET(fd, &set);
    if (fd > highest) highest = fd;
  }
  return highest;
}

// The sender's own watch of the connected devices whose socket select did not find writable.
// A peer that takes nothing is dropped whether or not a send was under way when its socket
// filled up: one that filled between two messages is never written to again, so no send
// would ever notice it. A socket counts as writable only once a third of its buffer is free,
// which a slow peer may take many seconds to read; it stays as long as its queue goes down.
using UnwritableDevices = std::unordered_map<Device*, QueueProgress>;

void dropStalledPeers(const fd_set& writable, UnwritableDevices& unwritable)
    EXCLUDES(devicesMutex) {
  MutexLock lock(devicesMutex);
  for (Device* device : *devices) {
    const int fd = device->socket;
    if (fd < 0 || fd >= FD_SETSIZE || FD_ISSET(fd, &writable)) {
      unwritable.erase(device);
      continue;
    }
    const auto [it, added] = unwritable.try_emplace(device, fd);
    if (added) continue;
    if (it->second.fd() != fd) {
      it->second = QueueProgress(fd);
    } else if (it->second.stalled()) {
      disconnectDevice(device, false);
      unwritable.erase(it);
    }
  }
}

bool viewDevice(size_t index, DeviceView& view) EXCLUDES(devicesMutex) {
  MutexLock lock(devicesMutex);
  if (index >= devices->size()) return false;
  Device* device = (*devices)[index];
  view.device = device;
  view.fd = device->socket;
  view.banned = device->banned != 0;
  view.needsCatalogue = device->needsCatalogue >= 1;
  view.lastBannedNoticeMs = device->lastBannedNoticeMs;
  // The list never grows past its reserved room, so these entries stay where they are.
  view.transfers = device->transfers.data();
  view.transferCount = device->transfers.size();
  return true;
}

void sendPass(const ThreadFlag* stop, UnwritableDevices& unwritable) {
  fd_set ready;
  const int highest = buildWriteSet(ready);
  if (highest < 0) {
    unwritable.clear();
    sleepMillis(kNoSocketSleepMs);
    return;
  }
  timeval timeout{0, kSelectTimeoutUs};
  const int count = ::select(highest + 1, nullptr, &ready, nullptr, &timeout);
  if (count < 0) return;
  dropStalledPeers(ready, unwritable);
  if (count == 0) return;
  DeviceView view;
  for (size_t i = 0; !stopRequested(stop) && viewDevice(i, view); ++i) {
    if (view.fd < 0 || view.fd >= FD_SETSIZE || !FD_ISSET(view.fd, &ready)) continue;
    if (view.banned) {
      sendBannedNotice(view, stop);
      continue;
    }
    if (view.needsCatalogue && sendCatalogue(view, stop)) continue;
    sendFileData(view, stop);
  }
}

}  // namespace

void runSendThread(ThreadFlag* stop, ThreadFlag* running) {
  if (stop == nullptr || running == nullptr) return;
  RunningFlagScope scope(running);
  UnwritableDevices unwritable;
  while (!stopRequested(stop)) sendPass(stop, unwritable);
}

}  // namespace pontabo
