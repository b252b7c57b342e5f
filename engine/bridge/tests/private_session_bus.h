#pragma once

// A D-Bus daemon of the test's own: no service files (nothing is activated), every
// connection allowed, listening on a socket in a private temporary directory. It is stopped
// when the object goes away.

#include <sys/types.h>

#include <string>

namespace pontabo::test {

class PrivateSessionBus {
 public:
  PrivateSessionBus();
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  // The bus address ("unix:path=..."), empty when the daemon could not be started.
  const std::string& address() const { return address_; }

 private:
  std::string directory_;
  std::string address_;
  pid_t pid_ = -1;
};

}  // namespace pontabo::test
