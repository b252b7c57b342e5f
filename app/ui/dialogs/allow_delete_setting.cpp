/*
 * Hands the flag to the shared view model's deletion settings, keeping no copy.
 */
#include "dialogs/allow_delete_setting.h"

#include "pre_view_model.h"

namespace pontabo::ui {

void storeAndSendAllowDelete(bool allowed) {
  PreViewModel::shared().deletion().setDeletingAllowed(allowed);
}

}  // namespace pontabo::ui
