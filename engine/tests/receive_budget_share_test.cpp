// The receive budget that all headsets share must not be a way to shut out the others: however
// much of it unfinished frames of other connections hold, a headset whose requests are small
// is still read and served.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "receive_budget.h"
#include "session_limits.h"
#include "support/session_fixture.h"

namespace pontabo {
namespace {

using test::kMiB;
using test::kSessionWaitMs;

class ReceiveBudgetTest : public test::SessionFixture {};

TEST_F(ReceiveBudgetTest, FullBudgetDoesNotShutOutAHeadsetWithSmallRequests) {
  constexpr size_t kBudget = 1024 * 1024;
  SessionLimits limits;
  limits.receiveBytes = kBudget;
  setSessionLimitsForTests(limits);
  const int32_t film = folder_.addFile("film.mkv", 2 * kMiB);
  startThreads();

  // A frame announcing 8 MiB whose first kBudget bytes come: its buffer then holds exactly
  // the budget, which it may.
  std::unique_ptr<test::TestHeadset> hog = connect("hog");
  hog->send(test::unfinishedFrame(8 * kMiB, kBudget));
  ASSERT_TRUE(test::waitUntil(
      [&] {
        MutexLock lock(devicesMutex);
        const Device* device = findDevice("hog");
        return device == nullptr || device->socket == -1 || device->rxBuffer.size() == kBudget;
      },
      kSessionWaitMs));
  ASSERT_FALSE(isDeviceDisconnected("hog"));

  // A well-behaved headset asks for a film: it stays connected and gets it.
  std::unique_ptr<test::TestHeadset> viewer = connect("viewer");
  viewer->send(test::openFileRequest(1, film, 0));
  const std::optional<test::FileData> data = viewer->readFileData(kSessionWaitMs);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->transferId, 1u);
  EXPECT_EQ(data->offset, 0);
  EXPECT_EQ(data->count, kChunkDataBytes);
  EXPECT_FALSE(isDeviceDisconnected("viewer"));
  EXPECT_LE(receiveBufferBytesForTests(), kBudget);

  // The hog cannot grow past the budget.
  hog->send(std::vector<uint8_t>(65536, 7));
  EXPECT_TRUE(test::waitUntil([] { return isDeviceDisconnected("hog"); }, kSessionWaitMs));
  EXPECT_FALSE(isDeviceDisconnected("viewer"));
}

}  // namespace
}  // namespace pontabo
