// Disconnecting and forgetting headsets. A soft disconnect ends the connection at once but
// leaves closing its descriptor to retireSocket, so that no thread that read the number under
// devicesMutex can use it after it was given to another connection.

#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "device.h"
#include "engine_state.h"
#include "receive_budget.h"
#include "retired_sockets.h"
#include "session_limits.h"

namespace pontabo {

namespace {

std::atomic<uint64_t> lastDeviceSerial{0};
uint64_t disconnects GUARDED_BY(devicesMutex) = 0;

// Frees a device that no thread uses any more.
void destroy(Device* device) REQUIRES(devicesMutex) {
  releaseReceiveBuffer(device);
  if (device->socket != -1) retireSocket(device->socket);
  delete device;
}

void forget(Device* device) REQUIRES(devicesMutex) {
  auto& list = *devices;
  list.erase(std::find(list.begin(), list.end(), device));
  device->forgotten = true;
  if (device->pins == 0) destroy(device);
}

}  // namespace

Device::Device() : serial(++lastDeviceSerial) {}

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
    // Nothing of the connection that ended may go out on the device's next one.
    for (Transfer* transfer : device->transfers) {
      if (transfer == nullptr) continue;
      MutexLock lock(transfer->mutex);
      transfer->requestClose();
    }
  }
  releaseReceiveBuffer(device);
  device->unservedOpens.clear();  // answers for a connection that has gone
  if (hard) {
    if (device->socket != -1) ::close(device->socket);  // shutdown: no thread runs
  } else {
    retireSocket(device->socket);
    device->disconnectedAt = ++disconnects;
  }
  device->socket = -1;
}

void pinDevice(Device* device) { ++device->pins; }

void unpinDevice(Device* device) {
  MutexLock lock(devicesMutex);
  if (--device->pins == 0 && device->forgotten) destroy(device);
}

Device* pinDeviceAt(size_t index) {
  MutexLock lock(devicesMutex);
  if (index >= devices->size()) return nullptr;
  Device* device = (*devices)[index];
  pinDevice(device);
  return device;
}

bool makeRoomForDevice() {
  if (devices->size() < currentSessionLimits().devices) return true;
  Device* longest = nullptr;
  for (Device* device : *devices) {
    if (device->socket != -1 || device->banned != 0) continue;
    if (longest == nullptr || device->disconnectedAt < longest->disconnectedAt) longest = device;
  }
  if (longest == nullptr) return false;
  forget(longest);
  return true;
}

}  // namespace pontabo
