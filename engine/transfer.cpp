// Opening and closing a transfer's file. The reader thread alone opens, reads and closes
// files (the hard disconnect at shutdown runs after every thread has ended).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "chunk_pool.h"
#include "path_ids.h"
#include "records.h"
#include "shared_files.h"

namespace pontabo {

namespace {

constexpr int64_t kFirstWindow = 10485760;          // 10 MiB
constexpr int64_t kFirstPriorityWindow = 31457280;  // 30 MiB

// Opens a regular file of a share for reading, bytes unchanged. Anything else that has taken
// a listed file's place counts as unreadable: a symbolic link on its way, a directory, which
// gives no bytes, and a pipe, whose opening would wait for a writer and hold the reader
// thread, stop flag and all.
FILE* openRegularFile(const std::string& path) {
  const int fd = openSharedFile(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat info {};
  const int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags == -1 ||
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return nullptr;
  }
  FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) ::close(fd);
  return file;
}

}  // namespace

SharedFile::SharedFile(FILE* file) : file_(file), fd_(::fileno(file)) {}

SharedFile::~SharedFile() { std::fclose(file_); }

// A record freed with chunks still queued (its device forgotten before the reader closed it)
// gives them back, so that the budget is not lost; sharedFile closes the file once no chunk
// refers to it.
Transfer::~Transfer() {
  MutexLock lock(mutex);
  returnQueuedChunks();
}

void Transfer::open(const std::string& newPath) {
  close();
  // Opened first, so that the size of an uncached file is the opened file's own, never that
  // of whatever a link in its place points to.
  file = openRegularFile(newPath);
  if (file == nullptr) return;
  sharedFile = std::make_shared<const SharedFile>(file);
  int64_t fileSize = getCachedFileSize(newPath);
  if (fileSize == 0) {
    struct stat info {};
    if (::fstat(::fileno(file), &info) == 0) fileSize = info.st_size;
    setCachedFileSize(newPath, fileSize);
  }
  {
    MutexLock lock(mutex);
    size = fileSize;
  }
  readPos = 0;
}

void Transfer::beginWindow() {
  sendPos = 0;
  windowEnd = std::min(size, priority != 0 ? kFirstPriorityWindow : kFirstWindow);
}

void Transfer::close() {
  file = nullptr;
  sharedFile.reset();  // closes the file unless a chunk still refers to it
  readPos = 0;
  MutexLock lock(mutex);
  size = 0;
  sendPos = 0;
  windowEnd = 0;
  failurePending = false;
  returnQueuedChunks();
}

void Transfer::requestClose() {
  returnQueuedChunks();
  failurePending = false;
  seekPending = 0;
  state = kTransferCloseRequested;
}

void Transfer::dropQueuedChunks() {
  MutexLock lock(mutex);
  returnQueuedChunks();
}

void Transfer::returnQueuedChunks() {
  ChunkPool::putAll(std::vector<Chunk*>(queue.begin(), queue.end()));
  queue.clear();
}

}  // namespace pontabo
