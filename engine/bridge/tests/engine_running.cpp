/*
 * Polls the running-thread count every 10 ms, up to 1000 times, until it equals five.
 */
#include "engine_running.h"

#include <unistd.h>

#include "engine_threads.h"

namespace pontabo::test {

bool waitUntilAllEngineThreadsRun() {
  for (int i = 0; i < 1000; ++i) {
    if (bridge::runningEngineThreadCount() == 5) return true;
    ::usleep(10000);
  }
  return false;
}

}  // namespace pontabo::test
