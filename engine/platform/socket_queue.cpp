/*
 * Asks the kernel for a TCP socket's send backlog.
 */
#include "socket_queue.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>

namespace pontabo::platform {

int64_t unacknowledgedBytes(int fd) {
  // SIOCOUTQ writes an int, so the result is widened only on return.
  int queued = 0;
  if (::ioctl(fd, SIOCOUTQ, &queued) != 0) return -1;
  return queued;
}

}  // namespace pontabo::platform
