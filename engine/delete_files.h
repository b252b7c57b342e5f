#pragma once

// Deleting shared files at a headset's request (DeleteFiles := count:i32 pathId:i32 x count).
//
// processDeviceMessages only queues the request's items on the device; the receiver carries
// them out once it has released devicesMutex: each distinct path id once, in the order first
// named, in small batches that each hold resourcesMutex once, so that however long the request
// (up to four million ids), no lock is held for long and the registry queries of the window
// and the other headsets' requests go on meanwhile.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "records.h"

namespace pontabo {

// Deleting is allowed and the device is not banned.
bool deletingAllowed(const Device* device) REQUIRES(devicesMutex);

// Queues the DeleteFiles request whose items (the bytes after its type) are rx[from, to), and
// removes rx[0, to) from the buffer. A long request takes the buffer with it instead of being
// copied, so that devicesMutex is not held while megabytes are copied.
void queueDeleteRequest(Device* device, std::vector<uint8_t>& rx, size_t from, size_t to)
    REQUIRES(devicesMutex);

// Carries out the device's queued requests. Files are removed only while deleting is still
// allowed for the device and the current catalogue lists them below a resource that is still
// shared; never a directory.
void runDeleteRequests(Device* device) EXCLUDES(devicesMutex, resourcesMutex);

}  // namespace pontabo
