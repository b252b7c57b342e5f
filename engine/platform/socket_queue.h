#pragma once

// How far a connected TCP socket's peer lags behind what was written to it.

#include <cstdint>

namespace pontabo::platform {

// The bytes in the socket's send queue that the peer has not acknowledged yet (sent or not),
// or -1 when the kernel cannot tell.
int64_t unacknowledgedBytes(int fd);

}  // namespace pontabo::platform
