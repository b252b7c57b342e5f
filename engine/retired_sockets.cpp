#include "retired_sockets.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "engine_state.h"
#include "immortal.h"

namespace pontabo {

namespace {

using Sockets = std::vector<int>;

// Retired descriptors that a thread still holds, and the sockets each thread holds.
Immortal<Sockets> retired GUARDED_BY(devicesMutex);
Immortal<Sockets> heldBySender GUARDED_BY(devicesMutex);
Immortal<Sockets> heldByReceiver GUARDED_BY(devicesMutex);

bool holds(const Sockets& held, int fd) {
  return std::find(held.begin(), held.end(), fd) != held.end();
}

bool isHeld(int fd) REQUIRES(devicesMutex) {
  return holds(*heldBySender, fd) || holds(*heldByReceiver, fd);
}

// A thread's new pass: the sockets listed now. A retired one is open until no thread holds
// it, so a number held is never another connection's.
void passBegins(Sockets& held) REQUIRES(devicesMutex) {
  held.clear();
  for (const Device* device : *devices) {
    if (device->socket >= 0) held.push_back(device->socket);
  }
  auto& list = *retired;
  if (list.empty()) return;
  size_t kept = 0;
  for (const int fd : list) {
    if (isHeld(fd)) {
      list[kept++] = fd;
    } else {
      ::close(fd);
    }
  }
  list.resize(kept);
}

}  // namespace

void retireSocket(int fd) {
  if (fd < 0) return;
  ::shutdown(fd, SHUT_RDWR);
  if (isHeld(fd)) {
    retired->push_back(fd);
  } else {
    ::close(fd);
  }
}

void senderPassBegins() { passBegins(*heldBySender); }

void receiverPassBegins() { passBegins(*heldByReceiver); }

void closeAllRetiredSockets() {
  for (const int fd : *retired) ::close(fd);
  retired->clear();
  heldBySender->clear();
  heldByReceiver->clear();
}

}  // namespace pontabo
