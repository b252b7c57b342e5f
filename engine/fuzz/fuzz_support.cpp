/*
 * Feeds fuzz input to the request parser on one device record that lives for the whole run. The
 * record is emptied first, then the bytes arrive in steps, each appended and parsed under
 * devicesMutex. Parsing repeats for as long as it leaves deletions to carry out.
 */
#include "fuzz_support.h"

#include <algorithm>

#include "delete_files.h"
#include "receive_budget.h"
#include "session_protocol.h"

namespace pontabo::fuzz {

Device& emptiedDevice() {
  static Device* const device = new Device();
  for (Transfer* transfer : device->transfers) delete transfer;
  device->transfers.clear();  // keeps its room: no allocation per input
  device->transfersById.clear();
  device->reuseCursor = 0;
  releaseReceiveBuffer(device);
  device->unservedOpens.clear();
  device->deleteRequests.clear();
  device->guid.clear();
  device->name.clear();
  device->banned = 0;
  device->needsCatalogue = 1;
  return *device;
}

namespace {

// One receive: false when the stream broke.
bool carryOut(Device& device, const uint8_t* bytes, size_t size) EXCLUDES(devicesMutex) {
  bool appended = false;
  for (;;) {
    bool intact = true;
    bool deleting = false;
    {
      MutexLock lock(devicesMutex);
      if (!appended) {
        device.rxBuffer.insert(device.rxBuffer.end(), bytes, bytes + size);
        appended = true;
      }
      intact = processDeviceMessages(&device);
      // The parser refuses a frame longer than the limit before its bytes arrive.
      if (device.rxBuffer.size() > 8 + static_cast<size_t>(kMaxRequestBytes)) __builtin_trap();
      deleting = !device.deleteRequests.empty();
    }
    // Runs with devicesMutex released and ahead of the break check, so deletions queued before a
    // broken frame still happen. The next pass parses what stayed in the buffer, without appending
    // the bytes again.
    if (deleting) runDeleteRequests(&device);
    if (!intact) return false;
    if (!deleting) return true;
  }
}

}  // namespace

void receiveRequests(Device& device, const uint8_t* data, size_t size, size_t step,
                     bool stopAtBreak) {
  // Size 10 with step 4 gives receives of 4, 4 and 2 bytes; a step of 0 would never advance.
  for (size_t at = 0; at < size; at += step) {
    if (carryOut(device, data + at, std::min(step, size - at))) continue;
    if (stopAtBreak) return;
    MutexLock lock(devicesMutex);
    device.rxBuffer.clear();
    device.deleteRequests.clear();
  }
}

}  // namespace pontabo::fuzz
