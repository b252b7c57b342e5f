/*
 * Binds a UDP socket made in the headset namespace and hands out datagrams with sender and kernel
 * arrival time. receive does the waiting and reading; receiveUntil and drain are loops around it
 * that differ in how long they let it wait.
 */
#include "headset_receiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "netns.h"

namespace pontabo::test {

HeadsetReceiver::HeadsetReceiver(uint16_t port)
    : fd_(headsetSocket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP)) {
  // Comes before the bind, so that no datagram can be queued while stamping is still off. The
  // socket is closed by hand on failure because a throwing constructor gets no destructor call.
  if (!enableKernelStamps(fd_)) {
    ::close(fd_);
    throw std::runtime_error("no kernel stamps for the headset receiver");
  }
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(port);
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
    ::close(fd_);
    throw std::runtime_error("cannot bind the headset receiver");
  }
}

HeadsetReceiver::~HeadsetReceiver() { ::close(fd_); }

std::optional<Datagram> HeadsetReceiver::receive(Millis timeout) {
  pollfd waiting{fd_, POLLIN, 0};
  if (::poll(&waiting, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
  Datagram d;
  // More than a UDP datagram can hold, so nothing is cut off.
  d.bytes.resize(65536);
  sockaddr_in from{};
  unsigned fromLength = sizeof from;
  const ssize_t n = receiveStamped(fd_, d.bytes.data(), d.bytes.size(), 0, &d.arrival, &from,
                                   &fromLength);
  if (n < 0 || d.arrival == Stamp::zero()) return std::nullopt;
  d.bytes.resize(static_cast<size_t>(n));
  char ip[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
  d.source = std::string(ip) + ":" + std::to_string(ntohs(from.sin_port));
  return d;
}

std::vector<Datagram> HeadsetReceiver::receiveUntil(Clock::time_point deadline) {
  std::vector<Datagram> received;
  for (Clock::time_point now = Clock::now(); now < deadline; now = Clock::now()) {
    // The cast rounds down: with 0.4 ms left it gives 0, and the loop would spin without waiting.
    // The extra millisecond prevents that.
    auto left = std::chrono::duration_cast<Millis>(deadline - now) + Millis(1);
    if (std::optional<Datagram> d = receive(left)) received.push_back(std::move(*d));
  }
  return received;
}

void HeadsetReceiver::drain() {
  while (receive(Millis(0))) {
  }
}

}  // namespace pontabo::test
