#include "retired_sockets.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "immortal.h"

namespace pontabo {

namespace {

struct RetiredSocket {
  int fd = -1;
  // The passes that had begun when it was retired: a thread in one of them may hold it.
  uint64_t senderPass = 0;
  uint64_t receiverPass = 0;
};

Immortal<std::vector<RetiredSocket>> retired GUARDED_BY(devicesMutex);
uint64_t senderPasses GUARDED_BY(devicesMutex) = 0;
uint64_t receiverPasses GUARDED_BY(devicesMutex) = 0;

bool isUnused(const RetiredSocket& r) REQUIRES(devicesMutex) {
  return senderPasses > r.senderPass && receiverPasses > r.receiverPass;
}

void closeUnused() REQUIRES(devicesMutex) {
  auto& list = *retired;
  size_t kept = 0;
  for (const RetiredSocket& r : list) {
    if (isUnused(r)) {
      ::close(r.fd);
    } else {
      list[kept++] = r;
    }
  }
  list.resize(kept);
}

}  // namespace

void retireSocket(int fd) {
  if (fd < 0) return;
  ::shutdown(fd, SHUT_RDWR);
  retired->push_back(RetiredSocket{fd, senderPasses, receiverPasses});
}

void senderPassBegins() {
  ++senderPasses;
  if (!retired->empty()) closeUnused();
}

void receiverPassBegins() {
  ++receiverPasses;
  if (!retired->empty()) closeUnused();
}

void closeAllRetiredSockets() {
  for (const RetiredSocket& r : *retired) ::close(r.fd);
  retired->clear();
}

}  // namespace pontabo
