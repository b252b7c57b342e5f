// The catalogue thread's loop: the banned notice at start, idling until the media extensions
// are known, a pass after a registry change, the pause after a pass, and stopping. No sockets.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "catalogue_decoder.h"
#include "engine.h"
#include "media_extensions.h"
#include "threads.h"

namespace pontabo {
namespace {

using Clock = std::chrono::steady_clock;

size_t frameSize() {
  MutexLock lock(catalogueMutex);
  return catalogueFrame->size();
}

std::vector<std::string> publishedUrls() {
  std::vector<uint8_t> frame;
  {
    MutexLock lock(catalogueMutex);
    frame = *catalogueFrame;
  }
  return test::decodeCatalogue(frame).urls;
}

// Polls `done` every 10 ms for at most `limit`; true when it held.
template <typename Done>
bool waitFor(Done done, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class CatalogueThreadTest : public ::testing::Test {
 protected:
  void start() {
    thread_ = std::thread([this] { runCatalogueThread(&stop_, &running_); });
    ASSERT_TRUE(waitFor([&] { return running_.load() == 1; }, std::chrono::seconds(5)));
  }
  void TearDown() override {
    stop_.store(1);
    if (thread_.joinable()) thread_.join();
  }
  static void installExtensions() {
    auto* list = new std::vector<std::string>(mediaExtensionsInBuildOrder());
    sortByteWise(*list);
    mediaExtensions.store(list, std::memory_order_release);
  }

  ThreadFlag stop_{0};
  ThreadFlag running_{0};
  std::thread thread_;
};

TEST_F(CatalogueThreadTest, NullFlagsReturnAtOnce) {
  ThreadFlag flag{0};
  runCatalogueThread(nullptr, &flag);
  runCatalogueThread(&flag, nullptr);
  EXPECT_EQ(flag.load(), 0);
}

TEST_F(CatalogueThreadTest, BuildsTheBannedNoticeAndWaitsForTheExtensions) {
  addUrlResource("http://early");
  start();
  ASSERT_TRUE(waitFor(
      [] {
        MutexLock lock(catalogueMutex);
        return !bannedNoticeFrame->empty();
      },
      std::chrono::seconds(5)));
  {
    MutexLock lock(catalogueMutex);
    const std::vector<uint8_t> expected = {0x17, 0xE6, 0x6E, 0x05, 8, 0, 0, 0,
                                           0xAB, 0x04, 0xB1, 0xF5, 1, 0, 0x10, 0};
    EXPECT_EQ(*bannedNoticeFrame, expected);
  }
  // Before the engine has started the list is unknown and nothing is built.
  std::this_thread::sleep_for(std::chrono::milliseconds(900));
  EXPECT_EQ(frameSize(), 0u);
  installExtensions();
  EXPECT_TRUE(waitFor([] { return frameSize() > 0; }, std::chrono::seconds(5)));
  EXPECT_EQ(publishedUrls(), std::vector<std::string>{"http://early"});
}

TEST_F(CatalogueThreadTest, AChangeDuringThePauseIsBuiltAfterItAndStopEndsThePause) {
  installExtensions();
  addUrlResource("http://first");
  start();
  ASSERT_TRUE(waitFor([] { return frameSize() > 0; }, std::chrono::seconds(5)));
  const auto firstSeen = Clock::now();
  addUrlResource("http://second");
  ASSERT_TRUE(waitFor([] { return publishedUrls().size() == 2; }, std::chrono::seconds(15)));
  const auto gap = Clock::now() - firstSeen;
  // One pass at most every 4 seconds (generous margins on a loaded machine).
  EXPECT_GE(gap, std::chrono::milliseconds(3000));

  // Stopping in the middle of the pause takes well under the pause.
  addUrlResource("http://third");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto stopAt = Clock::now();
  stop_.store(1);
  EXPECT_TRUE(waitFor([&] { return running_.load() == 0; }, std::chrono::seconds(3)));
  EXPECT_LT(Clock::now() - stopAt, std::chrono::seconds(3));
  thread_.join();
}

}  // namespace
}  // namespace pontabo
