#include "beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace pontabo::platform {

namespace {

// false once the kernel has said that it has no openat2, or a test asked for the walk.
std::atomic<bool> kernelResolves{true};
std::atomic<bool> walkForced{false};

constexpr int kDirectoryStep = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Closes a descriptor that this file opened; the caller's root is never closed here.
class OwnedFd {
 public:
  explicit OwnedFd(int fd = -1) : fd_(fd) {}
  ~OwnedFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// -1 with errno ENOSYS when the kernel cannot resolve the path itself.
int openat2Beneath(int rootFd, const std::string& relative, int flags) {
  if (walkForced.load(std::memory_order_relaxed) ||
      !kernelResolves.load(std::memory_order_relaxed)) {
    errno = ENOSYS;
    return -1;
  }
  open_how how{};
  how.flags = static_cast<unsigned>(flags | O_NOFOLLOW | O_CLOEXEC);
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH;
  // EAGAIN: a rename raced the lookup; after a few tries the walk decides.
  for (int tries = 0; tries < 8; ++tries) {
    const long fd = ::syscall(SYS_openat2, rootFd, relative.c_str(), &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    if (errno == EINTR || errno == EAGAIN) continue;
    if (errno == ENOSYS) kernelResolves.store(false, std::memory_order_relaxed);
    // A filter that refuses the call (EPERM) or a kernel that knows fewer fields (E2BIG):
    // the walk decides for this path.
    if (errno == EPERM || errno == E2BIG) errno = ENOSYS;
    return -1;
  }
  errno = ENOSYS;
  return -1;
}

// The next component of `rest` (empty and "." components skipped), removed from its front.
std::string_view nextComponent(std::string_view& rest) {
  for (;;) {
    const size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (!part.empty() && part != ".") return part;
    if (rest.empty()) return {};
  }
}

// Opens each directory of `relative` but the last component in turn, never following a link,
// and stores that last component in `last`. The descriptor of its directory (`rootFd` itself
// when the path has one component; then `owned` stays empty), or -1 with errno set.
int walkToParent(int rootFd, std::string_view relative, OwnedFd& owned, std::string& last) {
  std::string_view rest = relative;
  std::string_view part = nextComponent(rest);
  int dir = rootFd;
  for (;;) {
    if (part.empty() || part == "..") {
      errno = part.empty() ? ENOENT : EXDEV;
      return -1;
    }
    const std::string_view next = nextComponent(rest);
    if (next.empty()) break;
    const int step = ::openat(dir, std::string(part).c_str(), kDirectoryStep);
    if (step < 0) return -1;
    owned.reset(step);
    dir = step;
    part = next;
  }
  last.assign(part);
  return dir;
}

// The directory of the last component, resolved by the kernel where it can.
int openParent(int rootFd, std::string_view relative, OwnedFd& owned, std::string& last) {
  const size_t slash = relative.find_last_of('/');
  const std::string_view name =
      slash == std::string_view::npos ? relative : relative.substr(slash + 1);
  if (!name.empty() && name != "." && name != "..") {
    const std::string parent(slash == std::string_view::npos ? std::string_view(".")
                                                             : relative.substr(0, slash + 1));
    const int fd = openat2Beneath(rootFd, parent, O_PATH | O_DIRECTORY);
    if (fd >= 0 || errno != ENOSYS) {
      if (fd < 0) return -1;
      owned.reset(fd);
      last.assign(name);
      return fd;
    }
  }
  return walkToParent(rootFd, relative, owned, last);
}

}  // namespace

int openBeneath(int rootFd, std::string_view relative, int flags) {
  const int fd = openat2Beneath(rootFd, std::string(relative), flags);
  if (fd >= 0 || errno != ENOSYS) return fd;
  OwnedFd owned;
  std::string last;
  const int dir = walkToParent(rootFd, relative, owned, last);
  if (dir < 0) return -1;
  return ::openat(dir, last.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
}

bool unlinkBeneath(int rootFd, std::string_view relative) {
  OwnedFd owned;
  std::string last;
  const int dir = openParent(rootFd, relative, owned, last);
  return dir >= 0 && ::unlinkat(dir, last.c_str(), 0) == 0;
}

void useDescriptorWalk(bool on) { walkForced.store(on, std::memory_order_relaxed); }

}  // namespace pontabo::platform
