/*
 * Runs a dbus-daemon of the test's own for the lifetime of one object. The constructor writes a
 * configuration into a fresh temporary directory, forks the daemon and reads its address back
 * through a pipe; the destructor stops it and deletes the directory. When a step fails, the
 * address stays empty.
 */
#include "private_session_bus.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace pontabo::test {

namespace {

std::string readLine(int fd) {
  std::string line;
  char c = 0;
  while (::read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
  return line;
}

}  // namespace

PrivateSessionBus::PrivateSessionBus() {
  char pattern[] = "/tmp/pontabo-bus-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return;
  directory_ = pattern;
  const std::string config = directory_ + "/bus.conf";
  std::ofstream(config)
      << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
         "Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig><type>session</type>"
         "<listen>unix:path="
      << directory_
      << "/socket</listen><auth>EXTERNAL</auth>"
         "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
         "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return;
  const std::string configArgument = "--config-file=" + config;
  // The daemon inherits the pipe's write end across exec and prints its address to that descriptor
  // number.
  const std::string printArgument = "--print-address=" + std::to_string(pipeFds[1]);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(pipeFds[0]);
    ::execlp("dbus-daemon", "dbus-daemon", "--nofork", "--nopidfile", configArgument.c_str(),
             printArgument.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  // With the parent's write end closed, a child that exits without printing gives end of file and
  // an empty address instead of a read that blocks forever.
  if (pid_ > 0) address_ = readLine(pipeFds[0]);
  ::close(pipeFds[0]);
}

PrivateSessionBus::~PrivateSessionBus() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (!directory_.empty()) {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
}

}  // namespace pontabo::test
