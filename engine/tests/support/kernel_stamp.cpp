/*
 * Turns on SO_TIMESTAMPNS for a socket and digs the resulting stamp out of the control data that
 * recvmsg returns beside the bytes. The realtime clock is converted to the same nanosecond count,
 * so the two can be subtracted.
 */
#include "kernel_stamp.h"

#include <sys/socket.h>
#include <time.h>

#include <cstring>

namespace pontabo::test {

namespace {

Stamp fromTimespec(const timespec& t) {
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

}  // namespace

bool enableKernelStamps(int fd) {
  const int one = 1;
  return ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof one) == 0;
}

Stamp realtimeNow() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return fromTimespec(now);
}

ssize_t receiveStamped(int fd, void* buffer, size_t size, int flags, Stamp* stamp, void* from,
                       unsigned* fromLength) {
  iovec data{buffer, size};
  // Room for one timespec message; the alignment lets the buffer be read as cmsghdr.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
  msghdr message{};
  message.msg_name = from;
  message.msg_namelen = fromLength != nullptr ? *fromLength : 0;
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  const ssize_t n = ::recvmsg(fd, &message, flags);
  // recvmsg replaces the capacity passed in with the length of the address it wrote.
  if (fromLength != nullptr) *fromLength = message.msg_namelen;
  *stamp = Stamp::zero();
  // After an error or an empty receive the stamp stays zero.
  if (n <= 0) return n;
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
      timespec t{};
      // Copied because CMSG_DATA need not be aligned for a timespec.
      std::memcpy(&t, CMSG_DATA(c), sizeof t);
      *stamp = fromTimespec(t);
    }
  }
  return n;
}

}  // namespace pontabo::test
