// Chunks whose pages leave the page cache while they wait in their queue, on a file system
// that then fails or stops answering: the sender never reads the file itself, so it neither
// drops the connection for the file's read error nor waits for the file system while other
// headsets wait for it; the reader reads the range again, queues nothing while the file
// cannot give it, and the transfer goes on in order once it can.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "engine.h"
#include "platform/page_cache.h"
#include "support/one_file_system.h"
#include "support/session_fixture.h"

namespace pontabo {
namespace {

using test::kMiB;
using test::kSessionWaitMs;

constexpr int64_t kFilm = 8 * kMiB;
constexpr int kSmallBuffer = 65536;

class UncachedChunksTest : public test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    remote_ = std::make_unique<test::OneFileSystem>(folder_.pathOf("remote"), "film.mkv", kFilm);
    if (!remote_->mounted()) GTEST_SKIP() << "no user-space file systems here";
    film_ = folder_.list("remote/film.mkv");
    startThreads();
  }
  void TearDown() override {
    SessionFixture::TearDown();
    remote_.reset();  // after the threads, which may hold its file open
  }

  // Drops the film's pages from `from` on from the page cache; true once they are gone.
  bool evictFrom(int64_t from) {
    const int fd = ::open(folder_.pathOf("remote/film.mkv").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ::posix_fadvise(fd, from, kFilm - from, POSIX_FADV_DONTNEED);
    const bool gone = !platform::rangeCached(fd, from, static_cast<size_t>(kFilm - from));
    ::close(fd);
    return gone;
  }

  // The chunks waiting in the queues of the headset's transfers.
  static size_t queuedFor(const std::string& guid) {
    MutexLock lock(devicesMutex);
    const Device* device = findDevice(guid);
    size_t queued = 0;
    for (Transfer* transfer : device == nullptr ? std::vector<Transfer*>{} : device->transfers) {
      if (transfer == nullptr) continue;
      MutexLock transferLock(transfer->mutex);
      queued += transfer->queue.size();
    }
    return queued;
  }

  std::unique_ptr<test::OneFileSystem> remote_;
  int32_t film_ = 0;
};

struct FailureCase {
  const char* name;
  bool hang;  // the file system stops answering; else its reads fail
};

TEST_F(UncachedChunksTest, PagesGoneWhileQueuedAreReadAgainByTheReader) {
  const FailureCase cases[] = {{"reads fail", false}, {"reads hang", true}};
  uint64_t id = 0;
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A headset whose connection fills up at once: its first chunk is under way, the others
    // wait in the transfer's queue, their pages cached.
    const std::string guid = std::string("headset ") + c.name;
    std::unique_ptr<test::TestHeadset> headset = connect(guid, kSmallBuffer);
    {
      MutexLock lock(devicesMutex);
      const Device* device = findDevice(guid);
      ASSERT_NE(device, nullptr);
      ::setsockopt(device->socket, SOL_SOCKET, SO_SNDBUF, &kSmallBuffer, sizeof kSmallBuffer);
    }
    headset->send(test::openFileRequest(++id, film_, 0));
    const size_t waiting = static_cast<size_t>(kFilm / kMiB) - 1;
    ASSERT_TRUE(test::waitUntil([&] { return queuedFor(guid) == waiting; }, kSessionWaitMs));

    if (c.hang) {
      remote_->holdReads(true);
    } else {
      remote_->failReads(true);
    }
    ASSERT_TRUE(evictFrom(kMiB));
    std::optional<test::FileData> data = headset->readFileData(kSessionWaitMs);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->offset, 0);
    // Nothing can come of the rest while the file system fails, and the connection stays;
    // another headset is served meanwhile.
    EXPECT_TRUE(headset->quietFor(1000));
    EXPECT_FALSE(isDeviceDisconnected(guid));
    std::unique_ptr<test::TestHeadset> other = connect(std::string("other ") + c.name);

    remote_->failReads(false);
    remote_->holdReads(false);
    for (int64_t offset = kMiB; offset < kFilm; offset += kMiB) {
      data = headset->readFileData(kSessionWaitMs);
      ASSERT_TRUE(data) << "nothing at " << offset;
      ASSERT_EQ(data->transferId, id);
      ASSERT_EQ(data->offset, offset);
      ASSERT_EQ(data->count, kMiB);
      ASSERT_TRUE(test::matchesPattern(data->bytes, offset));
    }
    EXPECT_FALSE(isDeviceDisconnected(guid));
  }
}

}  // namespace
}  // namespace pontabo
