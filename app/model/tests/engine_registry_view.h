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

}  // namespace pontabo::test
