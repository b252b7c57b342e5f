// Disconnecting a headset. A soft disconnect ends the connection at once but leaves closing
// its descriptor to retireSocket, so that no thread that read the number under devicesMutex
// can use it after it was given to another connection.

#include <unistd.h>

#include "device.h"
#include "retired_sockets.h"

namespace pontabo {

Device::~Device() {
  for (Transfer* transfer : transfers) delete transfer;
}

void disconnectDevice(Device* device, bool hard) {
  if (device == nullptr) return;
  if (hard) {
    for (Transfer* transfer : device->transfers) {
      if (transfer != nullptr) transfer->close();
    }
  } else {
    for (Transfer* transfer : device->transfers) {
      if (transfer == nullptr) continue;
      MutexLock lock(transfer->mutex);
      transfer->state = kTransferCloseRequested;
    }
  }
  device->rxBuffer.clear();
  if (hard) {
    if (device->socket != -1) ::close(device->socket);  // shutdown: no thread runs
  } else {
    retireSocket(device->socket);
  }
  device->socket = -1;
}

}  // namespace pontabo
