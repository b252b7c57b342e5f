#pragma once

// Turns deleting by headsets on or off: stores the flag under allowDelete, then hands it to
// the engine. Neither step reports a failure.

namespace pontabo::ui {

void storeAndSendAllowDelete(bool allowed);

}  // namespace pontabo::ui
