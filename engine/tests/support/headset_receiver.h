#pragma once

// A UDP socket in the headset namespace that listens where headsets wait for the Mac's
// announcement (any address, port 16008), with the kernel's arrival stamp of every datagram.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kernel_stamp.h"

namespace pontabo::test {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

struct Datagram {
  std::vector<uint8_t> bytes;
  std::string source;  // "a.b.c.d:port" of the sender
  Stamp arrival;  // stamped by the kernel as the datagram came in
};

class HeadsetReceiver {
 public:
  explicit HeadsetReceiver(uint16_t port = 16008);
  ~HeadsetReceiver();
  HeadsetReceiver(const HeadsetReceiver&) = delete;
  HeadsetReceiver& operator=(const HeadsetReceiver&) = delete;

  // The next datagram, or nullopt when none arrives within `timeout`.
  std::optional<Datagram> receive(Millis timeout);
  // Every datagram that arrives until `deadline`.
  std::vector<Datagram> receiveUntil(Clock::time_point deadline);
  // Drops what has arrived so far.
  void drain();

 private:
  int fd_ = -1;
};

// Milliseconds from `from` to `to`.
inline long long millisBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration_cast<Millis>(to - from).count();
}

}  // namespace pontabo::test
