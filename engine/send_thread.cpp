// The sender thread: writes to each connected device the catalogue, the file chunks the
// reader queued inside its transfers' windows, or, to a banned device, the banned notice every
// two seconds. It never blocks on one peer: what a full socket does not take waits in that
// device's outbox (outbox.h) for a later pass, and the sender goes on with the next device.
// devicesMutex is never held while a socket is waited on or written to.

#include <sys/select.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "chunk_pool.h"
#include "chunk_queued_signal.h"
#include "device.h"
#include "engine.h"
#include "file_streaming.h"
#include "chunk_file_data.h"
#include "outbox.h"
#include "queue_progress.h"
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

// Soft-disconnects the device unless it has reconnected on another socket meanwhile.
void dropConnection(Device* device, int fd) EXCLUDES(devicesMutex) {
  MutexLock lock(devicesMutex);
  if (device->socket == fd) disconnectDevice(device, false);
}

struct DeviceView {
  Device* device = nullptr;  // pinned while the pass serves it
  uint64_t serial = 0;
  int fd = -1;
  bool banned = false;
  bool needsCatalogue = false;
  uint32_t lastBannedNoticeMs = 0;
};

OutgoingMessage copyOf(const std::vector<uint8_t>& frame) { return OutgoingMessage{frame}; }

// Whether the device is still on the connection the view was taken for. A headset that said
// hello again since has a new socket, and what it is owed now must not be taken for the old
// one, whose outbox is dropped at the next pass: a catalogue or chunk taken for it would be
// lost to the new connection.
bool stillOnConnection(const DeviceView& view) REQUIRES(devicesMutex) {
  return view.device->socket == view.fd && view.device->serial == view.serial;
}

// Takes the catalogue send from the device's flag before the frame is copied, so that a
// catalogue published meanwhile flags the device again and is not lost.
bool takeCatalogue(const DeviceView& view, Outbox& outbox) {
  {
    MutexLock lock(catalogueMutex);
    if (catalogueFrame->empty()) return false;
  }
  {
    MutexLock lock(devicesMutex);
    if (!stillOnConnection(view)) return false;
    view.device->needsCatalogue = 0;
  }
  MutexLock lock(catalogueMutex);
  outbox.add(copyOf(*catalogueFrame));
  return true;
}

// Open-failure messages taken in one pass for one device, at most.
constexpr size_t kAnswersPerPass = 1024;

OutgoingMessage openFailure(uint64_t transferId) {
  OutgoingMessage message{std::vector<uint8_t>(kChunkHeaderBytes)};
  writeFileDataHeader(message.bytes.data(), transferId, 0, 0);
  return message;
}

// The transfer's next message, if one may go now: its open-failure message, which is owed
// whatever its window, else the first chunk in its queue inside the window; stale chunks in
// front of that go back to the pool.
bool takeMessage(Transfer* transfer, OutgoingMessage& message, const ThreadFlag* stop)
    EXCLUDES(transfer->mutex) {
  MutexLock lock(transfer->mutex);
  if (transfer->failurePending) {
    transfer->failurePending = false;
    message = openFailure(transfer->id);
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
      message = OutgoingMessage{{}, chunk, transfer->id, transfer->openRequests};
      return true;
    }
    ChunkPool::put(chunk);
  }
  return false;
}

// Under devicesMutex, so that the device's records stay while they are looked at: at most one
// message per transfer, so a device's transfers share its connection in turns; then the
// answers owed to OpenFile requests that no record serves. false when there was nothing.
bool takeFileData(Device* device, Outbox& outbox, const ThreadFlag* stop)
    REQUIRES(devicesMutex) {
  bool took = false;
  for (Transfer* transfer : device->transfers) {
    if (stopRequested(stop)) return took;
    OutgoingMessage message;
    if (transfer != nullptr && takeMessage(transfer, message, stop)) {
      outbox.add(std::move(message));
      took = true;
    }
  }
  auto& owed = device->unservedOpens;
  if (owed.empty()) return took;
  OutgoingMessage answers;
  const size_t count = std::min(owed.size(), kAnswersPerPass);
  answers.bytes.resize(count * kChunkHeaderBytes);
  for (size_t n = 0; n < count; ++n) {
    writeFileDataHeader(answers.bytes.data() + n * kChunkHeaderBytes, owed.front(), 0, 0);
    owed.pop_front();
  }
  outbox.add(std::move(answers));
  return true;
}

