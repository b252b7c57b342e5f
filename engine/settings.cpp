// The three announced settings and the event function.
//
// The application's thread writes the settings; the listener thread reads them when it
// builds the announcement. The texts are stored under settingsMutex and the flag is atomic;
// in every setter the value is stored before announceDirty is set (release), so an announcer
// that clears the flag and then reads the settings never misses a change.

#include "engine.h"

namespace pontabo {

void setDeletable(int32_t value) {
  if (deletable.exchange(value, std::memory_order_acq_rel) == value) return;
  announceDirty.store(true, std::memory_order_release);
}

void setSelfName(const std::string& name) {
  if (name.empty()) return;
  {
    MutexLock lock(settingsMutex);
    if (*selfName == name) return;
    *selfName = name;
  }
  announceDirty.store(true, std::memory_order_release);
}

void setPassword(const std::string& value) {
  {
    MutexLock lock(settingsMutex);
    if (*password == value) return;
    *password = value;
  }
  announceDirty.store(true, std::memory_order_release);
}

bool isDeletable() { return deletable.load(std::memory_order_acquire) > 0; }

std::string getSelfName() {
  MutexLock lock(settingsMutex);
  return *selfName;
}

std::string getPassword() {
  MutexLock lock(settingsMutex);
  return *password;
}

void setEngineCallback(EngineCallback callback) {
  MutexLock lock(resourcesMutex);
  *engineCallback = std::move(callback);
}

}  // namespace pontabo
