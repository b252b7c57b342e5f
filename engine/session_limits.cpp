/*
 * Keeps one set of limits, read and replaced under devicesMutex, and counts transfer records by
 * walking the device list.
 */
#include "session_limits.h"

#include "engine_state.h"

namespace pontabo {

namespace {
Immortal<SessionLimits> limits GUARDED_BY(devicesMutex);
}

// Returns a copy, which stays valid after the lock is released.
SessionLimits sessionLimits() {
  MutexLock lock(devicesMutex);
  return *limits;
}

void setSessionLimitsForTests(const SessionLimits& value) {
  MutexLock lock(devicesMutex);
  *limits = value;
}

const SessionLimits& currentSessionLimits() { return *limits; }

// Summed afresh on each call, so no running total needs keeping in step; devices with 3 and 5
// records give 8.
size_t transferRecordsInAll() {
  size_t records = 0;
  for (const Device* device : *devices) records += device->transfers.size();
  return records;
}

size_t transferRecordsForTests() {
  MutexLock lock(devicesMutex);
  return transferRecordsInAll();
}

}  // namespace pontabo
