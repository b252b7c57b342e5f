#pragma once

// Waiting for the engine threads that InitPontabo started.

namespace pontabo::test {

// Polls (bounded, about 10 s) until all five running flags are set.
bool waitUntilAllEngineThreadsRun();

}  // namespace pontabo::test
