/*
 * Changes the host name, hosts file and interfaces of the test's private namespaces, and opens
 * sockets in the headset's network namespace. One environment variable serves both as the sign
 * that those namespaces exist and as the path of the headset's. The functions that change or enter
 * a namespace throw without it, before they touch the machine's own settings.
 */
#include "netns.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace pontabo::test {

namespace {

// Closes the descriptor on every way out of the scope, including a throw.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool insidePrivateNamespaces() { return std::getenv("PONTABO_HEADSET_NETNS") != nullptr; }

void writeHosts(const std::string& content) {
  if (!insidePrivateNamespaces()) throw std::runtime_error("not inside netns-run");
  std::ofstream hosts("/etc/hosts", std::ios::trunc);  // in place: keeps the bind mount
  hosts << content;
  if (!hosts) throw std::runtime_error("cannot write /etc/hosts");
}

void setHostName(const std::string& name) {
  if (!insidePrivateNamespaces()) throw std::runtime_error("not inside netns-run");
  if (::sethostname(name.data(), name.size()) != 0) throw std::runtime_error("sethostname");
}

// Network namespaces are per thread: switch this thread over, make the socket, switch back.
int headsetSocket(int domain, int type, int protocol) {
  const char* path = std::getenv("PONTABO_HEADSET_NETNS");
  if (path == nullptr) throw std::runtime_error("not inside netns-run");
  // thread-self, because /proc/self would name the main thread's namespace, which may differ from
  // the caller's.
  Fd own(::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC));
  Fd headset(::open(path, O_RDONLY | O_CLOEXEC));
  // Both must be open before the switch, or there might be no way back.
  if (own.get() < 0 || headset.get() < 0) throw std::runtime_error("cannot open namespaces");
  if (::setns(headset.get(), CLONE_NEWNET) != 0) throw std::runtime_error("setns headset");
  const int fd = ::socket(domain, type, protocol);
  if (::setns(own.get(), CLONE_NEWNET) != 0) std::abort();  // never stay in the wrong namespace
  // Checked after switching back, so that a failed socket call cannot throw while the thread is in
  // the headset namespace.
  if (fd < 0) throw std::runtime_error("socket in headset namespace");
  return fd;
}

std::string addressText(const sockaddr_in& address) {
  char ip[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &address.sin_addr, ip, sizeof ip);
  return std::string(ip) + ":" + std::to_string(ntohs(address.sin_port));
}

void runIp(const std::string& arguments) {
  if (!insidePrivateNamespaces()) throw std::runtime_error("not inside netns-run");
  const std::string command = "ip " + arguments;
  // Nonzero covers both a shell that could not be started and an ip command that failed.
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

}  // namespace pontabo::test
