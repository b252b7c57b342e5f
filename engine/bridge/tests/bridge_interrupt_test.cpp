// An interrupt signal to a process that runs the engine prints "initiated" and nothing ends.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CppWrapper.h"
#include "engine_running.h"
#include "support/netns.h"

namespace pontabo {
namespace {

// Reads from fd until `expected` has arrived or about 10 s have passed; returns all read.
std::string readUntil(int fd, const std::string& expected, std::string text = "") {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The search covers all text collected so far, including what the caller passed in, so an
  // expected text split over two reads is still found.
  while (text.find(expected) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    // Short polls bring the loop back to the deadline even when the child writes nothing.
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // The end of the pipe or an error stops the wait early; the caller then sees the incomplete
    // text in its comparison.
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

TEST(BridgeInterruptTest, InterruptPrintsInitiatedAndTheProcessRunsOn) {
  ASSERT_TRUE(test::insidePrivateNamespaces()) << "run under netns-run";
  int output[2];
  int control[2];
  ASSERT_EQ(::pipe(output), 0);
  ASSERT_EQ(::pipe(control), 0);
  // Output still buffered at the fork would exist in both processes, and the child's own flush
  // would send it into the pipe ahead of "ready".
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit on every path, so it never returns into the test runner. The
  // codes 2, 3 and 4 tell which step failed.
  if (child == 0) {
    ::dup2(output[1], STDOUT_FILENO);
    ::close(output[0]);
    ::close(control[1]);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pontabo/bus", 1);
    // "ready" goes out only after the start has succeeded, so the parent's signal finds the
    // handler installed and all threads running.
    if (!CppWrapper().InitPontabo() || !test::waitUntilAllEngineThreadsRun()) ::_exit(2);
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    // Waits for the parent's go, in short polls that the signal may interrupt (bounded).
    pollfd go{control[0], POLLIN, 0};
    // poll returns early on a signal even with SA_RESTART, hence the loop; 200 rounds of 100 ms
    // bound it to about 20 seconds.
    for (int i = 0; i < 200 && (go.revents & POLLIN) == 0; ++i) ::poll(&go, 1, 100);
    char byte = 0;
    if (::read(control[0], &byte, 1) != 1) ::_exit(3);
    // Checked a second time because the signal has arrived in between: this shows that the threads
    // survived it.
    if (!test::waitUntilAllEngineThreadsRun()) ::_exit(4);
    std::fputs(" still running", stdout);
    std::fflush(stdout);
    ::_exit(0);
  }
  ::close(output[1]);
  ::close(control[0]);

  // The parent has closed its copy of the write end, so a child that dies early ends this read at
  // once instead of after 10 seconds.
  std::string text = readUntil(output[0], "ready\n");
  ASSERT_EQ(text, "ready\n");
  ASSERT_EQ(::kill(child, SIGINT), 0);
  text = readUntil(output[0], "initiated", text);
  EXPECT_EQ(text, "ready\ninitiated");
  // The go is sent only after "initiated" has been read, which fixes the order of the texts in the
  // pipe and lets the whole output be compared exactly.
  ASSERT_EQ(::write(control[1], "g", 1), 1);
  text = readUntil(output[0], " still running", text);
  EXPECT_EQ(text, "ready\ninitiated still running");

  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Separates a child ended by the signal from one that left with a failure code, which the next
  // check covers.
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal "
                                 << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ::close(output[0]);
  ::close(control[1]);
}

}  // namespace
}  // namespace pontabo
