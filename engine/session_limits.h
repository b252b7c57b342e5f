#pragma once

// How much the headsets together may make the engine hold: devices listed, transfer records,
// unanswered OpenFile requests and receive buffers. Each bound is far above what headsets that
// behave need; a headset that would pass one is refused (an OpenFile gets the open-failure
// message) or, for the receive buffers and the unanswered requests, soft-disconnected like a
// headset that sent a broken frame.

#include <cstddef>

#include "locks.h"

namespace pontabo {

struct SessionLimits {
  // Devices listed at once. A new guid beyond it makes the registry forget the device that
  // has been disconnected longest and is not banned; when every device is connected or
  // banned, the new connection is closed.
  size_t devices = 256;
  // Transfer records of one device and of all devices. Records that have finished are freed
  // (and taken over when a device is at its bound), so this counts transfers that are open.
  size_t transfersPerDevice = 256;
  size_t transfersInAll = 4096;
  // OpenFile requests of one device whose open-failure message has not been sent yet.
  size_t unservedOpensPerDevice = 4096;
  // The memory of every device's receive buffer together, beyond the 64 KiB each buffer has
  // of its own (receive_budget.h): room for four requests of the greatest length at once.
  size_t receiveBytes = 64u * 1024 * 1024;
};

SessionLimits sessionLimits() EXCLUDES(devicesMutex);
// Lower bounds for tests; the defaults above hold otherwise.
void setSessionLimitsForTests(const SessionLimits& limits) EXCLUDES(devicesMutex);
// The limits in force, for code that holds devicesMutex.
const SessionLimits& currentSessionLimits() REQUIRES(devicesMutex);

// The transfer records of every listed device.
size_t transferRecordsInAll() REQUIRES(devicesMutex);
size_t transferRecordsForTests() EXCLUDES(devicesMutex);

}  // namespace pontabo
