// Disconnecting a headset. A soft disconnect parks the socket instead of closing it, so a
// descriptor that another thread read under devicesMutex stays valid while it is used; the
// parked socket is closed at the device's next disconnect.

#include <unistd.h>

#include "device.h"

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
  if (device->parkedSocket != -1) ::close(device->parkedSocket);
  if (hard) {
    if (device->socket != -1) ::close(device->socket);
    device->parkedSocket = -1;
  } else {
    device->parkedSocket = device->socket;
  }
  device->socket = -1;
}

}  // namespace pontabo
