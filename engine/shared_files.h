#pragma once

// Opening and removing the files below a shared folder for headsets and for the scan. A
// share's root is the path the user registered, taken as it stands (a link in it was the
// user's choice); below the root no component may be a symbolic link, so a link that took
// the place of a listed file or of a directory on its way cannot reach outside the share.

#include <optional>
#include <string>

#include "locks.h"

namespace pontabo {

// Opens `path` with `flags` when it is `root` itself or lies below it ("root/..."), every
// component below the root resolved without following links. -1 with errno otherwise.
int openBelowRoot(const std::string& root, const std::string& path, int flags);

// The registered path of the innermost shared folder or file that `path` is or lies below.
std::optional<std::string> shareRootOf(const std::string& path) REQUIRES(resourcesMutex);

// openBelowRoot from the root of the share that holds `path`; -1 (EACCES) outside every share.
int openSharedFile(const std::string& path, int flags) EXCLUDES(resourcesMutex);

// Removes the file `path` (never a directory) of a share, resolved as openSharedFile does; a
// link in its place is removed itself. false when nothing was removed.
bool removeSharedFile(const std::string& path) REQUIRES(resourcesMutex);

}  // namespace pontabo
