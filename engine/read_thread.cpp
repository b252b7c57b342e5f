// The reader thread: opens, reads and closes the files of every device's transfers. Each read
// of up to 1 MiB sits between two 5 ms sleeps, which paces one reader to about 100 MiB/s in
// all; the read-ahead of each transfer is bounded by the window its headset grants.

#include <sys/types.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "chunk_file_data.h"
#include "chunk_pool.h"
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

// State 1 with a path: opens the file. A file that cannot be opened or is empty gets the
// open-failure message; while no chunk can be had for it, the transfer stays in state 1 and
// a later pass opens it again, so the message is late rather than lost. The state moves on
// only when no new request came in meanwhile. true when the transfer streams now.
bool openRequested(Transfer* transfer, const TransferView& view) {
  transfer->open(view.path);
  const bool usable = transfer->file != nullptr;
  MutexLock lock(transfer->mutex);
  if (transfer->state != kTransferOpenRequested || transfer->openRequests != view.openRequests) {
    return false;  // asked again meanwhile: the next pass opens what is asked now
  }
  if (usable && transfer->size >= 1) {
    transfer->state = kTransferStreaming;
    return true;
  }
  Chunk* chunk = ChunkPool::takeOrCreate();
  if (chunk == nullptr) return false;
  chunk->offset = 0;
  chunk->count = 0;
  writeFileDataHeader(*chunk, transfer->id);
  queueChunk(transfer, chunk);
  transfer->state = kTransferClosed;
  return false;
}

void closeRequested(Transfer* transfer) {
  transfer->close();
  MutexLock lock(transfer->mutex);
  if (transfer->state == kTransferCloseRequested) transfer->state = kTransferClosed;
}

// Reads the next chunk inside the window, after moving to a pending seek. Nothing is read
// while the transfer's queue is full or no chunk can be had; a later pass goes on. true when
// a chunk with data was queued.
bool stream(Transfer* transfer, bool connected) {
  if (transfer->file == nullptr || !connected) return false;
  uint64_t id = 0;
  {
    MutexLock lock(transfer->mutex);
    if (transfer->sendPos >= transfer->windowEnd) return false;
    if (transfer->seekPending >= 1) {
      ::fseeko(transfer->file, static_cast<off_t>(transfer->sendPos), SEEK_SET);
      transfer->readPos = static_cast<int64_t>(::ftello(transfer->file));
      transfer->returnQueuedChunks();
      transfer->seekPending = 0;
    }
    if (transfer->readPos >= transfer->size || transfer->readPos >= transfer->windowEnd ||
        transfer->queue.size() >= queuedChunkLimit.load(std::memory_order_relaxed)) {
      return false;
    }
    id = transfer->id;
  }
  Chunk* chunk = ChunkPool::takeOrCreate();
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
  return true;
}

}  // namespace

void writeFileDataHeader(Chunk& chunk, uint64_t transferId) {
  v4MemWrite arc;
  beginFrame(arc, kMessageFileData);
  int64_t offset = chunk.offset;
  int32_t count = chunk.count;
  arc.Serialize(transferId);
  arc.Serialize(offset);
  arc.Serialize(count);
  const int32_t length = 28 + count;
  arc.patch(4, &length, sizeof length);
  std::memcpy(chunk.data.get(), arc.data(), kChunkHeaderBytes);
  chunk.total = kChunkHeaderBytes + count;
}

bool pumpDeviceTransfers(Device* device, bool priorityOnly) {
  if (device == nullptr) return false;
  Transfer* const* transfers = nullptr;
  size_t count = 0;
  bool connected = false;
  bool banned = false;
  {
    MutexLock lock(devicesMutex);
    // The list never grows past its reserved room, so these entries stay where they are.
    transfers = device->transfers.data();
    count = device->transfers.size();
    connected = device->socket != -1;
    banned = device->banned != 0;
  }
  bool worked = false;
  for (size_t i = 0; i < count; ++i) {
    Transfer* transfer = transfers[i];
    if (transfer == nullptr) continue;
    const TransferView view = look(transfer);
    if (priorityOnly && view.priority == 0) continue;
    switch (view.state) {
      case kTransferOpenRequested:
        // A banned device is sent no file data: what it asks for waits until it is admitted
        // again, instead of holding chunks that would never leave.
        if (view.path.empty() || banned) continue;
        if (!openRequested(transfer, view)) continue;
        break;
      case kTransferClosed:
        continue;
      case kTransferCloseRequested:
        closeRequested(transfer);
        continue;
      default:
        break;
    }
    if (stream(transfer, connected && !banned)) worked = true;
  }
  return worked;
}

void runReadThread(ThreadFlag* stop, ThreadFlag* running) {
  if (stop == nullptr || running == nullptr) return;
  RunningFlagScope scope(running);
  if (stopRequested(stop)) return;
  int idle = 0;
  while (!stopRequested(stop)) {
    bool worked = false;
    for (size_t i = 0; !stopRequested(stop); ++i) {
      Device* device = nullptr;
      {
        MutexLock lock(devicesMutex);
        if (i >= devices->size()) break;
        device = (*devices)[i];
      }
      bool deviceWorked = pumpDeviceTransfers(device, true);
      if (!deviceWorked) deviceWorked = pumpDeviceTransfers(device, false);
      worked = worked || deviceWorked;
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
