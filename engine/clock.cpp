/*
 * Gives monotonic time in milliseconds cut to 32 bits, which wraps about every 49.7 days; a failed
 * read gives 0.
 */
#include <ctime>

#include "engine.h"

namespace pontabo {

uint32_t monotonicMillis() {
  timespec now{};
  if (::clock_gettime(CLOCK_MONOTONIC, &now) != 0) return 0;
  const auto millis = static_cast<uint64_t>(now.tv_sec) * 1000u +
                      static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(millis);
}

}  // namespace pontabo
