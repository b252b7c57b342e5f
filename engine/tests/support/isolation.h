#pragma once

// Runs a piece of a test in a child process of its own, so that each row of a table of cases
// starts from fresh engine state (the engine's state is process-wide and never reset).
// Failures inside the child are reported by GoogleTest there and make the child exit 1.

#include <functional>

namespace pontabo::test {

// Returns the child's exit status (0 when it had no failure), or -1 when it did not exit.
int inChildProcess(const std::function<void()>& body);

}  // namespace pontabo::test
