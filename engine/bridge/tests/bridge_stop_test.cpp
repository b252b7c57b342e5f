// deInitThreads with every engine thread running: one 20-second wait, one "not finished",
// then the engine is shut down. Takes about 20 seconds.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CppWrapper.h"
#include "engine.h"
#include "engine_running.h"
#include "engine_threads.h"
#include "standard_output_capture.h"
#include "support/netns.h"

namespace pontabo {
namespace {

TEST(BridgeStopTest, WaitsTwentySecondsOnceThenShutsTheEngineDown) {
  ASSERT_TRUE(test::insidePrivateNamespaces()) << "run under netns-run";
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pontabo/bus", 1);
  // QCoreApplication keeps references to argc and argv, so these locals must be declared before it
  // and outlive it.
  int argc = 1;
  char name[] = "bridge_stop_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);

  ASSERT_TRUE(CppWrapper().InitPontabo());
  ASSERT_TRUE(test::waitUntilAllEngineThreadsRun());
  // Registered so that the check for an empty urlResources at the end has an entry whose removal
  // it can prove.
  CppWrapper().AddHttpResource(QStringLiteral("http://192.0.2.9/a.mp4"));

  // Capturing begins once the engine is up, so only the shutdown's output is compared. The
  // comparison is exact: a second "not finished" or a trailing newline would fail it.
  test::StandardOutputCapture output;
  const auto start = std::chrono::steady_clock::now();
  CppWrapper().deInitThreads();
  const auto elapsed = std::chrono::steady_clock::now() - start;

  EXPECT_EQ(output.finish(), "not finished");
  EXPECT_GE(elapsed, std::chrono::seconds(20));
  EXPECT_LT(elapsed, std::chrono::seconds(39));  // one wait, not two
  EXPECT_EQ(bridge::runningEngineThreadCount(), 0);
  EXPECT_FALSE(engineStarted.load());
  {
    // The inner block releases socketsMutex before resourcesMutex is taken, so this thread never
    // holds both locks at once.
    MutexLock lock(socketsMutex);
    EXPECT_TRUE(tcpListeners->empty());
    EXPECT_TRUE(udpSockets->empty());
  }
  MutexLock lock(resourcesMutex);
  EXPECT_TRUE(urlResources->empty());
}

}  // namespace
}  // namespace pontabo
