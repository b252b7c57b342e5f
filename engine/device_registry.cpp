/*
 * Answers the bridge's questions about known headsets by scanning the registry front to back, once
 * per call, with devicesMutex held throughout. Results leave as copied strings or plain flags and
 * not as Device pointers, because a device may be freed once the lock is released. An answer can
 * therefore be out of date by the time the caller acts on it.
 */
#include "device_registry.h"

#include "engine_state.h"

namespace pontabo {

namespace {

// The pointer is good only while the caller keeps devicesMutex; to use a device after that, it
// must be pinned.
Device* findDevice(const std::string& guid) REQUIRES(devicesMutex) {
  for (Device* device : *devices) {
    if (device->guid == guid) return device;
  }
  return nullptr;
}

}  // namespace

std::vector<std::string> getAllDeviceGuids() {
  MutexLock lock(devicesMutex);
  std::vector<std::string> guids;
  guids.reserve(devices->size());
  for (const Device* device : *devices) guids.push_back(device->guid);
  return guids;
}

void banDevice(const std::string& guid, int32_t flag) {
  MutexLock lock(devicesMutex);
  // Only the flag changes here; the connection is left as it is. makeRoomForDevice passes over
  // banned devices, so the ban is not lost by the device being forgotten.
  if (Device* device = findDevice(guid)) device->banned = flag;
}

std::string getDeviceName(const std::string& guid) {
  MutexLock lock(devicesMutex);
  const Device* device = findDevice(guid);
  return device == nullptr ? std::string() : device->name + " IP:" + device->ip;
}

bool isDeviceDisconnected(const std::string& guid) {
  MutexLock lock(devicesMutex);
  const Device* device = findDevice(guid);
  return device == nullptr || device->socket == -1;
}

bool isDeviceBanned(const std::string& guid) {
  MutexLock lock(devicesMutex);
  const Device* device = findDevice(guid);
  return device != nullptr && device->banned != 0;
}

}  // namespace pontabo
