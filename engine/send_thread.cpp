// The sender thread: writes to each connected device the catalogue, the file chunks the
// reader queued inside its transfers' windows, or, to a banned device, the banned notice every
// two seconds. devicesMutex is never held while a socket is waited on or written to.

#include <sys/select.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <vector>

#include "chunk_file_data.h"
#include "chunk_pool.h"
#include "chunk_queued_signal.h"
#include "device.h"
#include "engine.h"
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
// As long as a send may stay blocked (kDataLoop) before its peer is given up.
constexpr uint32_t kUnwritableLimitMs = 2000;

struct SendLoop {
  int sleepUs;
  int maxFailures;
};
// Catalogue and file data: a peer that takes nothing for about 2 s is given up.
constexpr SendLoop kDataLoop{500, 4000};
constexpr SendLoop kNoticeLoop{1000, 2000};

enum class Sent { Done, Failed, Stopped };

// Writes `size` bytes through write(done, remaining), which writes some of the bytes from
// `done` on without blocking and returns how many (-1 with errno).
template <typename Write>
Sent writeAll(size_t size, SendLoop loop, const ThreadFlag* stop, Write write) {
  int failures = 0;
  size_t done = 0;
  while (done < size) {
    if (stopRequested(stop)) return Sent::Stopped;
    const ssize_t written = write(done, size - done);
    if (written >= 0) {
      done += static_cast<size_t>(written);
      failures = 0;
      continue;
    }
    if (errno == EINTR) continue;
    if ((errno != EAGAIN && errno != EWOULDBLOCK) || failures >= loop.maxFailures) {
      return Sent::Failed;
    }
    sleepMicros(loop.sleepUs);
    ++failures;
  }
  return Sent::Done;
}

Sent sendAll(int fd, const uint8_t* bytes, size_t size, SendLoop loop, const ThreadFlag* stop,
             int flags = 0) {
  return writeAll(size, loop, stop, [&](size_t done, size_t remaining) {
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
  const Sent data = writeAll(total - kChunkHeaderBytes, loop, stop, [&](size_t done,
                                                                       size_t remaining) {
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
  const uint64_t queuedBefore = queuedChunkCount();
  std::vector<Chunk*> taken;
  for (size_t i = 0; i < view.transferCount && !stopRequested(stop); ++i) {
    Transfer* transfer = view.transfers[i];
    if (transfer == nullptr) continue;
    if (Chunk* chunk = takeSendableChunk(transfer, stop)) taken.push_back(chunk);
  }
  bool sentAny = false;
  for (Chunk* chunk : taken) {
    const Sent result = sendChunk(view.fd, *chunk, kDataLoop, stop);
    if (result == Sent::Failed) {
      dropConnection(view.device, view.fd);
      break;
    }
    if (result == Sent::Stopped) break;
    sentAny = true;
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
  for (const Device* device : *devices) {
    const int fd = device->socket;
    if (fd < 0 || fd >= FD_SETSIZE) continue;
    FD_SET(fd, &set);
    if (fd > highest) highest = fd;
  }
  return highest;
}

// The sender's own record of the connected devices whose socket select did not find writable,
// and since when. A peer that takes nothing is dropped whether or not a send was under way
// when its socket filled up: one that filled between two messages is never written to again,
// so no send would ever notice it.
struct Unwritable {
  int fd = -1;
  uint32_t sinceMs = 0;
};
using UnwritableDevices = std::unordered_map<Device*, Unwritable>;

void dropLongUnwritable(const fd_set& writable, UnwritableDevices& unwritable)
    EXCLUDES(devicesMutex) {
  const uint32_t now = monotonicMillis();
  MutexLock lock(devicesMutex);
  for (Device* device : *devices) {
    const int fd = device->socket;
    if (fd < 0 || fd >= FD_SETSIZE || FD_ISSET(fd, &writable)) {
      unwritable.erase(device);
      continue;
    }
    const auto [it, added] = unwritable.try_emplace(device, Unwritable{fd, now});
    if (added) continue;
    if (it->second.fd != fd) {
      it->second = Unwritable{fd, now};
    } else if (now - it->second.sinceMs >= kUnwritableLimitMs) {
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
  dropLongUnwritable(ready, unwritable);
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
  blockBrokenPipeSignal();
  UnwritableDevices unwritable;
  while (!stopRequested(stop)) sendPass(stop, unwritable);
}

}  // namespace pontabo
