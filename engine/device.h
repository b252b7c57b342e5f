#pragma once

#include "records.h"

namespace pontabo {

// Soft (hard = false; a connection failed): every transfer is asked to close, the receive
// buffer is emptied, the socket is parked. Hard (shutdown): every transfer is closed at once
// and both sockets are closed.
void disconnectDevice(Device* device, bool hard) REQUIRES(devicesMutex);

}  // namespace pontabo
