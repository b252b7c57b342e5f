#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/netns.h"

namespace {

TEST(EngineExitTest, ExitWhileEngineThreadsRunIsClean) {
  ASSERT_TRUE(pontabo::test::insidePrivateNamespaces());
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE(run);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      execl(PONTABO_EXIT_PROBE, PONTABO_EXIT_PROBE, static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace
