#include "chunk_file_data.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>

#include "platform/page_cache.h"

namespace pontabo {

namespace {

// Far longer than a cached 1 MiB range takes (well under a tenth of it), far shorter than
// reading one from a disk.
constexpr auto kUncachedReadTime = std::chrono::milliseconds(1);

// Where the reader passes a chunk's pages to bring them into the page cache; -1 when it cannot
// be opened (every chunk is then read into its buffer).
int discardTarget() {
  static const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  return fd;
}

// Reads the range through the page cache without copying it anywhere: on return its pages
// are cached, read from the disk if they were not. -1 when the file system cannot do this.
ssize_t cacheRange(int fd, int64_t offset, size_t size) {
  const int target = discardTarget();
  if (target < 0) return -1;
  auto at = static_cast<off_t>(offset);
  ssize_t n = 0;
  do {
    n = ::sendfile(target, fd, &at, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

// The bytes of the range that the file holds now, when all of their pages are cached already:
// the sender can pass them on without waiting for the disk, so they need not be read first.
// -1 when some page is not cached, the file ends before the range or the kernel cannot tell.
ssize_t cachedRangeBytes(int fd, int64_t offset, size_t size) {
  struct stat status{};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  const int64_t held = static_cast<int64_t>(status.st_size) - offset;
  if (held <= 0) return -1;
  const size_t count = held < static_cast<int64_t>(size) ? static_cast<size_t>(held) : size;
  return platform::rangeCached(fd, offset, count) ? static_cast<ssize_t>(count) : -1;
}

sigset_t brokenPipeSignal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}

ssize_t readRange(int fd, uint8_t* into, int64_t offset, size_t size) {
  ssize_t n = 0;
  do {
    n = ::pread(fd, into, size, static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  return n;
}

}  // namespace

size_t loadChunkData(Transfer& transfer, Chunk& chunk) {
  constexpr auto kSize = static_cast<size_t>(kChunkDataBytes);
  const int fd = ::fileno(transfer.file);
  const int64_t offset = transfer.readPos;
  chunk.file.reset();
  chunk.pagesCounted = false;
  ssize_t n = -1;
  const auto start = std::chrono::steady_clock::now();
  if (transfer.sharedFile != nullptr) {
    n = cachedRangeBytes(fd, offset, kSize);
    chunk.pagesCounted = n > 0;
    if (n < 0) {
      n = cacheRange(fd, offset, kSize);
      chunk.pagesCounted = n > 0 && platform::rangeCached(fd, offset, static_cast<size_t>(n));
    }
  }
  if (n > 0) {
    chunk.file = transfer.sharedFile;
  } else if (n < 0) {
    n = readRange(fd, chunk.data.get() + kChunkHeaderBytes, offset, kSize);
  }
  if (n <= 0) return 0;
  const auto count = static_cast<size_t>(n);
  // The stream's position stays the file's own, as if the bytes had been read from it.
  ::fseeko(transfer.file, static_cast<off_t>(offset + n), SEEK_SET);
  // A range that took long came from the disk: the next one is asked for now, to be read
  // while the reader pauses. Asking costs a look at every page, so cached files are spared.
  if (std::chrono::steady_clock::now() - start >= kUncachedReadTime) {
    ::posix_fadvise(fd, static_cast<off_t>(offset + n), static_cast<off_t>(kSize),
                    POSIX_FADV_WILLNEED);
  }
  return count;
}

FileBytesSent sendChunkFileBytes(int socket, const Chunk& chunk, size_t done, size_t size) {
  auto at = static_cast<off_t>(chunk.offset + static_cast<int64_t>(done));
  const ssize_t n = ::sendfile(socket, chunk.file->fd(), &at, size);
  if (n < 0 && errno == EPIPE) {
    const sigset_t set = brokenPipeSignal();
    const timespec none{0, 0};
    while (::sigtimedwait(&set, nullptr, &none) == SIGPIPE) {
    }
    errno = EPIPE;
  }
  return FileBytesSent{n, n == 0 && size > 0};
}

void blockBrokenPipeSignal() {
  const sigset_t set = brokenPipeSignal();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace pontabo
