#include "platform/host_name.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pontabo::platform {

// Linux publishes the kernel.hostname setting of the calling process's UTS namespace as this
// file; reading it is what the sysctl interface does.
std::optional<std::string> readKernelHostName() {
  const int fd = ::open("/proc/sys/kernel/hostname", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buffer[256];
  std::memset(buffer, 0, sizeof buffer);
  ssize_t n;
  do {
    n = ::read(fd, buffer, sizeof buffer - 1);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n < 0) return std::nullopt;
  std::string name(buffer, static_cast<size_t>(n));
  while (!name.empty() && (name.back() == '\n' || name.back() == '\0')) name.pop_back();
  return name;
}

}  // namespace pontabo::platform
