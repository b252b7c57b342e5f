#include "receive_budget.h"

#include <algorithm>

#include "engine_state.h"
#include "session_limits.h"
#include "session_protocol.h"

namespace pontabo {

namespace {

// What one device's buffer may hold: one request of the greatest length that is still
// incomplete, and one receive (processDeviceMessages refuses any longer frame before its
// bytes arrive).
constexpr size_t kMaxReceiveBuffer = 8 + static_cast<size_t>(kMaxRequestBytes) + kReceiveBytes;

// What every buffer may hold without drawing on the budget: more than any request of a headset
// that behaves needs, so that connections holding the whole budget in unfinished frames cannot
// shut the others out.
constexpr size_t kOwnReceiveBytes = 65536;

size_t heldInAll GUARDED_BY(devicesMutex) = 0;

size_t counted(size_t capacity) {
  return capacity > kOwnReceiveBytes ? capacity - kOwnReceiveBytes : 0;
}

}  // namespace

void recountReceiveBuffer(Device* device) {
  const size_t now = counted(device->rxBuffer.capacity());
  heldInAll = heldInAll - device->rxCounted + now;
  device->rxCounted = now;
}

bool appendReceived(Device* device, const uint8_t* bytes, size_t size) {
  std::vector<uint8_t>& rx = device->rxBuffer;
  const size_t needed = rx.size() + size;
  if (needed > rx.capacity()) {
    // Grows geometrically, but never past one request of the greatest length.
    const size_t room = std::min(std::max(needed, 2 * rx.capacity()), kMaxReceiveBuffer);
    if (room < needed ||
        heldInAll - device->rxCounted + counted(room) > currentSessionLimits().receiveBytes) {
      return false;
    }
    rx.reserve(room);
  }
  rx.insert(rx.end(), bytes, bytes + size);
  recountReceiveBuffer(device);
  return true;
}

void releaseReceiveBuffer(Device* device) {
  std::vector<uint8_t>().swap(device->rxBuffer);
  recountReceiveBuffer(device);
}

size_t receiveBufferBytesForTests() {
  MutexLock lock(devicesMutex);
  return heldInAll;
}

}  // namespace pontabo
