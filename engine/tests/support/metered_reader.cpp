/*
 * Connects to the engine as a headset and takes bytes off the connection at a set pace. readFor
 * works out how much should have been read by each 10 ms step and receives up to that total
 * without blocking. SteadyReading repeats it on a thread until destroyed, so its reader must
 * outlive it.
 */
#include "metered_reader.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "netns.h"

namespace pontabo::test {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

MeteredReader::MeteredReader(SessionListener& listener, const std::string& guid)
    : fd_(headsetSocket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  // Set before connect, because the TCP window scale is agreed during the handshake.
  const int small = 64 * 1024;
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in engine{};
  engine.sin_family = AF_INET;
  engine.sin_port = htons(listener.port());
  inet_pton(AF_INET, kEngineAddress, &engine.sin_addr);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&engine), sizeof engine) != 0) {
    ADD_FAILURE() << "connect";
  }
  engineFd_ = listener.acceptPending();
  send(helloBytes(guid, "Quest"));
}

MeteredReader::~MeteredReader() { ::close(fd_); }

void MeteredReader::send(const std::vector<uint8_t>& bytes) {
  ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(bytes.size()));
}

int64_t MeteredReader::readFor(int64_t bytesPerSecond, int ms, const std::atomic<bool>* stop) {
  std::vector<uint8_t> buffer(65536);
  int64_t total = 0;
  const auto from = steady_clock::now();
  for (int step = 1; steady_clock::now() - from < milliseconds(ms); ++step) {
    if (stop != nullptr && stop->load()) break;
    // A running total, not a share per step: at 1000000 bytes per second, step 3 is due 30000.
    // What one step could not get is made up in later steps of the same call.
    const int64_t due = bytesPerSecond * step / 100;
    while (total < due) {
      const auto want = static_cast<size_t>(std::min<int64_t>(due - total, 65536));
      const ssize_t n = ::recv(fd_, buffer.data(), want, MSG_DONTWAIT);
      if (n <= 0) break;
      total += n;
    }
    // Sleeping until a time counted from the start keeps late wake-ups from adding up.
    std::this_thread::sleep_until(from + milliseconds(10 * step));
  }
  return total;
}

SteadyReading::SteadyReading(MeteredReader& reader, int64_t bytesPerSecond)
    : thread_([this, &reader, bytesPerSecond] {
        // In steps of a tenth of a second, so that what was read can be seen meanwhile.
        while (!stop_.load()) read_ += reader.readFor(bytesPerSecond, 100, &stop_);
      }) {}

SteadyReading::~SteadyReading() {
  // readFor looks at the flag at each step, so the join need not wait out the full tenth of a
  // second.
  stop_.store(true);
  thread_.join();
}

}  // namespace pontabo::test
