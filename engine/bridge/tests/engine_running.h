#pragma once

// The engine threads' running flags, as tests look at them.

namespace pontabo::test {

bool anyEngineThreadRuns();
// Polls (bounded, about 10 s) until all five running flags are set.
bool waitUntilAllEngineThreadsRun();

}  // namespace pontabo::test
