/*
 * Mounts a FUSE file system holding one read-only file of generated bytes and answers the kernel's
 * requests from a thread. serve reads requests from /dev/fuse and passes them to answer, except
 * for reads that arrive while holding is on; those are queued until holdReads(false) answers them
 * on its caller's thread. Replies may therefore leave from two threads and out of order; the
 * kernel matches them by their unique number. Reads can also be made to fail with EIO.
 */
#include "one_file_system.h"

#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "test_headset.h"

namespace pontabo::test {

namespace {

constexpr uint64_t kRoot = FUSE_ROOT_ID;
constexpr uint64_t kFile = 2;
constexpr uint32_t kMaxWrite = 131072;

// Copies no more than the request holds; fields beyond its end stay zero.
template <typename T>
T bodyOf(const std::vector<uint8_t>& request) {
  T body{};
  const size_t from = sizeof(fuse_in_header);
  if (request.size() >= from) {
    std::memcpy(&body, request.data() + from, std::min(sizeof body, request.size() - from));
  }
  return body;
}

}  // namespace

OneFileSystem::OneFileSystem(const std::string& directory, const std::string& name,
                             int64_t size)
    : directory_(directory), name_(name), size_(size) {
  ::mkdir(directory.c_str(), 0755);
  fd_ = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (fd_ < 0) return;
  // The rootmode is octal: 40000 is the directory type bit.
  const std::string options = "fd=" + std::to_string(fd_) +
                              ",rootmode=40000,user_id=0,group_id=0,allow_other";
  if (::mount("pontabo-test", directory.c_str(), "fuse", MS_NOSUID | MS_NODEV,
              options.c_str()) != 0) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  // Set once the mount has succeeded; the destructor relies on it to know that there is a thread
  // to join and a mount to undo.
  serving_ = true;
  thread_ = std::thread([this] { serve(); });
}

OneFileSystem::~OneFileSystem() {
  if (!serving_) return;
  // The order matters: held reads are answered first so that their readers do not stay blocked,
  // and the thread is joined before the descriptor it polls is closed.
  holdReads(false);
  stop_ = true;
  thread_.join();
  ::umount2(directory_.c_str(), MNT_DETACH);
  ::close(fd_);  // ends the connection: files still open on it fail from now on
}

void OneFileSystem::holdReads(bool on) {
  std::vector<std::vector<uint8_t>> released;
  {
    std::lock_guard<std::mutex> lock(heldMutex_);
    holding_ = on;
    if (!on) released.swap(held_);
  }
  // Answered outside the lock, so that serve can take new requests meanwhile.
  for (const std::vector<uint8_t>& request : released) answer(request);
}

void OneFileSystem::serve() {
  // The kernel refuses to hand over requests to a buffer too small for the largest write plus its
  // headers.
  std::vector<uint8_t> buffer(kMaxWrite + 65536);
  while (!stop_) {
    pollfd ready{fd_, POLLIN, 0};
    // The timeout lets the loop notice stop_ within about 50 ms when no requests come.
    if (::poll(&ready, 1, 50) < 1) continue;
    const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
    // ENOENT means that the request was interrupted before it could be read; the next one is
    // unaffected.
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == ENOENT)) continue;
    if (n < static_cast<ssize_t>(sizeof(fuse_in_header))) return;  // unmounted
    const std::vector<uint8_t> request(buffer.begin(), buffer.begin() + n);
    fuse_in_header header{};
    std::memcpy(&header, request.data(), sizeof header);
    if (header.opcode == FUSE_READ) {
      // Test and push share one lock, otherwise a read could be queued just after a release had
      // emptied the list and would wait for the next one.
      std::lock_guard<std::mutex> lock(heldMutex_);
      if (holding_) {
        held_.push_back(request);
        continue;
      }
    }
    answer(request);
  }
}

void OneFileSystem::reply(uint64_t unique, int error, const void* body, size_t size) {
  std::vector<uint8_t> out(sizeof(fuse_out_header) + size);
  // Callers pass a positive errno; the protocol wants it negated. Header and body must go out in a
  // single write.
  fuse_out_header header{static_cast<uint32_t>(out.size()), -error, unique};
  std::memcpy(out.data(), &header, sizeof header);
  if (size > 0) std::memcpy(out.data() + sizeof header, body, size);
  [[maybe_unused]] const ssize_t written = ::write(fd_, out.data(), out.size());
}

