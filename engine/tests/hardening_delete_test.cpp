// A DeleteFiles request of the greatest length, one id four million times or thousands of
// distinct files, holds no lock for long: the registry queries of the window are answered
// while it is carried out, each file is removed and recorded once.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "delete_files.h"
#include "device_registry.h"
#include "engine.h"
#include "listed_files.h"
#include "path_ids.h"
#include "session_protocol.h"
#include "support/session_fixture.h"

namespace pontabo {
namespace {

using test::kSessionWaitMs;

// Ids of the greatest DeleteFiles request: type, count and the ids fill kMaxRequestBytes.
constexpr size_t kMostIds = (static_cast<size_t>(kMaxRequestBytes) - 8) / 4;

class DeleteFloodTest : public test::SessionFixture {
 protected:
  // `count` files in the shared folder, all listed at once; their path ids.
  std::vector<int32_t> listedFiles(int count) {
    ListedFiles listed;
    std::vector<int32_t> ids;
    for (int i = 0; i < count; ++i) {
      const std::string path = folder_.pathOf("clip-" + std::to_string(i) + ".mp4");
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      EXPECT_GE(fd, 0);
      ::close(fd);
      const uint32_t id = getPathId(path);
      listed[id] = folder_.resourceId();
      ids.push_back(static_cast<int32_t>(id));
    }
    publishListedFiles(std::move(listed));
    return ids;
  }
};

TEST_F(DeleteFloodTest, RegistryAnswersWhileTheGreatestRequestsAreCarriedOut) {
  const std::vector<int32_t> files = listedFiles(3000);
  setDeletable(1);
  startThreads();
  const struct {
    const char* name;
    std::vector<int32_t> ids;
    size_t removed;  // the first files of `files`
  } cases[] = {
      {"one id four million times", std::vector<int32_t>(kMostIds, files[0]), 1},
      {"thousands of files, each many times",
       [&] {
         std::vector<int32_t> ids;
         while (ids.size() + files.size() <= kMostIds) ids.insert(ids.end(), files.begin(), files.end());
         return ids;
       }(),
       files.size()},
  };
  std::unique_ptr<test::TestHeadset> headset = connect("deleter");
  uint64_t sync = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      MutexLock lock(resourcesMutex);
      deletedPaths->clear();
      deletedPathIds->clear();
    }
    const std::vector<uint8_t> request = test::deleteFilesRequest(c.ids);
    ASSERT_LE(request.size(), 8 + static_cast<size_t>(kMaxRequestBytes));
    const long long slowest = test::slowestRegistryQueryMs([&] {
      headset->send(request);
      // Carried out once the request that follows it is answered.
      headset->send(test::openFileRequest(++sync, 0, 0));
      EXPECT_EQ(test::readOpenFailures(*headset, 1, 60000), std::vector<uint64_t>{sync});
    });
    EXPECT_LT(slowest, 1000);
    for (size_t i = 0; i < c.removed; ++i) {
      ASSERT_NE(::access(getPathById(static_cast<uint32_t>(files[i])).c_str(), F_OK), 0) << i;
    }
    MutexLock lock(resourcesMutex);
    EXPECT_EQ(deletedPaths->size(), c.removed);
    EXPECT_FALSE(catalogueUpToDate);
  }
  EXPECT_FALSE(isDeviceDisconnected("deleter"));
}

// Deleting that is no longer allowed, or a ban, stops a request that is being carried out.
TEST_F(DeleteFloodTest, NothingIsRemovedOnceDeletingIsNoLongerAllowed) {
  const std::vector<int32_t> files = listedFiles(10);
  setDeletable(1);
  Device device;
  {
    MutexLock lock(devicesMutex);
    const std::vector<uint8_t> request = test::deleteFilesRequest(files);
    device.rxBuffer.assign(request.begin(), request.end());
    ASSERT_TRUE(processDeviceMessages(&device));
    device.banned = 1;
  }
  runDeleteRequests(&device);
  for (int32_t id : files) {
    EXPECT_EQ(::access(getPathById(static_cast<uint32_t>(id)).c_str(), F_OK), 0);
  }
}

}  // namespace
}  // namespace pontabo
