#pragma once

// The memory of the devices' receive buffers, counted against one budget that all devices
// share (SessionLimits::receiveBytes), so that many connections, each with an unfinished
// request of the greatest length, cannot grow the engine without end. The first 64 KiB of
// each buffer are its own and not counted: a headset whose requests are small is never
// dropped because others hold the budget.

#include <cstddef>
#include <cstdint>

#include "records.h"

namespace pontabo {

// Appends received bytes to the device's buffer. false when the memory the buffer would then
// need passes the shared budget; nothing is appended then and the caller drops the
// connection.
[[nodiscard]] bool appendReceived(Device* device, const uint8_t* bytes, size_t size)
    REQUIRES(devicesMutex);
// Empties the device's buffer and gives its memory back.
void releaseReceiveBuffer(Device* device) REQUIRES(devicesMutex);
// Counts the buffer's memory anew after the buffer was handed on (a long DeleteFiles
// request takes it along).
void recountReceiveBuffer(Device* device) REQUIRES(devicesMutex);

// What all receive buffers hold now of the budget (for tests).
size_t receiveBufferBytesForTests() EXCLUDES(devicesMutex);

}  // namespace pontabo
