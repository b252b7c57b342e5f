// Feeds arbitrary bytes to a fresh device's request stream, in receives whose sizes the
// input's first byte chooses, as the receiver would. Deleting is allowed, but no path has an
// id and nothing is listed, so no request can reach a real file; a URL is registered so that
// RemoveUrls has something to find.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "delete_files.h"
#include "engine.h"
#include "session_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pontabo;
  if (size == 0) return 0;
  setDeletable(1);
  addUrlResource("http://a");
  const size_t step = 1 + data[0] % 64;
  auto device = std::make_unique<Device>();
  for (size_t at = 1; at < size; at += step) {
    const size_t n = std::min(step, size - at);
    {
      MutexLock lock(devicesMutex);
      device->rxBuffer.insert(device->rxBuffer.end(), data + at, data + at + n);
      if (!processDeviceMessages(device.get())) device->rxBuffer.clear();
      if (device->rxBuffer.size() > 8 + static_cast<size_t>(kMaxRequestBytes)) __builtin_trap();
    }
    runDeleteRequests(device.get());  // as the receiver does, outside devicesMutex
  }
  return 0;
}
