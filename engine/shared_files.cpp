#include "shared_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "engine_state.h"
#include "platform/beneath.h"

namespace pontabo {

namespace {

// The part of `path` below `root`, or nothing when `path` is not below it. Paths below a root
// are always the root's text, one '/', then the rest (also for a root that ends in '/').
std::optional<std::string> belowRoot(const std::string& root, const std::string& path) {
  if (root.empty() || path.size() <= root.size() + 1 || path.compare(0, root.size(), root) != 0 ||
      path[root.size()] != '/') {
    return std::nullopt;
  }
  return path.substr(root.size() + 1);
}

// The root directory, opened only to resolve below it.
int openRoot(const std::string& root) {
  return ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

int openBelowRoot(const std::string& root, const std::string& path, int flags) {
  if (!root.empty() && path == root) return ::open(path.c_str(), flags | O_CLOEXEC);
  const std::optional<std::string> relative = belowRoot(root, path);
  if (!relative) {
    errno = EACCES;
    return -1;
  }
  const int rootFd = openRoot(root);
  if (rootFd < 0) return -1;
  const int fd = platform::openBeneath(rootFd, *relative, flags);
  const int saved = errno;
  ::close(rootFd);
  errno = saved;
  return fd;
}

std::optional<std::string> shareRootOf(const std::string& path) {
  const std::string* best = nullptr;
  for (const FileFolderResource& resource : *folderResources) {
    const std::string& root = resource.path;
    if (root.empty() || (root != path && !belowRoot(root, path))) continue;
    if (best == nullptr || root.size() > best->size()) best = &root;
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

int openSharedFile(const std::string& path, int flags) {
  std::optional<std::string> root;
  {
    MutexLock lock(resourcesMutex);
    root = shareRootOf(path);
  }
  if (!root) {
    errno = EACCES;
    return -1;
  }
  return openBelowRoot(*root, path, flags);
}

bool removeSharedFile(const std::string& path) {
  const std::optional<std::string> root = shareRootOf(path);
  if (!root) return false;
  if (path == *root) return ::unlink(path.c_str()) == 0;  // a shared single file
  const std::optional<std::string> relative = belowRoot(*root, path);
  const int rootFd = openRoot(*root);
  if (rootFd < 0) return false;
  const bool removed = platform::unlinkBeneath(rootFd, *relative);
  ::close(rootFd);
  return removed;
}

}  // namespace pontabo
