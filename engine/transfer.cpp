// Opening and closing a transfer's file. The reader thread alone opens, reads and closes
// files (the hard disconnect at shutdown runs after every thread has ended).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "chunk_pool.h"
#include "path_ids.h"
#include "records.h"

namespace pontabo {

namespace {

constexpr int64_t kFirstWindow = 10485760;          // 10 MiB
constexpr int64_t kFirstPriorityWindow = 31457280;  // 30 MiB

// Opens a regular file for reading, bytes unchanged. Anything else that has taken a listed
// file's place counts as unreadable: a directory gives no bytes, and opening a pipe would wait
// for a writer and hold the reader thread, stop flag and all.
FILE* openRegularFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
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

Transfer::~Transfer() = default;  // sharedFile closes the file once no chunk refers to it

void Transfer::open(const std::string& newPath) {
  close();
  int64_t fileSize = getCachedFileSize(newPath);
  if (fileSize == 0) {
    struct stat info {};
    if (::stat(newPath.c_str(), &info) != 0) return;
    fileSize = info.st_size;
    setCachedFileSize(newPath, fileSize);
  }
  {
    MutexLock lock(mutex);
    size = fileSize;
  }
  file = openRegularFile(newPath);
  if (file == nullptr) return;
  sharedFile = std::make_shared<const SharedFile>(file);
  readPos = 0;
  MutexLock lock(mutex);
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
  returnQueuedChunks();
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
