// Ended connections while one of the two threads that use sockets stays in one pass: the
// sockets it may hold stay open until it begins another, and every connection that begins
// and ends meanwhile is closed at once, so none pile up.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "device.h"
#include "engine_state.h"
#include "retired_sockets.h"
#include "support/session_fixture.h"

namespace pontabo {
namespace {

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// The engine's end of a new connection; the peer's end is closed at once.
int newConnection() {
  int ends[2] = {-1, -1};
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  ::close(ends[1]);
  return ends[0];
}

enum class Thread { Sender, Receiver };

void passBegins(Thread thread) REQUIRES(devicesMutex) {
  if (thread == Thread::Sender) {
    senderPassBegins();
  } else {
    receiverPassBegins();
  }
}

TEST(RetiredSocketsTest, ThreadInOneLongPassHoldsOnlyTheSocketsListedWhenItBegan) {
  const struct {
    const char* name;
    Thread stalled;
    Thread other;
  } cases[] = {
      {"sender stays in its pass", Thread::Sender, Thread::Receiver},
      {"receiver stays in its pass", Thread::Receiver, Thread::Sender},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Device* device = new Device();
    const int first = newConnection();
    MutexLock lock(devicesMutex);
    device->socket = first;
    devices->push_back(device);
    passBegins(c.stalled);
    passBegins(c.other);
    const size_t descriptors = test::openDescriptors();
    // The headset reconnects again and again, as a new hello on a new connection does: the
    // old socket is retired and the new one installed; the other thread goes on with its
    // passes.
    for (int n = 0; n < 300; ++n) {
      retireSocket(device->socket);
      device->socket = newConnection();
      passBegins(c.other);
    }
    EXPECT_LE(test::openDescriptors(), descriptors + 2);
    EXPECT_TRUE(isOpen(first)) << "closed while a thread may still use its number";
    passBegins(c.stalled);
    passBegins(c.other);
    EXPECT_FALSE(isOpen(first));
    disconnectDevice(device, true);
    devices->clear();
    delete device;
    closeAllRetiredSockets();
  }
}

}  // namespace
}  // namespace pontabo
