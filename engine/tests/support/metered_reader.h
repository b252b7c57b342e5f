#pragma once

// A headset that reads at a fixed rate, whatever the engine sends: it connects from the
// headset namespace with a small receive buffer, so that the engine's side of the connection
// fills up at once, and says hello.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "test_headset.h"

namespace pontabo::test {

class MeteredReader {
 public:
  MeteredReader(SessionListener& listener, const std::string& guid);
  ~MeteredReader();
  MeteredReader(const MeteredReader&) = delete;
  MeteredReader& operator=(const MeteredReader&) = delete;

  // The engine's descriptor of the connection.
  int engineFd() const { return engineFd_; }
  void send(const std::vector<uint8_t>& bytes);
  // Reads `bytesPerSecond` for `ms`, in steps of 10 ms, or until `stop` is set; the bytes
  // read.
  int64_t readFor(int64_t bytesPerSecond, int ms, const std::atomic<bool>* stop = nullptr);

 private:
  int fd_;
  int engineFd_ = -1;
};

// Reads at a fixed rate on a thread of its own for as long as it lives.
class SteadyReading {
 public:
  SteadyReading(MeteredReader& reader, int64_t bytesPerSecond);
  ~SteadyReading();
  SteadyReading(const SteadyReading&) = delete;
  SteadyReading& operator=(const SteadyReading&) = delete;

  int64_t bytesRead() const { return read_.load(); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> read_{0};
  std::thread thread_;
};

}  // namespace pontabo::test
