#include "engine_running.h"

#include <unistd.h>

#include "engine_state.h"

namespace pontabo::test {

namespace {

int runningCount() {
  int count = 0;
  for (const std::atomic<uint8_t>* flag : {&catalogueThreadRunning, &sendThreadRunning,
                                           &receiveThreadRunning, &readThreadRunning,
                                           &listenThreadRunning}) {
    if (flag->load() != 0) ++count;
  }
  return count;
}

}  // namespace

bool anyEngineThreadRuns() { return runningCount() > 0; }

bool waitUntilAllEngineThreadsRun() {
  for (int i = 0; i < 1000; ++i) {
    if (runningCount() == 5) return true;
    ::usleep(10000);
  }
  return false;
}

}  // namespace pontabo::test
