#pragma once

// Splits an index range among a few threads: the calling thread and helpers started for the
// call, each given one contiguous part. For the bulk steps of a catalogue build, whose work
// is mostly waiting on memory and the kernel.

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace pontabo {

// Threads a catalogue build uses at most (measured best on a 15-core machine).
inline constexpr size_t kBuildThreads = 8;

// Calls work(begin, end) on parts of [0, n) of at least minPerThread indexes, in parallel;
// returns when every part is done. A helper that cannot be started leaves its part to the
// calling thread.
template <typename Work>
void parallelFor(size_t n, size_t minPerThread, const Work& work) {
  const size_t parts = std::clamp<size_t>(n / std::max<size_t>(minPerThread, 1), 1, kBuildThreads);
  auto bounds = [&](size_t part) { return n * part / parts; };
  std::vector<std::thread> helpers;
  size_t done = 1;  // parts below this one run on helpers; part 0 on the calling thread
  for (; done < parts; ++done) {
    try {
      helpers.emplace_back([&work, b = bounds(done), e = bounds(done + 1)] { work(b, e); });
    } catch (const std::system_error&) {
      break;
    }
  }
  work(bounds(0), bounds(1));
  if (done < parts) work(bounds(done), n);
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace pontabo
