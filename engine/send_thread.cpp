// The sender thread: writes to each connected device the catalogue, the file chunks the
// reader queued inside its transfers' windows, or, to a banned device, the banned notice every
// two seconds. devicesMutex is never held while a socket is waited on or written to.

#include <sys/select.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <unordered_map>
#include <vector>

#include "chunk_file_data.h"
#include "chunk_pool.h"
#include "connection_limits.h"
#include "chunk_queued_signal.h"
#include "device.h"
#include "engine.h"
#include "file_streaming.h"
#include "platform/socket_queue.h"
#include "retired_sockets.h"
#include "thread_protocol.h"

namespace pontabo {

namespace {

constexpr int kNoSocketSleepMs = 100;
constexpr int kSelectTimeoutUs = 10000;
constexpr int kNothingSentSleepMs = 2;
// How long a device with no chunk to send lets the sender wait for the reader's next chunk
// before the sender looks at sockets, catalogues and notices again.
constexpr int kChunkWaitMs = 10;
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

// Writes `size` bytes to `fd` through write(done, remaining), which writes some of the bytes
// from `done` on without blocking and returns how many (-1 with errno). Fails when the peer has
// taken nothing for the limit: no byte could be written and its queue did not go down.
// The watch of the queue begins only when a write finds the socket full: most writes never
// do, and they spare the look at the queue.
template <typename Write>
Sent writeAll(int fd, size_t size, SendLoop loop, const ThreadFlag* stop, Write write) {
  std::optional<QueueProgress> progress;  // since the last write, once one could not go on
  size_t done = 0;
  while (done < size) {
    if (stopRequested(stop)) return Sent::Stopped;
    const ssize_t written = write(done, size - done);
    if (written >= 0) {
      done += static_cast<size_t>(written);
      progress.reset();
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Sent::Failed;
    if (!progress) {
      progress.emplace(fd);
    } else if (progress->stalled()) {
      return Sent::Failed;
    }
    sleepMicros(loop.sleepUs);
  }
  return Sent::Done;
}

Sent sendAll(int fd, const uint8_t* bytes, size_t size, SendLoop loop, const ThreadFlag* stop,
             int flags = 0) {
  return writeAll(fd, size, loop, stop, [&](size_t done, size_t remaining) {
    return ::send(fd, bytes + done, remaining, MSG_NOSIGNAL | flags);
  });
}

// One FileData message: its header, then its data from the chunk or from the file the chunk
// refers to. Should the file have become shorter since the reader cached the range, zeros
// stand in for the bytes it no longer has, so the message keeps the length its header gives.
Sent sendChunk(int fd, const Chunk& chunk, SendLoop loop, const ThreadFlag* stop) {
  const auto total = static_cast<size_t>(chunk.total);
  if (chunk.file == nullptr) return sendAll(fd, chunk.data.get(), total, loop, stop);
  const Sent header = sendAll(fd, chunk.data.get(), kChunkHeaderBytes, loop, stop, MSG_MORE);
  if (header != Sent::Done) return header;
  static const std::vector<uint8_t> zeros(65536);
  bool fileEnded = false;
  const Sent data = writeAll(fd, total - kChunkHeaderBytes, loop, stop,
                            [&](size_t done, size_t remaining) {
    if (!fileEnded) {
      const FileBytesSent sent = sendChunkFileBytes(fd, chunk, done, remaining);
      fileEnded = sent.fileShorter;
      if (!fileEnded) return sent.result;
    }
    return ::send(fd, zeros.data(), std::min(remaining, zeros.size()), MSG_NOSIGNAL);
  });
  return data;
}

// Soft-disconnects the device unless it has reconnected on another socket meanwhile.
void dropConnection(Device* device, int fd) EXCLUDES(devicesMutex) {
  MutexLock lock(devicesMutex);
  if (device->socket == fd) disconnectDevice(device, false);
}

struct DeviceView {
  Device* device = nullptr;  // pinned while the pass serves it
  int fd = -1;
  bool banned = false;
  bool needsCatalogue = false;
  uint32_t lastBannedNoticeMs = 0;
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

// One message of one transfer: a chunk, or (chunk null) the open-failure message.
struct Outgoing {
  Chunk* chunk = nullptr;
  uint64_t failedTransfer = 0;
};

// Open-failure messages sent in one pass to one device, at most.
constexpr size_t kAnswersPerPass = 1024;

// The transfer's next message, if one may go now: its open-failure message, which is owed
// whatever its window, else the first chunk in its queue inside the window; stale chunks in
// front of that go back to the pool.
bool takeMessage(Transfer* transfer, Outgoing& message, const ThreadFlag* stop)
    EXCLUDES(transfer->mutex) {
  MutexLock lock(transfer->mutex);
  if (transfer->failurePending) {
    transfer->failurePending = false;
    message = Outgoing{nullptr, transfer->id};
    return true;
  }
  if (transfer->seekPending != 0) return false;
  auto& queue = transfer->queue;
  while (!queue.empty() && !stopRequested(stop)) {
    Chunk* chunk = queue.front();
    queue.pop_front();
    if (chunk == nullptr) continue;
    if (chunk->offset >= transfer->sendPos && chunk->offset < transfer->windowEnd) {
      transfer->sendPos = chunk->offset + chunk->count;
      message = Outgoing{chunk, 0};
      return true;
    }
    ChunkPool::put(chunk);
  }
  return false;
}

// Under devicesMutex, so that the device's records stay while they are looked at: at most one
// message per transfer, so a device's transfers share its connection in turns; then the
// answers owed to OpenFile requests that no record serves.
void collect(Device* device, std::vector<Outgoing>& messages, std::vector<uint8_t>& answers,
             const ThreadFlag* stop) REQUIRES(devicesMutex) {
  for (Transfer* transfer : device->transfers) {
    if (stopRequested(stop)) return;
    Outgoing message;
    if (transfer != nullptr && takeMessage(transfer, message, stop)) messages.push_back(message);
  }
  auto& owed = device->unservedOpens;
  for (size_t n = 0; n < kAnswersPerPass && !owed.empty(); ++n) {
    uint8_t failure[kChunkHeaderBytes];
    writeFileDataHeader(failure, owed.front(), 0, 0);
    answers.insert(answers.end(), failure, failure + kChunkHeaderBytes);
    owed.pop_front();
  }
}

Sent sendMessage(int fd, const Outgoing& message, const ThreadFlag* stop) {
  if (message.chunk != nullptr) {
    return sendChunk(fd, *message.chunk, kDataLoop, stop);
  }
  uint8_t failure[kChunkHeaderBytes];
  writeFileDataHeader(failure, message.failedTransfer, 0, 0);
  return sendAll(fd, failure, sizeof failure, kDataLoop, stop);
}

void sendFileData(const DeviceView& view, const ThreadFlag* stop) {
  const uint64_t queuedBefore = queuedChunkCount();
  std::vector<Outgoing> messages;
  std::vector<uint8_t> answers;
  {
    MutexLock lock(devicesMutex);
    collect(view.device, messages, answers, stop);
  }
  bool sentAny = false;
  bool failed = false;
  std::vector<Chunk*> taken;
  for (const Outgoing& message : messages) {
    if (message.chunk != nullptr) taken.push_back(message.chunk);
    if (failed) continue;
    const Sent result = sendMessage(view.fd, message, stop);
    failed = result != Sent::Done;
    if (result == Sent::Failed) dropConnection(view.device, view.fd);
    sentAny = sentAny || result == Sent::Done;
  }
  if (!failed && !answers.empty()) {
    const Sent result = sendAll(view.fd, answers.data(), answers.size(), kDataLoop, stop);
    if (result == Sent::Failed) dropConnection(view.device, view.fd);
    sentAny = sentAny || result == Sent::Done;
  }
  ChunkPool::putAll(taken);
  if (!sentAny) waitForChunkQueuedAfter(queuedBefore, kChunkWaitMs);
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
struct Unwritable {
  QueueProgress progress;
  uint64_t serial = 0;  // a device freed and another made at its address is not the same
};
using UnwritableDevices = std::unordered_map<Device*, Unwritable>;

void dropStalledPeers(const fd_set& writable, UnwritableDevices& unwritable)
    EXCLUDES(devicesMutex) {
  MutexLock lock(devicesMutex);
  for (Device* device : *devices) {
    const int fd = device->socket;
    if (fd < 0 || fd >= FD_SETSIZE || FD_ISSET(fd, &writable)) {
      unwritable.erase(device);
      continue;
    }
    const auto [it, added] = unwritable.try_emplace(device, Unwritable{QueueProgress(fd), device->serial});
    if (added) continue;
    if (it->second.progress.fd() != fd || it->second.serial != device->serial) {
      it->second = Unwritable{QueueProgress(fd), device->serial};
    } else if (it->second.progress.stalled()) {
      disconnectDevice(device, false);
      unwritable.erase(it);
    }
  }
  // Devices the registry has forgotten.
  if (unwritable.size() <= devices->size()) return;
  for (auto it = unwritable.begin(); it != unwritable.end();) {
    const bool listed = std::find(devices->begin(), devices->end(), it->first) != devices->end();
    it = listed ? std::next(it) : unwritable.erase(it);
  }
}

// The device at `index`, pinned; false past the end.
bool viewDevice(size_t index, DeviceView& view) EXCLUDES(devicesMutex) {
  MutexLock lock(devicesMutex);
  if (index >= devices->size()) return false;
  Device* device = (*devices)[index];
  pinDevice(device);
  view.device = device;
  view.fd = device->socket;
  view.banned = device->banned != 0;
  view.needsCatalogue = device->needsCatalogue >= 1;
  view.lastBannedNoticeMs = device->lastBannedNoticeMs;
  return true;
}

void serveDevice(const DeviceView& view, const fd_set& ready, const ThreadFlag* stop) {
  if (view.fd < 0 || view.fd >= FD_SETSIZE || !FD_ISSET(view.fd, &ready)) return;
  if (view.banned) {
    sendBannedNotice(view, stop);
    return;
  }
  if (view.needsCatalogue && sendCatalogue(view, stop)) return;
  sendFileData(view, stop);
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
    serveDevice(view, ready, stop);
    unpinDevice(view.device);
  }
}

}  // namespace

void runSendThread(ThreadFlag* stop, ThreadFlag* running) {
  if (stop == nullptr || running == nullptr) return;
  RunningFlagScope scope(running);
  blockBrokenPipeSignal();
  UnwritableDevices unwritable;
  while (!stopRequested(stop)) sendPass(stop, unwritable);
}

}  // namespace pontabo
