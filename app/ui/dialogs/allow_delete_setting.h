#pragma once

// Turns deleting by headsets on or off: stores the flag under allowDelete, then hands it to
// the engine (through the shared model's DeletionSettings, which from then on no longer holds
// deleting off). Neither step reports a failure.

namespace pontabo::ui {

void storeAndSendAllowDelete(bool allowed);

}  // namespace pontabo::ui
