#pragma once

// Opening and removing a file below a directory without following symbolic links: every
// component of the relative path must be a real directory entry below that directory, so a
// link put in the place of a file or of any directory on the way cannot lead elsewhere.
// Where the kernel resolves such paths itself (openat2 with RESOLVE_NO_SYMLINKS and
// RESOLVE_BENEATH) it does; elsewhere each component is opened in turn with O_NOFOLLOW from
// the descriptor of the one before.

#include <string_view>

namespace pontabo::platform {

// Opens `relative` ('/'-separated, no ".." components) below the directory `rootFd` with
// `flags` (O_NOFOLLOW and O_CLOEXEC are added). The descriptor, or -1 with errno set; ELOOP,
// ENOTDIR or EXDEV when a component is a symbolic link or would leave the directory.
int openBeneath(int rootFd, std::string_view relative, int flags);

// Removes the file `relative` below `rootFd`, resolved the same way; never a directory, and a
// symbolic link as the last component is removed itself, not what it points to. true when
// it was removed.
bool unlinkBeneath(int rootFd, std::string_view relative);

// Tests only: resolve with the descriptor walk even where the kernel could resolve the path.
void useDescriptorWalk(bool on);

}  // namespace pontabo::platform