// The banned notice once its interval has passed; false while it has not.
bool takeBannedNotice(const DeviceView& view, Outbox& outbox) EXCLUDES(devicesMutex) {
  const uint32_t now = monotonicMillis();
  if (now - view.lastBannedNoticeMs <= kBannedNoticeIntervalMs) return false;
  {
    MutexLock lock(catalogueMutex);
    if (!bannedNoticeFrame->empty()) outbox.add(copyOf(*bannedNoticeFrame));
  }
  MutexLock lock(devicesMutex);
  view.device->lastBannedNoticeMs = now;
  return true;
}

// Fills an empty outbox with what the device is owed next. When nothing is owed, waits a
// little (for the reader's next chunk, or for the notice's interval) so that the pass does not
// spin.
void takeNext(const DeviceView& view, Outbox& outbox, const ThreadFlag* stop)
    EXCLUDES(devicesMutex) {
  if (view.banned) {
    if (!takeBannedNotice(view, outbox)) sleepMillis(kNothingSentSleepMs);
    return;
  }
  if (view.needsCatalogue && takeCatalogue(view, outbox)) return;
  const uint64_t queuedBefore = queuedChunkCount();
  bool took = false;
  {
    MutexLock lock(devicesMutex);
    if (!stillOnConnection(view)) return;
    took = takeFileData(view.device, outbox, stop);
  }
  if (!took) waitForChunkQueuedAfter(queuedBefore, kChunkWaitMs);
}

// The sender's own watch of the connected devices whose socket select did not find writable.
// A peer that takes nothing is dropped whether or not a message to it is under way: one that
// filled between two messages is never written to again, so no write would ever notice it. A
// socket counts as writable only once a third of its buffer is free, which a slow peer may
// take many seconds to read; it stays as long as its queue goes down.
struct Unwritable {
  QueueProgress progress;
  uint64_t serial = 0;  // a device freed and another made at its address is not the same
};
using UnwritableDevices = std::unordered_map<Device*, Unwritable>;
// By device; each serves the device with the serial and the connection it was claimed for.
using Outboxes = std::unordered_map<Device*, Outbox>;

struct SenderState {
  UnwritableDevices unwritable;
  Outboxes outboxes;
};

// Forgets what is kept for devices the registry has forgotten.
template <typename Map>
void forgetUnlisted(Map& map) REQUIRES(devicesMutex) {
  if (map.size() <= devices->size()) return;
  for (auto it = map.begin(); it != map.end();) {
    const bool listed = std::find(devices->begin(), devices->end(), it->first) != devices->end();
    it = listed ? std::next(it) : map.erase(it);
  }
}

// What was left for a connection that has ended goes back, so that a new one begins with a
// whole message. Under the same lock as the pass's beginning: the socket an outbox serves is
// held from the pass that claimed it (retired_sockets.h) until here, so its number cannot
// have been given to a new connection meanwhile.
void forgetEndedConnections(Outboxes& outboxes) REQUIRES(devicesMutex) {
  if (outboxes.empty()) return;
  for (Device* device : *devices) {
    const auto found = outboxes.find(device);
    if (found != outboxes.end() && !found->second.isFor(device->serial, device->socket)) {
      outboxes.erase(found);
    }
  }
  forgetUnlisted(outboxes);
}

// The write set of every connected device whose descriptor fits it; -1 when there is none.
int buildWriteSet(fd_set& set, SenderState& state) EXCLUDES(devicesMutex) {
  FD_ZERO(&set);
  int highest = -1;
  MutexLock lock(devicesMutex);
  senderPassBegins();  // the sockets listed now stay open until the next pass begins
  forgetEndedConnections(state.outboxes);
  for (const Device* device : *devices) {
    const int fd = device->socket;
    if (fd < 0 || fd >= FD_SETSIZE) continue;
    FD_SET(fd, &set);
    if (fd > highest) highest = fd;
  }
  return highest;
}

