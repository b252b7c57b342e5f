/*
 * Runs the five engine thread bodies on pthreads and ends them through one shared stop flag. Each
 * body receives a pointer to that flag and to its own running flag, which it must maintain itself,
 * as no code here sets or clears it. Stopping raises the stop flag and polls the running flags;
 * since the threads are not joined, those flags are the sole sign that a thread has ended. The
 * SIGINT handler works apart from all this.
 */
#include "engine_threads.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "engine_state.h"
#include "mutex.h"
#include "threads.h"

namespace pontabo::bridge {

namespace {

// Held during the whole creation loop, so engineThreadHandles sees either no handles or the
// complete result of a start, not a half-filled array.
Mutex handlesMutex;
std::array<pthread_t, 5> handles GUARDED_BY(handlesMutex){};

// One entry per engine thread: runs the thread's body with the stop flag and its own running
// flag, then ends the thread.
template <void (*Body)(ThreadFlag*, ThreadFlag*), ThreadFlag* RunningFlag>
void* threadEntry(void*) {
  Body(&stopFlag, RunningFlag);
  return nullptr;
}

// Body and flag are template arguments, so each thread gets its own plain function of the type
// pthread_create wants, and no argument has to be allocated and passed.
constexpr auto catalogueThreadEntry = threadEntry<runCatalogueThread, &catalogueThreadRunning>;
constexpr auto sendThreadEntry = threadEntry<runSendThread, &sendThreadRunning>;
constexpr auto receiveThreadEntry = threadEntry<runReceiveThread, &receiveThreadRunning>;
constexpr auto readThreadEntry = threadEntry<runReadThread, &readThreadRunning>;
constexpr auto listenThreadEntry = threadEntry<runListenThread, &listenThreadRunning>;

}  // namespace

void onInterruptSignal(int) {
  // The handler can run between a failed call and the interrupted code's look at errno, and write
  // may change it.
  const int savedErrno = errno;
  static constexpr char kText[] = "initiated";
  // The -1 leaves out the terminating NUL, so nine bytes are written.
  [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, kText, sizeof kText - 1);
  errno = savedErrno;
}

void installInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = onInterruptSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // interrupted system calls carry on
  ::sigaction(SIGINT, &action, nullptr);
}

void startEngineThreads() {
  // This order must match the EngineThread enumeration, since callers use it to index the array of
  // handles.
  void* (*const entries[])(void*) = {catalogueThreadEntry, sendThreadEntry, receiveThreadEntry,
                                     readThreadEntry, listenThreadEntry};
  MutexLock lock(handlesMutex);
  for (size_t i = 0; i < handles.size(); ++i) {
    ::pthread_create(&handles[i], nullptr, entries[i], nullptr);
  }
}

void stopEngineThreads() {
  stopFlag.store(1, std::memory_order_release);
  // The flags are looked at before the first sleep, so nothing is waited for or printed if all
  // threads have already ended. Otherwise the wait goes in whole steps: threads that need 25
  // seconds make this return after 40, with the text printed twice.
  while (runningEngineThreadCount() > 0) {
    std::this_thread::sleep_for(std::chrono::seconds(20));
    std::fputs("not finished", stdout);
    std::fflush(stdout);
  }
}

int runningEngineThreadCount() {
  int count = 0;
  for (const std::atomic<uint8_t>* flag :
       {&catalogueThreadRunning, &sendThreadRunning, &receiveThreadRunning, &readThreadRunning,
        &listenThreadRunning}) {
    if (flag->load(std::memory_order_acquire) != 0) ++count;
  }
  return count;
}

// Returns a copy made under the lock; before the first start its entries are zero-initialized.
std::array<pthread_t, 5> engineThreadHandles() {
  MutexLock lock(handlesMutex);
  return handles;
}

}  // namespace pontabo::bridge
