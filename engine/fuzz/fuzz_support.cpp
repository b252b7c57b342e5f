#include "fuzz_support.h"

#include <algorithm>

#include "session_protocol.h"

namespace pontabo::fuzz {

Device& emptiedDevice() {
  static Device* const device = new Device();
  for (Transfer* transfer : device->transfers) delete transfer;
  device->transfers.clear();  // keeps its room: no allocation per input
  device->transfersById.clear();
  device->reuseCursor = 0;
  device->rxBuffer.clear();
  device->guid.clear();
  device->name.clear();
  device->banned = 0;
  device->needsCatalogue = 1;
  return *device;
}

void receiveRequests(Device& device, const uint8_t* data, size_t size, size_t step,
                     bool stopAtBreak) {
  for (size_t at = 0; at < size; at += step) {
    const size_t n = std::min(step, size - at);
    device.rxBuffer.insert(device.rxBuffer.end(), data + at, data + at + n);
    if (!processDeviceMessages(&device)) {
      if (stopAtBreak) return;
      device.rxBuffer.clear();
    }
    // The parser refuses a frame longer than the limit before its bytes arrive.
    if (device.rxBuffer.size() > 8 + static_cast<size_t>(kMaxRequestBytes)) __builtin_trap();
  }
}

}  // namespace pontabo::fuzz