void dropStalledPeers(const fd_set& writable, SenderState& state) EXCLUDES(devicesMutex) {
  UnwritableDevices& unwritable = state.unwritable;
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
  forgetUnlisted(unwritable);
}

// The device at `index`, pinned; false past the end.
bool viewDevice(size_t index, DeviceView& view) EXCLUDES(devicesMutex) {
  MutexLock lock(devicesMutex);
  if (index >= devices->size()) return false;
  Device* device = (*devices)[index];
  pinDevice(device);
  view.device = device;
  view.serial = device->serial;
  view.fd = device->socket;
  view.banned = device->banned != 0;
  view.needsCatalogue = device->needsCatalogue >= 1;
  view.lastBannedNoticeMs = device->lastBannedNoticeMs;
  return true;
}

// A chunk whose pages left the page cache while it waited is not read by the sender: its
// transfer goes back to the chunk's offset as a seek would, and the reader reads the range
// again (or, should the file fail to give it, queues nothing, as for any read). Only while
// the transfer is where the chunk left it: a seek, close or new open since has dropped it.
void readAgain(Device* device, std::vector<OutgoingMessage>& uncached) EXCLUDES(devicesMutex) {
  std::vector<Chunk*> chunks;
  {
    MutexLock lock(devicesMutex);
    for (const OutgoingMessage& message : uncached) {
      chunks.push_back(message.chunk);
      const auto found = device->transfersById.find(message.transferId);
      if (found == device->transfersById.end()) continue;
      Transfer* transfer = found->second;
      const Chunk& chunk = *message.chunk;
      MutexLock transferLock(transfer->mutex);
      if (transfer->state == kTransferStreaming && transfer->seekPending == 0 &&
          transfer->openRequests == message.openRequests &&
          transfer->sendPos == chunk.offset + chunk.count) {
        transfer->sendPos = chunk.offset;
        transfer->seekPending = 1;
      }
    }
  }
  uncached.clear();
  ChunkPool::putAll(chunks);
}

// Goes on with the device's outbox, or fills it first when it is empty.
void serveDevice(const DeviceView& view, const fd_set& ready, Outboxes& outboxes,
                 const ThreadFlag* stop) {
  if (view.fd < 0 || view.fd >= FD_SETSIZE || !FD_ISSET(view.fd, &ready)) return;
  Outbox& outbox = outboxes[view.device];
  if (!outbox.isFor(view.serial, view.fd)) outbox.claim(view.serial, view.fd);
  if (outbox.empty()) takeNext(view, outbox, stop);
  const Written written = outbox.write(stop);
  if (!outbox.uncached().empty()) readAgain(view.device, outbox.uncached());
  if (written == Written::Failed) {
    outbox.clear();
    dropConnection(view.device, view.fd);
  }
}

void sendPass(const ThreadFlag* stop, SenderState& state) {
  fd_set ready;
  const int highest = buildWriteSet(ready, state);
  if (highest < 0) {
    state.unwritable.clear();
    state.outboxes.clear();
    sleepMillis(kNoSocketSleepMs);
    return;
  }
  timeval timeout{0, kSelectTimeoutUs};
  const int count = ::select(highest + 1, nullptr, &ready, nullptr, &timeout);
  if (count < 0) return;
  dropStalledPeers(ready, state);
  if (count == 0) return;
  DeviceView view;
  for (size_t i = 0; !stopRequested(stop) && viewDevice(i, view); ++i) {
    serveDevice(view, ready, state.outboxes, stop);
    unpinDevice(view.device);
  }
}

}  // namespace

void runSendThread(ThreadFlag* stop, ThreadFlag* running) {
  if (stop == nullptr || running == nullptr) return;
  RunningFlagScope scope(running);
  blockBrokenPipeSignal();
  SenderState state;  // gives its chunks back before the running flag is cleared
  while (!stopRequested(stop)) sendPass(stop, state);
}

}  // namespace pontabo
