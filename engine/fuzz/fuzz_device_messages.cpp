// Feeds arbitrary bytes to a device's request stream, in receives whose sizes the input's
// first byte chooses, as the receiver would. Deleting is allowed, but no path has an id and
// nothing is listed, so no request can reach a real file; a URL is registered so that
// RemoveUrls has something to find.

#include <cstddef>
#include <cstdint>

#include "engine.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pontabo;
  if (size == 0) return 0;
  setDeletable(1);
  addUrlResource("http://a");
  const size_t step = 1 + data[0] % 64;
  Device* device = nullptr;
  {
    MutexLock lock(devicesMutex);
    device = &fuzz::emptiedDevice();
  }
  fuzz::receiveRequests(*device, data + 1, size - 1, step, false);
  return 0;
}
