#pragma once

// Whether a peer takes what is sent to it. A slow peer still takes bytes: what waits in its
// socket's send queue (unsent, or sent and not yet acknowledged) goes down as it reads, in
// steps far smaller than the share of the buffer that must be free before the socket counts
// as writable again. A peer that takes nothing leaves the queue as it is. Sender thread only.

#include <cstdint>

#include "connection_limits.h"
#include "platform/socket_queue.h"
#include "records.h"

namespace pontabo {

class QueueProgress {
 public:
  explicit QueueProgress(int fd) : fd_(fd) { restart(); }

  int fd() const { return fd_; }
  // From now on: bytes were just written, or the watch begins.
  void restart() {
    queued_ = platform::unacknowledgedBytes(fd_);
    sinceMs_ = monotonicMillis();
  }
  // true once the queue has stayed as it is for the limit. It goes down as the peer reads,
  // and up when this thread wrote to the socket since the last look: either way the watch
  // begins again.
  bool stalled() {
    const int64_t queued = platform::unacknowledgedBytes(fd_);
    const uint32_t now = monotonicMillis();
    if (queued != queued_) sinceMs_ = now;
    queued_ = queued;
    return now - sinceMs_ >= kStalledPeerLimitMs;
  }

 private:
  int fd_;
  int64_t queued_ = -1;
  uint32_t sinceMs_ = 0;
};

}  // namespace pontabo
