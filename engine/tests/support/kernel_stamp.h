#pragma once

// Arrival times stamped by the kernel (SO_TIMESTAMPNS) instead of read from the clock when
// the test thread wakes, so that one late wake-up cannot make an interval look short. Stamps
// are CLOCK_REALTIME; only their differences and their distance to realtimeNow() mean
// anything.

#include <sys/types.h>

#include <chrono>

namespace pontabo::test {

using Stamp = std::chrono::nanoseconds;

// Asks the kernel to stamp what arrives on `fd`; false when it refuses.
bool enableKernelStamps(int fd);

// recvmsg into `buffer`, with the kernel's stamp of the received data (for TCP: of the last
// segment that the receive took) in `stamp`, or zero when the kernel gave none.
ssize_t receiveStamped(int fd, void* buffer, size_t size, int flags, Stamp* stamp,
                       void* from = nullptr, unsigned* fromLength = nullptr);

// The clock that the stamps come from, read now.
Stamp realtimeNow();

// Milliseconds between two stamps.
inline long long millisBetween(Stamp from, Stamp to) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

}  // namespace pontabo::test