void OneFileSystem::read(uint64_t unique, int64_t offset, uint32_t size) {
  // Looked at when the read is answered, so a held read follows the setting at its release.
  if (failing_) {
    reply(unique, EIO, nullptr, 0);
    return;
  }
  // Cut at the end of the file: with a size of 10000, 4096 bytes asked at 8192 give 1808. At or
  // past the end the reply is empty, which means end of file.
  const int64_t count = std::max<int64_t>(0, std::min<int64_t>(size, size_ - offset));
  std::vector<uint8_t> bytes(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) bytes[static_cast<size_t>(i)] = patternByte(offset + i);
  reply(unique, 0, bytes.data(), bytes.size());
}

fuse_attr OneFileSystem::attributesOf(uint64_t node) const {
  fuse_attr attr{};
  attr.ino = node == kFile ? kFile : kRoot;
  attr.mode = node == kFile ? S_IFREG | 0444 : S_IFDIR | 0755;
  attr.nlink = node == kFile ? 1 : 2;
  attr.size = node == kFile ? static_cast<uint64_t>(size_) : 0;
  // Counted in units of 512 bytes, rounded up: 1000 bytes take 2.
  attr.blocks = (attr.size + 511) / 512;
  attr.blksize = 4096;
  return attr;
}

void OneFileSystem::answer(const std::vector<uint8_t>& request) {
  fuse_in_header header{};
  std::memcpy(&header, request.data(), sizeof header);
  switch (header.opcode) {
    case FUSE_INIT: {
      const auto in = bodyOf<fuse_init_in>(request);
      fuse_init_out out{};
      out.major = FUSE_KERNEL_VERSION;
      out.minor = FUSE_KERNEL_MINOR_VERSION;
      out.max_readahead = in.max_readahead;
      out.max_background = 16;
      out.congestion_threshold = 12;
      out.max_write = kMaxWrite;
      out.time_gran = 1;
      reply(header.unique, 0, &out, sizeof out);
      return;
    }
    case FUSE_LOOKUP: {
      // The name follows the header directly and ends with a zero byte.
      const char* asked = reinterpret_cast<const char*>(request.data() + sizeof header);
      if (header.nodeid != kRoot || std::string_view(asked) != name_) {
        reply(header.unique, ENOENT, nullptr, 0);
        return;
      }
      fuse_entry_out out{};
      out.nodeid = kFile;
      // The kernel may keep the name and attributes for an hour, so repeated lookups and stats
      // need not come back here.
      out.entry_valid = 3600;
      out.attr_valid = 3600;
      out.attr = attributesOf(kFile);
      reply(header.unique, 0, &out, sizeof out);
      return;
    }
    case FUSE_GETATTR: {
      fuse_attr_out out{};
      out.attr_valid = 3600;
      out.attr = attributesOf(header.nodeid);
      reply(header.unique, 0, &out, sizeof out);
      return;
    }
    case FUSE_OPEN:
    case FUSE_OPENDIR: {
      fuse_open_out out{};
      out.fh = 1;
      // Pages cached by an earlier open are kept, so reading them again may not produce a request.
      out.open_flags = FOPEN_KEEP_CACHE;
      reply(header.unique, 0, &out, sizeof out);
      return;
    }
    case FUSE_READ: {
      const auto in = bodyOf<fuse_read_in>(request);
      read(header.unique, static_cast<int64_t>(in.offset), in.size);
      return;
    }
    case FUSE_FLUSH:
    case FUSE_RELEASE:
    case FUSE_RELEASEDIR:
      reply(header.unique, 0, nullptr, 0);
      return;
    case FUSE_FORGET:
    case FUSE_BATCH_FORGET:
    case FUSE_INTERRUPT:
      return;  // never answered
    default:
      // An unsupported request still needs a reply, or its caller would wait on.
      reply(header.unique, ENOSYS, nullptr, 0);
  }
}

}  // namespace pontabo::test
