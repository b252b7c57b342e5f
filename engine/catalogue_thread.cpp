// The catalogue thread: rebuilds and publishes the catalogue whenever the registry or a
// delete request marked it stale, at most once every 4 seconds.

#include <algorithm>

#include "catalogue.h"
#include "engine_state.h"
#include "thread_protocol.h"

namespace pontabo {

namespace {

constexpr int kPauseAfterPassMs = 4000;
constexpr int kIdlePollMs = 400;
constexpr int kStopCheckMs = 100;

// Sleeps `ms`, in slices so that a stop request ends the pause early.
void pause(const ThreadFlag* stop, int ms) {
  for (int slept = 0; slept < ms && !stopRequested(stop); slept += kStopCheckMs) {
    sleepMillis(std::min(kStopCheckMs, ms - slept));
  }
}

}  // namespace

void runCatalogueThread(ThreadFlag* stop, ThreadFlag* running) {
  if (stop == nullptr || running == nullptr) return;
  RunningFlagScope scope(running);
  {
    std::vector<uint8_t> notice = buildBannedNoticeFrame();
    MutexLock lock(catalogueMutex);
    bannedNoticeFrame->swap(notice);
  }
  while (!stopRequested(stop)) {
    pause(stop, runCataloguePass() ? kPauseAfterPassMs : kIdlePollMs);
  }
}

}  // namespace pontabo
