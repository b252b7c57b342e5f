// Chunks that refer to their file's pages instead of holding a copy: what the sender passes to
// the socket is the file's bytes even after the transfer closed the file, a file cut short
// meanwhile is reported rather than sent short, and a peer that has gone ends nothing but the
// send.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <thread>
#include <vector>

#include "chunk_file_data.h"
#include "platform/page_cache.h"
#include "support/test_headset.h"

namespace pontabo {
namespace {

constexpr int64_t kMiB = 1048576;
constexpr long kCachestatCall = 451;  // the kernel's page-cache count, on every architecture

class ChunkFileDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets_), 0);
    const int big = 4 * static_cast<int>(kMiB);
    ::setsockopt(sockets_[0], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
  }
  void TearDown() override {
    ::close(sockets_[0]);
    if (sockets_[1] >= 0) ::close(sockets_[1]);
  }

  // Opens the file and loads the chunk at `offset` as the reader does.
  size_t load(const std::string& path, int64_t offset) {
    transfer_.open(path);
    EXPECT_NE(transfer_.file, nullptr);
    transfer_.readPos = offset;
    return loadChunkData(transfer_, chunk_);
  }

  // Everything sendChunkFileBytes writes of the chunk's `count` bytes, until the file ends.
  std::vector<uint8_t> sendAndReceive(size_t count, bool& fileShorter) {
    size_t done = 0;
    fileShorter = false;
    while (done < count) {
      const FileBytesSent sent = sendChunkFileBytes(sockets_[0], chunk_, done, count - done);
      if (sent.fileShorter) {
        fileShorter = true;
        break;
      }
      if (sent.result <= 0) break;
      done += static_cast<size_t>(sent.result);
    }
    std::vector<uint8_t> bytes(done);
    size_t got = 0;
    while (got < done) {
      const ssize_t n = ::recv(sockets_[1], bytes.data() + got, done - got, 0);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    return bytes;
  }

  test::SharedFolder folder_;
  Transfer transfer_;
  Chunk chunk_;
  int sockets_[2] = {-1, -1};
};

TEST_F(ChunkFileDataTest, ChunkKeepsItsFileAfterTheTransferClosedIt) {
  folder_.addFile("film.mkv", 3 * kMiB / 2);
  ASSERT_EQ(load(folder_.pathOf("film.mkv"), kMiB), static_cast<size_t>(kMiB / 2));
  ASSERT_NE(chunk_.file, nullptr);
  EXPECT_EQ(transfer_.readPos, kMiB);  // the reader moves it on itself
  EXPECT_EQ(::ftello(transfer_.file), 3 * kMiB / 2);
  chunk_.offset = kMiB;
  transfer_.close();  // the chunk alone holds the file now
  const int reused = ::dup(sockets_[1]);  // would take the file's number if it were closed
  bool fileShorter = false;
  const std::vector<uint8_t> bytes = sendAndReceive(kMiB / 2, fileShorter);
  ::close(reused);
  EXPECT_FALSE(fileShorter);
  ASSERT_EQ(bytes.size(), static_cast<size_t>(kMiB / 2));
  EXPECT_TRUE(test::matchesPattern(bytes, kMiB));
}

TEST_F(ChunkFileDataTest, FileCutShortAfterLoadingIsReportedAfterTheBytesItStillHas) {
  folder_.addFile("film.mkv", 2 * kMiB);
  ASSERT_EQ(load(folder_.pathOf("film.mkv"), 0), static_cast<size_t>(kMiB));
  chunk_.offset = 0;
  ASSERT_EQ(::truncate(folder_.pathOf("film.mkv").c_str(), 300000), 0);
  bool fileShorter = false;
  const std::vector<uint8_t> bytes = sendAndReceive(kMiB, fileShorter);
  EXPECT_TRUE(fileShorter);
  ASSERT_EQ(bytes.size(), 300000u);
  EXPECT_TRUE(test::matchesPattern(bytes, 0));
}

TEST_F(ChunkFileDataTest, LoadingAtTheEndOfTheFileGivesNothing) {
  folder_.addFile("film.mkv", kMiB);
  EXPECT_EQ(load(folder_.pathOf("film.mkv"), kMiB), 0u);
  EXPECT_EQ(chunk_.file, nullptr);
}

// The reader reads a range in only when the look at its pages finds one that is not cached:
// every answer but "all cached" must be false, or the sender could wait for the disk.
TEST_F(ChunkFileDataTest, RangeCountsAsCachedOnlyWhenEveryPageIs) {
  // Before Linux 6.5 there is no count, and every range counts as not cached.
  errno = 0;
  if (::syscall(kCachestatCall, -1, nullptr, nullptr, 0) == -1 && errno == ENOSYS) {
    GTEST_SKIP() << "this kernel cannot count a file's cached pages";
  }
  folder_.addFile("film.mkv", 2 * kMiB);  // just written: its pages are cached
  const std::string path = folder_.pathOf("film.mkv");
  ASSERT_EQ(::truncate(path.c_str(), 4 * kMiB), 0);  // a hole that nothing has read
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct Case {
    const char* what;
    int64_t offset;
    size_t size;
    bool cached;
  };
  const Case cases[] = {
      {"whole written part", 0, 2 * kMiB, true},
      {"starting inside a page", 4097, kMiB, true},
      {"reaching into the hole", kMiB, 2 * kMiB, false},
      {"inside the hole", 3 * kMiB, kMiB, false},
      {"past the end of the file", 4 * kMiB, kMiB, false},
      {"nothing", 0, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::rangeCached(fd, c.offset, c.size), c.cached) << c.what;
  }
  EXPECT_FALSE(platform::rangeCached(-1, 0, kMiB));
  ::close(fd);
  // The chunk over the hole is still loaded, by reading it in.
  EXPECT_EQ(load(path, 3 * kMiB), static_cast<size_t>(kMiB));
  EXPECT_NE(chunk_.file, nullptr);
}

// sendfile cannot be told MSG_NOSIGNAL: at a peer that has gone it raises SIGPIPE, which
// would end the whole process (this test's too) unless the sending thread holds it off.
TEST_F(ChunkFileDataTest, PeerThatHasGoneEndsNothingButTheSend) {
  folder_.addFile("film.mkv", kMiB);
  ASSERT_EQ(load(folder_.pathOf("film.mkv"), 0), static_cast<size_t>(kMiB));
  chunk_.offset = 0;
  std::thread sender([this] {
    blockBrokenPipeSignal();
    ::close(sockets_[1]);
    sockets_[1] = -1;
    const FileBytesSent sent = sendChunkFileBytes(sockets_[0], chunk_, 0, kMiB);
    EXPECT_EQ(sent.result, -1);
    EXPECT_EQ(errno, EPIPE);
    EXPECT_FALSE(sent.fileShorter);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));  // taken, not left for later
  });
  sender.join();
}

}  // namespace
}  // namespace pontabo
