// A device that the registry forgets while file data was read ahead for it gives back every
// chunk it held: none stays counted for it, and all of them come back to the pool.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "chunk_pool.h"
#include "device_registry.h"
#include "session_limits.h"
#include "support/session_fixture.h"

namespace pontabo {
namespace {

using test::kMiB;
using test::kSessionWaitMs;

class DeviceEvictionTest : public test::SessionFixture {};

TEST_F(DeviceEvictionTest, ForgottenDeviceGivesBackEveryChunkReadForIt) {
  SessionLimits limits;
  limits.devices = 2;
  setSessionLimitsForTests(limits);
  const int32_t film = folder_.addFile("film.mkv", 40 * kMiB);
  startThreads();

  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    const std::string leaver = "leaver-" + std::to_string(round);
    // Takes the first chunk and lets the rest of the priority window be read ahead for it.
    std::unique_ptr<test::TestHeadset> headset = connect(leaver, 65536);
    const uint64_t serial = serialOf(leaver);
    headset->send(test::openFileRequest(1, film, 1));
    ASSERT_TRUE(headset->readFileData(kSessionWaitMs));
    ASSERT_TRUE(test::waitUntil([&] { return ChunkPool::heldFor(serial) >= 8; }, kSessionWaitMs));
    headset.reset();
    ASSERT_TRUE(test::waitUntil([&] { return isDeviceDisconnected(leaver); }, kSessionWaitMs));
    // Two more guids: the second makes the registry forget the leaver, whose transfer may
    // still hold its chunks.
    std::unique_ptr<test::TestHeadset> a = connect("a-" + std::to_string(round));
    a.reset();
    ASSERT_TRUE(test::waitUntil([&] { return isDeviceDisconnected("a-" + std::to_string(round)); },
                                kSessionWaitMs));
    std::unique_ptr<test::TestHeadset> b = connect("b-" + std::to_string(round));
    EXPECT_EQ(serialOf(leaver), 0u);
    EXPECT_TRUE(test::waitUntil([&] { return ChunkPool::heldFor(serial) == 0; }, kSessionWaitMs));
    EXPECT_TRUE(test::waitUntil([] { return ChunkPool::pooled() == ChunkPool::created(); },
                                kSessionWaitMs));
  }
}

}  // namespace
}  // namespace pontabo
