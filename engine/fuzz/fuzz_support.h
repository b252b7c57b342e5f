#pragma once

// What the request fuzzers share: one device record kept for the whole run and emptied before
// each input, so that an input costs its requests and nothing else, and the receiver's way of
// handing a device's received bytes to the request parser.

#include <cstddef>
#include <cstdint>

#include "records.h"

namespace pontabo::fuzz {

// The run's device, with no transfers, no received bytes, no guid and not banned.
Device& emptiedDevice() REQUIRES(devicesMutex);

// Appends the bytes to the device's receive buffer in receives of `step` bytes and carries out
// each complete request as the receiver does (a DeleteFiles request outside devicesMutex,
// before the requests after it). When the stream breaks: the connection would end, so with
// `stopAtBreak` nothing after it is read, else the buffer is emptied and the rest read as a
// new stream.
void receiveRequests(Device& device, const uint8_t* data, size_t size, size_t step,
                     bool stopAtBreak) EXCLUDES(devicesMutex);

}  // namespace pontabo::fuzz
