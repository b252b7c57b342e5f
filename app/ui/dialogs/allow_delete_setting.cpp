#include "dialogs/allow_delete_setting.h"

#include "CppWrapper.h"
#include "storage_manager.h"

namespace pontabo::ui {

void storeAndSendAllowDelete(bool allowed) {
  StorageManager storage;
  storage.userDefaults.setValue(StorageKey::kAllowDelete, allowed);
  storage.userDefaults.sync();
  CppWrapper().SetDeletable(allowed);
}

}  // namespace pontabo::ui
