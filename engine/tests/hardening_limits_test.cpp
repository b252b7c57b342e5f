// What a flood of requests, guids or unfinished frames can make the engine hold: no record for
// an id it does not list, bounded records per device and in all, a bounded device list that
// forgets the device disconnected longest (never a connected or banned one), one receive
// budget for every device, and nothing held for headsets that have left.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "device_registry.h"
#include "receive_budget.h"
#include "session_limits.h"
#include "session_protocol.h"
#include "support/session_fixture.h"

namespace pontabo {
namespace {

using test::kMiB;
using test::kSessionWaitMs;

class LimitsTest : public test::SessionFixture {
 protected:
  static std::vector<uint64_t> sorted(std::vector<uint64_t> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  static std::vector<uint64_t> range(uint64_t from, uint64_t to) {
    std::vector<uint64_t> ids(to - from + 1);
    std::iota(ids.begin(), ids.end(), from);
    return ids;
  }
};

TEST_F(LimitsTest, UnlistedIdFloodMakesNoRecordsAndEveryRequestIsAnswered) {
  startThreads();
  std::unique_ptr<test::TestHeadset> headset = connect("flood");
  constexpr uint64_t kBatch = 2000;
  for (uint64_t from = 1; from <= 20 * kBatch; from += kBatch) {
    std::vector<std::vector<uint8_t>> opens;
    for (uint64_t id = from; id < from + kBatch; ++id) {
      opens.push_back(test::openFileRequest(id, static_cast<int32_t>(id % 7 == 0 ? 0 : id), 0));
    }
    headset->send(test::joined(opens));
    ASSERT_EQ(test::readOpenFailures(*headset, kBatch, kSessionWaitMs),
              range(from, from + kBatch - 1));
    EXPECT_EQ(transferRecordsForTests(), 0u);
  }
  EXPECT_FALSE(isDeviceDisconnected("flood"));
}

// Records are bounded per device and in all; an OpenFile beyond the bound is answered with
// the open-failure message. Records of transfers that have ended, and of headsets that have
// left, are freed.
TEST_F(LimitsTest, RecordsAreBoundedAndFreedOnceTheirTransfersEnd) {
  SessionLimits limits;
  limits.transfersPerDevice = 8;
  limits.transfersInAll = 12;
  setSessionLimitsForTests(limits);
  const int64_t size = kMiB + 1000;
  const int32_t film = folder_.addFile("film.mkv", size);
  startThreads();

  // Reads the two chunks of each served transfer and the answers of the others.
  const auto open = [&](test::TestHeadset& headset, uint64_t count, uint64_t served) {
    std::vector<std::vector<uint8_t>> opens;
    for (uint64_t id = 1; id <= count; ++id) opens.push_back(test::openFileRequest(id, film, 0));
    headset.send(test::joined(opens));
    std::vector<uint64_t> failed;
    std::vector<uint64_t> streamed;
    while (failed.size() + streamed.size() < (count - served) + 2 * served) {
      const std::optional<test::FileData> data = headset.readFileData(kSessionWaitMs);
      ASSERT_TRUE(data);
      (data->count == 0 ? failed : streamed).push_back(data->transferId);
    }
    EXPECT_EQ(sorted(failed), range(served + 1, count));
    streamed = sorted(streamed);
    streamed.erase(std::unique(streamed.begin(), streamed.end()), streamed.end());
    EXPECT_EQ(streamed, range(1, served));
  };
  std::unique_ptr<test::TestHeadset> first = connect("first");
  ASSERT_NO_FATAL_FAILURE(open(*first, 10, 8));  // its own bound
  std::unique_ptr<test::TestHeadset> second = connect("second");
  ASSERT_NO_FATAL_FAILURE(open(*second, 10, 4));  // what is left of the bound of all
  EXPECT_EQ(transferRecordsForTests(), 12u);

  std::vector<std::vector<uint8_t>> closes;
  for (uint64_t id = 1; id <= 8; ++id) closes.push_back(test::closeFileRequest(id));
  first->send(test::joined(closes));
  EXPECT_TRUE(test::waitUntil([] { return recordsOf("first") == 0; }, kSessionWaitMs));
  ASSERT_NO_FATAL_FAILURE(open(*first, 8, 8));  // room again, and the ids are served anew

  first.reset();
  second.reset();
  EXPECT_TRUE(test::waitUntil([] { return transferRecordsForTests() == 0; }, kSessionWaitMs));
  EXPECT_TRUE(test::waitUntil([] { return receiveBufferBytesForTests() == 0; }, kSessionWaitMs));
}

TEST_F(LimitsTest, GuidFloodForgetsTheDeviceDisconnectedLongestAndKeepsConnectedAndBanned) {
  SessionLimits limits;
  limits.devices = 4;
  setSessionLimitsForTests(limits);
  startThreads();
  const auto visit = [&](const std::string& guid) {
    std::unique_ptr<test::TestHeadset> headset = connect(guid);
    headset.reset();
    ASSERT_TRUE(test::waitUntil([&] { return isDeviceDisconnected(guid); }, kSessionWaitMs));
  };
  std::unique_ptr<test::TestHeadset> real = connect("real");
  ASSERT_NO_FATAL_FAILURE(visit("old"));
  {
    std::unique_ptr<test::TestHeadset> banned = connect("banned");
    banDevice("banned", 1);
  }
  ASSERT_TRUE(test::waitUntil([] { return isDeviceDisconnected("banned"); }, kSessionWaitMs));

  const struct {
    const char* guid;
    std::vector<std::string> listed;
  } steps[] = {
      {"f0", {"real", "old", "banned", "f0"}},
      {"f1", {"real", "banned", "f0", "f1"}},
      {"f2", {"real", "banned", "f1", "f2"}},
      {"f3", {"real", "banned", "f2", "f3"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.guid);
    ASSERT_NO_FATAL_FAILURE(visit(step.guid));
    EXPECT_EQ(getAllDeviceGuids(), step.listed);
  }
  EXPECT_TRUE(isDeviceBanned("banned"));

  // With every listed device connected or banned, a new guid is refused; a known one is not.
  std::unique_ptr<test::TestHeadset> c0 = connect("c0");
  std::unique_ptr<test::TestHeadset> c1 = connect("c1");
  EXPECT_EQ(getAllDeviceGuids(), (std::vector<std::string>{"real", "banned", "c0", "c1"}));
  test::TestHeadset late(listener_);
  late.hello("late");
  EXPECT_TRUE(late.waitClosed(kSessionWaitMs));
  std::unique_ptr<test::TestHeadset> again = connect("real");
  EXPECT_EQ(getAllDeviceGuids(), (std::vector<std::string>{"real", "banned", "c0", "c1"}));
}

// Unfinished frames of many guids share one budget: a device whose buffer would pass it is
// dropped, the budget is never passed, and the memory is given back once headsets leave.
TEST_F(LimitsTest, ReceiveBuffersOfManyGuidsStayWithinOneBudget) {
  constexpr size_t kBudget = 1024 * 1024;
  constexpr size_t kSent = 200000;
  SessionLimits limits;
  limits.receiveBytes = kBudget;
  setSessionLimitsForTests(limits);
  startThreads();
  // A frame announcing 8 MiB, of which kSent bytes come.
  const std::vector<uint8_t> unfinished = test::unfinishedFrame(8 * kMiB, kSent);

  std::vector<std::unique_ptr<test::TestHeadset>> headsets;
  std::vector<std::string> dropped;
  for (int i = 0; i < 10; ++i) {
    const std::string guid = "guid-" + std::to_string(i);
    headsets.push_back(connect(guid));
    // A headset dropped at the budget may see its connection end while the bytes go.
    headsets.back()->trySend(unfinished);
    const auto settled = [&] {
      MutexLock lock(devicesMutex);
      const Device* device = findDevice(guid);
      return device == nullptr || device->socket == -1 || device->rxBuffer.size() == kSent;
    };
    ASSERT_TRUE(test::waitUntil(settled, kSessionWaitMs));
    EXPECT_LE(receiveBufferBytesForTests(), kBudget);
    if (isDeviceDisconnected(guid)) dropped.push_back(guid);
  }
  // The first ones keep waiting for the rest of their frames; the later ones were dropped.
  EXPECT_FALSE(isDeviceDisconnected("guid-0"));
  EXPECT_FALSE(isDeviceDisconnected("guid-1"));
  EXPECT_TRUE(isDeviceDisconnected("guid-9"));
  EXPECT_GE(dropped.size(), 5u);

  headsets.clear();
  EXPECT_TRUE(test::waitUntil([] { return receiveBufferBytesForTests() == 0; }, kSessionWaitMs));
}

}  // namespace
}  // namespace pontabo
