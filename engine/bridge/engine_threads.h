#pragma once

// Start and stop of the five engine threads, and the interrupt handler.

#include <pthread.h>

#include <array>

namespace pontabo::bridge {

// Installs onInterruptSignal for SIGINT.
void installInterruptHandler();

// Writes "initiated" (no line end) to standard output and does nothing else, so that an
// interrupt does not end the process. Async-signal-safe.
void onInterruptSignal(int signal);

// Starts the threads with default attributes in the order catalogue, sender, receiver,
// reader, listener, and keeps their handles. They are never joined or detached. Failures
// are not looked at.
void startEngineThreads();

// Sets the stop flag, then, while any thread's running flag is set, waits 20 seconds and
// writes "not finished" (no line end) to standard output. Returns when all five have ended.
void stopEngineThreads();

enum EngineThread { kCatalogueThread, kSendThread, kReceiveThread, kReadThread, kListenThread };

// How many of the five running flags are set.
int runningEngineThreadCount();

// The handles kept by startEngineThreads, by EngineThread.
std::array<pthread_t, 5> engineThreadHandles();

}  // namespace pontabo::bridge
