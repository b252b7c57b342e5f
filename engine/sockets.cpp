#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "engine.h"

namespace pontabo {

namespace {

constexpr int kListenBacklog = 128;

addrinfo hintsFor(SocketKind kind) {
  addrinfo hints{};
  hints.ai_flags = AI_PASSIVE;
  hints.ai_family = AF_INET;
  hints.ai_socktype = kind == SocketKind::Tcp ? SOCK_STREAM : SOCK_DGRAM;
  hints.ai_protocol = kind == SocketKind::Tcp ? IPPROTO_TCP : IPPROTO_UDP;
  return hints;
}

// The IPv4 addresses that `host` resolves to, in the resolver's order; empty on failure.
std::vector<sockaddr_in> resolveIPv4(const std::string& host, SocketKind kind) {
  std::vector<sockaddr_in> addresses;
  addrinfo hints = hintsFor(kind);
  addrinfo* results = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &results) != 0) return addresses;
  for (addrinfo* r = results; r != nullptr; r = r->ai_next) {
    if (r->ai_family != AF_INET || r->ai_addr == nullptr || r->ai_addrlen < sizeof(sockaddr_in))
      continue;
    sockaddr_in address{};
    std::memcpy(&address, r->ai_addr, sizeof address);
    addresses.push_back(address);
  }
  ::freeaddrinfo(results);
  return addresses;
}

// A listener that is opened again (the address came back) must bind beside the connections
// that the one before accepted and that still live; without it the bind fails for as long as
// any of them lasts.
void setReuseAddress(int fd) {
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
}

void setBroadcast(int fd) {
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
}

bool bindAndListen(int fd, const sockaddr_in& address, SocketKind kind) {
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return false;
  return kind == SocketKind::Udp || ::listen(fd, kListenBacklog) == 0;
}

int createSocket(SocketKind kind) {
  if (kind == SocketKind::Udp) return ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd >= 0) setReuseAddress(fd);
  return fd;
}

}  // namespace

void openSockets(const std::string& host, SocketKind kind, int32_t port,
                 std::vector<ListenSocket>& list) {
  const auto networkPort = htons(static_cast<uint16_t>(port));
  for (sockaddr_in address : resolveIPv4(host, kind)) {
    const int fd = createSocket(kind);
    if (fd < 0) continue;
    if (kind == SocketKind::Udp) setBroadcast(fd);
    address.sin_port = networkPort;
    if (bindAndListen(fd, address, kind)) {
      list.push_back(ListenSocket{fd, address});
    } else {
      ::close(fd);
    }
  }
  if (!list.empty()) return;

  // Nothing could be bound on a resolved address: one socket on any address instead.
  const int fd = createSocket(kind);
  if (fd < 0) return;
  setBroadcast(fd);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = networkPort;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bindAndListen(fd, any, kind)) {
    list.push_back(ListenSocket{fd, any});
  } else {
    ::close(fd);
  }
}

void closeSockets(std::vector<ListenSocket>& list) {
  for (ListenSocket& s : list) {
    if (s.descriptor != -1) {
      ::close(s.descriptor);
      s.descriptor = -1;
    }
  }
  list.clear();
}

std::string resolverHostName() {
  char name[256];
  std::memset(name, 0, sizeof name);
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

std::string getLocalIPv4() {
  for (const sockaddr_in& address : resolveIPv4(resolverHostName(), SocketKind::Tcp)) {
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) == nullptr) continue;
    if (text[0] != '\0' && std::strcmp(text, "127.0.0.1") != 0) return text;
  }
  return "";
}

}  // namespace pontabo
