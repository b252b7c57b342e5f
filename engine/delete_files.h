#pragma once

// Deleting shared files and removing shared URLs at a headset's request
// (DeleteFiles := count:i32 pathId:i32 x count; RemoveUrls := count:i32 url:text x count).
//
// processDeviceMessages only queues the request's items on the device; the receiver carries
// them out once it has released devicesMutex, in small batches that each hold resourcesMutex
// once, so that however long the request (up to four million ids, half a million urls), no
// lock is held for long and the registry queries of the window and the other headsets'
// requests go on meanwhile. Each distinct path id is deleted once, in the order first named;
// urls are removed in the order named, each the first shared URL equal to it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "records.h"

namespace pontabo {

// Deleting is allowed and the device is not banned.
bool deletingAllowed(const Device* device) REQUIRES(devicesMutex);

// Queues the request of `type` whose items (the bytes after its type) are rx[from, to), and
// removes rx[0, to) from the buffer. A long request takes the buffer with it instead of being
// copied, so that devicesMutex is not held while megabytes are copied.
void queueDeleteRequest(Device* device, uint32_t type, std::vector<uint8_t>& rx, size_t from,
                        size_t to) REQUIRES(devicesMutex);

// Carries out the device's queued requests, only while deleting is still allowed for the
// device. Files are removed only while the current catalogue lists them below a resource that
// is still shared; never a directory. Each removed URL is reported to the engine callback
// (1, its id), with resourcesMutex held.
void runDeleteRequests(Device* device) EXCLUDES(devicesMutex, resourcesMutex);

}  // namespace pontabo
