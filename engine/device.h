#pragma once

#include "records.h"

namespace pontabo {

// Soft (hard = false; a connection failed): every transfer is asked to close, the receive
// buffer is emptied, the connection is shut down and its descriptor retired (closed once no
// thread can hold its number, retired_sockets.h). Hard (shutdown): every transfer is closed
// at once and the socket is closed.
void disconnectDevice(Device* device, bool hard) REQUIRES(devicesMutex);

}  // namespace pontabo
