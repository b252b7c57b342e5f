#pragma once

#include <cstddef>

#include "records.h"

namespace pontabo {

// Soft (hard = false; a connection failed or was replaced): every transfer is asked to close
// and gives back what it held or owed (Transfer::requestClose), the receive buffer is emptied
// and the owed answers dropped, the connection is shut down and its descriptor retired
// (closed once no thread can hold its number, retired_sockets.h). Hard (shutdown): every transfer is closed
// at once and the socket is closed.
void disconnectDevice(Device* device, bool hard) REQUIRES(devicesMutex);

// A thread that goes on using a device after releasing devicesMutex pins it first and unpins
// it when done; a device the registry forgets meanwhile is freed by the last unpin.
void pinDevice(Device* device) REQUIRES(devicesMutex);
void unpinDevice(Device* device) EXCLUDES(devicesMutex);
// The device at `index` of the registry, pinned; null past the end.
Device* pinDeviceAt(size_t index) EXCLUDES(devicesMutex);

// Makes room in the registry for one more device: below the bound nothing is done; at it, the
// device that has been disconnected longest and is not banned is forgotten. false when every
// device is connected or banned (the new one must not be added).
bool makeRoomForDevice() REQUIRES(devicesMutex);

}  // namespace pontabo
