#pragma once

// The engine's lock: a plain, non-recursive mutex that clang's thread-safety analysis knows
// about (libstdc++'s std::mutex carries no annotations), and the scoped guard for it.
//
// Both are trivially destructible in effect: std::mutex's destructor does nothing on this
// platform, so a Mutex in engine state that is never destroyed stays usable until the
// process is gone.

#include <mutex>

#include "thread_annotations.h"

namespace pontabo {

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() ACQUIRE() { mutex_.lock(); }
  void unlock() RELEASE() { mutex_.unlock(); }

  // Tells the analysis that the caller holds this mutex (used where a lock is known to be
  // held by a caller the analysis cannot see, such as a callback).
  void assertHeld() const ASSERT_CAPABILITY(this) {}

 private:
  std::mutex mutex_;
};

class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~MutexLock() RELEASE() { mutex_.unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& mutex_;
};

}  // namespace pontabo
