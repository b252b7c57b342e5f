#pragma once

// What the engine's registry holds, read under its lock, for the model's tests.

#include <QString>

#include "engine_state.h"
#include "mutex.h"

namespace pontabo::test {

// The id of the registered file or folder with that path; -2 when none.
inline qint64 registeredPathId(const QString& path) {
  MutexLock lock(resourcesMutex);
  for (const auto& r : *folderResources) {
    if (QString::fromStdString(r.path) == path) return r.id;
  }
  return -2;
}

// How many URLs and media servers the registry holds. Tests compare them before and after:
// the earlier cases of the same process have registered things too.
inline size_t registeredUrlCount() {
  MutexLock lock(resourcesMutex);
  return urlResources->size();
}
inline size_t registeredServerCount() {
  MutexLock lock(resourcesMutex);
  return mediaServers->size();
}

}  // namespace pontabo::test

namespace pontabo::test {

// The path id that the catalogue gave the path; -1 while it has none.
inline qint64 catalogueIdOf(const QString& path) {
  MutexLock lock(pathIdsMutex);
  const auto found = pathIds->find(path.toStdString());
  return found == pathIds->end() ? qint64{-1} : qint64{found->second};
}

}  // namespace pontabo::test
