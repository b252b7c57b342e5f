// The requests that a headset sends once its hello has been read: opening, windowing and
// closing file transfers; deleting shared files and removing shared URLs are queued for the
// receiver to carry out without devicesMutex (delete_files.h). Runs on the receiver thread
// with devicesMutex held.
//
// A headset names files by path id, and ids live as long as the process. Files are opened and
// deleted only while the current catalogue lists them below a resource that is still shared.
// Every OpenFile that is not served (any other id, or no room for another record) is answered
// with the open-failure message and makes no record.

#include <algorithm>
#include <cstring>

#include "chunk_pool.h"
#include "delete_files.h"
#include "engine_state.h"
#include "listed_files.h"
#include "path_ids.h"
#include "session_limits.h"
#include "session_protocol.h"

namespace pontabo {

namespace {

// The path of a shared file, "" for any other id.
std::string sharedFilePath(int32_t pathId) {
  {
    MutexLock lock(resourcesMutex);
    if (!isSharedFile(static_cast<uint32_t>(pathId))) return {};
  }
  return getPathById(static_cast<uint32_t>(pathId));
}

Transfer* findTransfer(Device* device, uint64_t id) REQUIRES(devicesMutex) {
  const auto it = device->transfersById.find(id);
  return it == device->transfersById.end() ? nullptr : it->second;
}

bool isFinished(Transfer* transfer) EXCLUDES(transfer->mutex) {
  MutexLock lock(transfer->mutex);
  return transfer->finished();
}

// With the list full, the next finished record after the cursor (in turns, so that repeated
// take-overs spread over the list), or null when none has finished.
Transfer* takeOverFinishedRecord(Device* device) REQUIRES(devicesMutex) {
  const size_t n = device->transfers.size();
  for (size_t step = 0; step < n; ++step) {
    const size_t i = (device->reuseCursor + step) % n;
    Transfer* transfer = device->transfers[i];
    if (transfer == nullptr || !isFinished(transfer)) continue;
    device->reuseCursor = (i + 1) % n;
    uint64_t oldId = 0;
    {
      MutexLock lock(transfer->mutex);
      oldId = transfer->id;
    }
    const auto it = device->transfersById.find(oldId);
    if (it != device->transfersById.end() && it->second == transfer) {
      device->transfersById.erase(it);
    }
    return transfer;
  }
  return nullptr;
}

// A record for a transfer id the device does not have yet: a new one while the device and all
// devices together are below their bounds, else one of the device's that has finished; null
// when there is none.
Transfer* newTransferRecord(Device* device, uint64_t id) REQUIRES(devicesMutex) {
  const SessionLimits& limits = currentSessionLimits();
  Transfer* transfer = nullptr;
  if (device->transfers.size() < limits.transfersPerDevice &&
      transferRecordsInAll() < limits.transfersInAll) {
    transfer = new Transfer();
    device->transfers.push_back(transfer);
  } else {
    transfer = takeOverFinishedRecord(device);
    if (transfer == nullptr) return nullptr;
  }
  device->transfersById[id] = transfer;
  return transfer;
}

// The open-failure message is owed for this transfer id. false when the device already owes
// more than its bound: it asks faster than it takes the answers, and is dropped.
bool answerUnserved(Device* device, uint64_t transferId) REQUIRES(devicesMutex) {
  if (device->unservedOpens.size() >= currentSessionLimits().unservedOpensPerDevice) {
    return false;
  }
  device->unservedOpens.push_back(transferId);
  return true;
}

// A record whose transfer id is opened again on something that cannot be served: what it holds
// of its previous file must not reach the headset, and the reader closes the file.
void stopTransfer(Transfer* transfer) EXCLUDES(transfer->mutex) {
  MutexLock lock(transfer->mutex);
  transfer->requestClose();
}

bool openFile(Device* device, v4MemRead& arc) REQUIRES(devicesMutex) {
  uint64_t transferId = 0;
  int32_t pathId = 0;
  int32_t priority = 0;
  int32_t unused = 0;
  arc.Serialize(transferId);
  arc.Serialize(pathId);
  arc.Serialize(priority);
  arc.Serialize(unused);
  const std::string path = sharedFilePath(pathId);
  Transfer* transfer = findTransfer(device, transferId);
  if (path.empty()) {
    if (transfer != nullptr) stopTransfer(transfer);
    return answerUnserved(device, transferId);
  }
  if (transfer == nullptr) transfer = newTransferRecord(device, transferId);
  if (transfer == nullptr) return answerUnserved(device, transferId);
  MutexLock lock(transfer->mutex);
  // A record opened again: what it holds of its previous file must not reach the headset.
  transfer->returnQueuedChunks();
  transfer->failurePending = false;
  transfer->sendPos = 0;
  transfer->windowEnd = 0;
  transfer->id = transferId;
  transfer->path = path;
  transfer->state = kTransferOpenRequested;
  transfer->seekPending = 0;
  transfer->priority = priority;
  ++transfer->openRequests;
  return true;
}

void updateWindow(Device* device, v4MemRead& arc) REQUIRES(devicesMutex) {
  uint64_t transferId = 0;
  int32_t seek = 0;
  int64_t pos = 0;
  int64_t end = 0;
  arc.Serialize(transferId);
  arc.Serialize(seek);
  arc.Serialize(pos);
  arc.Serialize(end);
  Transfer* transfer = findTransfer(device, transferId);
  if (transfer == nullptr) return;
  MutexLock lock(transfer->mutex);
  if (seek >= 1) {
    // Only a file that streams has a position to move to: a transfer still opening starts at
    // 0 whatever it was asked, and one that failed or closed has nothing left to send.
    if (transfer->state != kTransferStreaming) return;
    // A position before the start names no byte to go on from: the transfer goes on as it
    // was, with what it has read ahead. Taken, it would drop that read-ahead while the reader,
    // whose file cannot move there, went on from where it had read to, past the bytes dropped.
    if (pos < 0) return;
    transfer->sendPos = pos;
    transfer->windowEnd = std::min(transfer->size, end);
    transfer->seekPending = 1;
    // What was read ahead can no longer be sent (the sender takes nothing while a seek is
    // pending, and the reader drops it when it moves): it goes back to the pool now.
    transfer->returnQueuedChunks();
  } else {
    transfer->windowEnd = std::min(transfer->size, std::max(transfer->windowEnd, end));
  }
}

void closeFile(Device* device, v4MemRead& arc) REQUIRES(devicesMutex) {
  uint64_t transferId = 0;
  arc.Serialize(transferId);
  Transfer* transfer = findTransfer(device, transferId);
  if (transfer == nullptr) return;
  MutexLock lock(transfer->mutex);
  transfer->state = kTransferCloseRequested;
  transfer->seekPending = 0;
}

// false: the device must be dropped.
bool carryOut(Device* device, const uint8_t* request, size_t length) REQUIRES(devicesMutex) {
  v4MemRead arc(request, length);
  uint32_t type = 0;
  arc.Serialize(type);
  switch (type) {
    case kRequestOpenFile:
      return openFile(device, arc);
    case kRequestUpdateWindow:
      updateWindow(device, arc);
      break;
    case kRequestCloseFile:
      closeFile(device, arc);
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

bool processDeviceMessages(Device* device) {
  std::vector<uint8_t>& rx = device->rxBuffer;
  size_t consumed = 0;
  bool intact = true;
  for (;;) {
    // What follows a DeleteFiles or RemoveUrls waits until it has been carried out.
    if (!device->deleteRequests.empty()) break;
    const size_t available = rx.size() - consumed;
    if (available < 9) break;
    uint32_t magic = 0;
    int32_t length = 0;
    std::memcpy(&magic, rx.data() + consumed, sizeof magic);
    std::memcpy(&length, rx.data() + consumed + 4, sizeof length);
    if (magic != kRequestMagic || length < 0 || length > kMaxRequestBytes) {
      intact = false;
      break;
    }
    const auto requestLength = static_cast<size_t>(length);
    if (available - 8 < requestLength) break;
    const size_t start = consumed + 8;
    consumed = start + requestLength;
    // Shorter than a type: nothing to carry out.
    if (requestLength < 4) continue;
    uint32_t type = 0;
    std::memcpy(&type, rx.data() + start, sizeof type);
    if (type == kRequestDeleteFiles || type == kRequestRemoveUrls) {
      // Carried out by the receiver once it has released devicesMutex (delete_files.h).
      if (deletingAllowed(device)) {
        queueDeleteRequest(device, type, rx, start + sizeof type, consumed);
        consumed = 0;
      }
      continue;
    }
    if (!carryOut(device, rx.data() + start, requestLength)) {
      intact = false;
      break;
    }
  }
  rx.erase(rx.begin(), rx.begin() + static_cast<std::ptrdiff_t>(consumed));
  return intact;
}

}  // namespace pontabo
