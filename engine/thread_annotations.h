#pragma once

// Clang's thread-safety attributes. Other compilers see nothing; the clang build runs with
// -Wthread-safety -Werror, so every lock rule written with these is checked at compile time.

#if defined(__clang__)
#define PONTABO_TSA(x) __attribute__((x))
#else
#define PONTABO_TSA(x)
#endif

#define CAPABILITY(x) PONTABO_TSA(capability(x))
#define SCOPED_CAPABILITY PONTABO_TSA(scoped_lockable)
#define GUARDED_BY(x) PONTABO_TSA(guarded_by(x))
#define PT_GUARDED_BY(x) PONTABO_TSA(pt_guarded_by(x))
#define ACQUIRED_AFTER(...) PONTABO_TSA(acquired_after(__VA_ARGS__))
#define ACQUIRED_BEFORE(...) PONTABO_TSA(acquired_before(__VA_ARGS__))
#define REQUIRES(...) PONTABO_TSA(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) PONTABO_TSA(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) PONTABO_TSA(acquire_capability(__VA_ARGS__))
#define RELEASE(...) PONTABO_TSA(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) PONTABO_TSA(try_acquire_capability(__VA_ARGS__))
#define RETURN_CAPABILITY(x) PONTABO_TSA(lock_returned(x))
#define ASSERT_CAPABILITY(x) PONTABO_TSA(assert_capability(x))
#define NO_THREAD_SAFETY_ANALYSIS PONTABO_TSA(no_thread_safety_analysis)
