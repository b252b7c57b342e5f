#pragma once

// The headsets the engine has seen, as the bridge asks about them. Every query takes
// devicesMutex; guids are compared byte for byte and the first match counts.

#include <string>
#include <vector>

#include "locks.h"

namespace pontabo {

// Every device's guid in registry order, connected or not.
std::vector<std::string> getAllDeviceGuids() EXCLUDES(devicesMutex);
// flag non-zero bans, 0 admits; an unknown guid changes nothing.
void banDevice(const std::string& guid, int32_t flag) EXCLUDES(devicesMutex);
// name + " IP:" + ip, or "" for an unknown guid.
std::string getDeviceName(const std::string& guid) EXCLUDES(devicesMutex);
// true for an unknown guid or a device without a connection.
bool isDeviceDisconnected(const std::string& guid) EXCLUDES(devicesMutex);
// false for an unknown guid.
bool isDeviceBanned(const std::string& guid) EXCLUDES(devicesMutex);

}  // namespace pontabo
