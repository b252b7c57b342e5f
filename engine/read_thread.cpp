// The reader thread: opens, reads and closes the files of every device's transfers. Each read
// of up to 1 MiB sits between two 5 ms sleeps, which paces one reader to about 100 MiB/s in
// all; the read-ahead of each transfer is bounded by the window its headset grants.

#include <sys/types.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "chunk_file_data.h"
#include "chunk_pool.h"
#include "device.h"
#include "chunk_queued_signal.h"
#include "engine_state.h"
#include "file_streaming.h"
#include "frame.h"
#include "thread_protocol.h"

namespace pontabo {

namespace {

constexpr int kReadPauseMs = 5;
constexpr int kIdleSleepMs = 30;
constexpr int kLongIdleSleepMs = 300;
constexpr int kShortIdlePasses = 51;

void queueChunk(Transfer* transfer, Chunk* chunk) REQUIRES(transfer->mutex) {
  transfer->queue.push_back(chunk);
  signalChunkQueued();
}

struct TransferView {
  int32_t state = kTransferCreated;
  std::string path;
  int32_t priority = 0;
  uint64_t openRequests = 0;
};

TransferView look(Transfer* transfer) EXCLUDES(transfer->mutex) {
  MutexLock lock(transfer->mutex);
  return TransferView{transfer->state, transfer->path, transfer->priority, transfer->openRequests};
}

// State 1 with a path. The file is opened with a chunk in hand for its first read, so that a
// transfer waiting for a chunk holds no open file: while none can be had, the file is only
// tried once (and closed again) so that a file that cannot be opened or is empty still gets
// its open-failure message at once. That message needs no chunk. The state moves on only
// when no new request came in meanwhile. true when the transfer streams now; its first read
// then goes into `first`.
bool openRequested(Transfer* transfer, const TransferView& view, uint64_t owner, Chunk*& first) {
  Chunk* chunk = ChunkPool::takeOrCreate(owner);
  if (chunk == nullptr && transfer->openedWithoutChunk == view.openRequests) return false;
  transfer->open(view.path);
  int64_t size = 0;
  {
    MutexLock lock(transfer->mutex);
    size = transfer->size;
  }
  const bool usable = transfer->file != nullptr && size >= 1;
  if (usable && chunk == nullptr) {
    transfer->close();
    transfer->openedWithoutChunk = view.openRequests;
    return false;
  }
  if (!usable) transfer->close();  // a transfer that failed keeps no file
  MutexLock lock(transfer->mutex);
  if (transfer->state != kTransferOpenRequested || transfer->openRequests != view.openRequests) {
    ChunkPool::put(chunk);
    return false;  // asked again meanwhile: the next pass opens what is asked now
  }
  if (!usable) {
    ChunkPool::put(chunk);
    transfer->failurePending = true;
    transfer->state = kTransferClosed;
    return false;
  }
  transfer->beginWindow();
  transfer->state = kTransferStreaming;
  first = chunk;
  return true;
}

void closeRequested(Transfer* transfer) {
  transfer->close();
  MutexLock lock(transfer->mutex);
  if (transfer->state == kTransferCloseRequested) transfer->state = kTransferClosed;
}

// Reads the next chunk inside the window, after moving to a pending seek, into `chunk` when
// one is given. Nothing is read while the transfer's queue is full or no chunk can be had; a
// later pass goes on. true when a chunk with data was queued.
bool stream(Transfer* transfer, bool connected, uint64_t owner, Chunk* chunk) {
  if (transfer->file == nullptr || !connected) {
    ChunkPool::put(chunk);
    return false;
  }
  uint64_t id = 0;
  {
    MutexLock lock(transfer->mutex);
    if (transfer->seekPending >= 1 && transfer->sendPos < transfer->windowEnd) {
      ::fseeko(transfer->file, static_cast<off_t>(transfer->sendPos), SEEK_SET);
      transfer->readPos = static_cast<int64_t>(::ftello(transfer->file));
      transfer->returnQueuedChunks();
      transfer->seekPending = 0;
    }
    if (transfer->sendPos >= transfer->windowEnd || transfer->readPos >= transfer->size ||
        transfer->readPos >= transfer->windowEnd ||
        transfer->queue.size() >= queuedChunkLimit.load(std::memory_order_relaxed)) {
      ChunkPool::put(chunk);
      return false;
    }
    id = transfer->id;
  }
  if (chunk == nullptr) chunk = ChunkPool::takeOrCreate(owner);
  if (chunk == nullptr) return false;
  sleepMillis(kReadPauseMs);
  const int64_t offset = transfer->readPos;
  const size_t count = loadChunkData(*transfer, *chunk);
  sleepMillis(kReadPauseMs);
  if (count == 0) {
    ChunkPool::put(chunk);
    return false;
  }
  transfer->readPos += static_cast<int64_t>(count);
  chunk->offset = offset;
  chunk->count = static_cast<int32_t>(count);
  writeFileDataHeader(*chunk, id);
  MutexLock lock(transfer->mutex);
  // A seek, close or new open that came in during the read makes these bytes stale.
  if (transfer->state != kTransferStreaming || transfer->seekPending != 0) {
    ChunkPool::put(chunk);
    return false;
  }
  queueChunk(transfer, chunk);
  if (const ChunkQueuedHook hook = chunkQueuedHook.load(std::memory_order_acquire)) {
    hook(id, offset);
  }
  return true;
}

struct Pumped {
  bool worked = false;    // a chunk with data was queued
  bool finished = false;  // some record was seen closed: there may be one to free
};

Pumped pump(Device* device, bool priorityOnly) EXCLUDES(devicesMutex) {
  Pumped pumped;
  if (device == nullptr) return pumped;
  // The records as they are now: the list may grow meanwhile, but only this thread frees one.
  thread_local std::vector<Transfer*> transfers;
  bool connected = false;
  bool banned = false;
  {
    MutexLock lock(devicesMutex);
    transfers.assign(device->transfers.begin(), device->transfers.end());
    connected = device->socket != -1;
    banned = device->banned != 0;
  }
  for (Transfer* transfer : transfers) {
    if (transfer == nullptr) continue;
    const TransferView view = look(transfer);
    if (priorityOnly && view.priority == 0) continue;
    Chunk* first = nullptr;
    switch (view.state) {
      case kTransferOpenRequested:
        // A banned device is sent no file data: what it asks for waits until it is admitted
        // again, instead of holding chunks that would never leave.
        if (view.path.empty() || banned) continue;
        if (!openRequested(transfer, view, device->serial, first)) {
          pumped.finished = true;  // it may have failed
          continue;
        }
        break;
      case kTransferClosed:
        pumped.finished = true;
        continue;
      case kTransferCloseRequested:
        closeRequested(transfer);
        pumped.finished = true;
        continue;
      default:
        break;
    }
    if (stream(transfer, connected && !banned, device->serial, first)) pumped.worked = true;
  }
  return pumped;
}

// Frees the device's records that will never send anything again: closed, with nothing
// queued or owed. Only the reader frees records, and only here, where it holds none.
void freeFinishedTransfers(Device* device) EXCLUDES(devicesMutex) {
  MutexLock lock(devicesMutex);
  auto& list = device->transfers;
  size_t kept = 0;
  for (Transfer* transfer : list) {
    uint64_t id = 0;
    bool finished = false;
    if (transfer != nullptr) {
      MutexLock transferLock(transfer->mutex);
      finished = transfer->finished();
      id = transfer->id;
    }
    if (!finished) {
      list[kept++] = transfer;
      continue;
    }
    const auto it = device->transfersById.find(id);
    if (it != device->transfersById.end() && it->second == transfer) {
      device->transfersById.erase(it);
    }
    delete transfer;
  }
  list.resize(kept);
  if (device->reuseCursor >= kept) device->reuseCursor = 0;
}

}  // namespace

void writeFileDataHeader(uint8_t* header, uint64_t transferId, int64_t offset, int32_t count) {
  v4MemWrite arc;
  beginFrame(arc, kMessageFileData);
  arc.Serialize(transferId);
  arc.Serialize(offset);
  arc.Serialize(count);
  const int32_t length = 28 + count;
  arc.patch(4, &length, sizeof length);
  std::memcpy(header, arc.data(), kChunkHeaderBytes);
}

void writeFileDataHeader(Chunk& chunk, uint64_t transferId) {
  writeFileDataHeader(chunk.data.get(), transferId, chunk.offset, chunk.count);
  chunk.total = kChunkHeaderBytes + chunk.count;
}

bool pumpDeviceTransfers(Device* device, bool priorityOnly) {
  return pump(device, priorityOnly).worked;
}

void runReadThread(ThreadFlag* stop, ThreadFlag* running) {
  if (stop == nullptr || running == nullptr) return;
  RunningFlagScope scope(running);
  if (stopRequested(stop)) return;
  int idle = 0;
  while (!stopRequested(stop)) {
    bool worked = false;
    for (size_t i = 0; !stopRequested(stop); ++i) {
      Device* device = pinDeviceAt(i);
      if (device == nullptr) break;
      Pumped pumped = pump(device, true);
      if (!pumped.worked) {
        const Pumped all = pump(device, false);
        pumped.worked = all.worked;
        pumped.finished = pumped.finished || all.finished;
      }
      if (pumped.finished) freeFinishedTransfers(device);
      unpinDevice(device);
      worked = worked || pumped.worked;
    }
    if (worked) {
      idle = 0;
    } else {
      sleepMillis(idle < kShortIdlePasses ? kIdleSleepMs : kLongIdleSleepMs);
      ++idle;
    }
  }
}

}  // namespace pontabo
