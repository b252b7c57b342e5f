#pragma once

// Immortal<T>: a T built at load time in static storage whose destructor never runs.
//
// The engine's threads are not joined before the process exits (the application does not
// wait for the engine's stop), so engine state must outlive every thread: exit() runs static
// destructors while those threads may still be inside a loop that reads the state. Wrapping
// each global container in Immortal keeps it intact until the process is gone; the memory it
// holds is reclaimed by the operating system.

#include <new>
#include <utility>

namespace pontabo {

template <typename T>
class Immortal {
 public:
  template <typename... Args>
  explicit Immortal(Args&&... args) {
    ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
  }
  Immortal(const Immortal&) = delete;
  Immortal& operator=(const Immortal&) = delete;
  ~Immortal() = default;  // deliberately leaves the T alone

  T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }
  const T& get() const { return *std::launder(reinterpret_cast<const T*>(storage_)); }
  T& operator*() { return get(); }
  const T& operator*() const { return get(); }
  T* operator->() { return &get(); }
  const T* operator->() const { return &get(); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace pontabo
