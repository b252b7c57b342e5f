// A process that returns from main while the engine's threads run, one of them in the middle
// of a catalogue scan, exits cleanly (engine_exit_probe.cpp).

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/netns.h"
#include "temp_tree.h"

namespace {

// A tree whose scan lasts well beyond the moment the probe returns: 40000 media files.
void makeLargeTree(const pontabo::test::TempTree& tree) {
  for (int d = 0; d < 200; ++d) {
    const std::string dir = "d" + std::to_string(d);
    tree.dir(dir);
    for (int f = 0; f < 200; ++f) tree.file(dir + "/f" + std::to_string(f) + ".mp4");
  }
}

// Runs the probe over `tree`; its standard output and exit status.
std::string runProbe(const std::string& tree, int* status) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    execl(PONTABO_EXIT_PROBE, PONTABO_EXIT_PROBE, tree.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  std::string output;
  char buffer[256];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
    output.append(buffer, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  *status = -1;
  if (pid < 0 || waitpid(pid, status, 0) != pid) return "no probe";
  return output;
}

TEST(EngineExitTest, ExitDuringACatalogueScanIsClean) {
  ASSERT_TRUE(pontabo::test::insidePrivateNamespaces());
  pontabo::test::TempTree tree;
  makeLargeTree(tree);
  ASSERT_FALSE(testing::Test::HasFailure());
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE(run);
    int status = 0;
    const std::string output = runProbe(tree.root(), &status);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(output, "scan running at exit\n");
  }
}

}  // namespace
