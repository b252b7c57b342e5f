/*
 * Plays a headset against the engine and supplies the connection, the threads and the files that
 * it needs. Requests are serialised with the engine's own archive writer and sent over a blocking
 * socket; whatever comes back gathers in one buffer, from which whole frames are cut and decoded.
 * A listener must exist before a headset is made from it, and the connection it accepts goes into
 * pendingConnections for the receiver thread's side to take up. File contents follow from the file
 * offset alone, so received data can be checked without keeping a copy.
 */
#include "test_headset.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "archive.h"
#include "engine_state.h"
#include "engine.h"
#include "frame.h"
#include "listed_files.h"
#include "netns.h"
#include "path_ids.h"

namespace pontabo::test {

namespace {

sockaddr_in engineAddress(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  inet_pton(AF_INET, kEngineAddress, &address.sin_addr);
  return address;
}

template <typename T>
T loadAt(const std::vector<uint8_t>& bytes, size_t offset) {
  T value{};
  // Copied rather than cast, because the fields may lie at unaligned offsets. Nothing checks the
  // range here: callers make sure that offset plus the size of T lies within bytes.
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

std::vector<uint8_t> stored(const std::function<void(v4MemWrite&)>& write) {
  v4MemWrite arc;
  write(arc);
  return arc.takeBytes();
}

}  // namespace

bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The condition is tested before the clock, so one that already holds gives true even with a
  // time-out of 0.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

SessionListener::SessionListener() {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = engineAddress(0);
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd_, 16) != 0) {
    throw std::runtime_error("cannot listen for test headsets");
  }
  // The bind asked for port 0, so the kernel chose one; it has to be read back before a headset
  // can connect.
  socklen_t length = sizeof address;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
}

SessionListener::~SessionListener() { ::close(fd_); }

int SessionListener::acceptPending(int lowestFd) {
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  // The listening socket is blocking, so this waits until a connection is there.
  int fd = ::accept(fd_, reinterpret_cast<sockaddr*>(&peer), &length);
  if (fd < 0) throw std::runtime_error("accept");
  if (lowestFd > 0) {
    // Duplicates to the lowest free number that is at least lowestFd, then the first descriptor is
    // closed so that the connection has one descriptor only. With lowestFd 1000 and 1000 in use,
    // the result is 1001.
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, lowestFd);
    ::close(fd);
    if (moved < 0) throw std::runtime_error("move descriptor");
    fd = moved;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  char ip[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &peer.sin_addr, ip, sizeof ip);
  MutexLock lock(pendingMutex);
  // The descriptor goes into the list with the peer's address; the port stays in network byte
  // order. The returned number is for looking at the connection, and this class does not close it.
  pendingConnections->push_back(PendingConnection{fd, ip, peer, peer.sin_port});
  return fd;
}

SessionThreads::SessionThreads() {
  // The threads hold pointers to the flags, which are members declared before threads_ and so
  // outlive the joined threads.
  threads_.emplace_back(runReceiveThread, &stop_, &receiving_);
  threads_.emplace_back(runSendThread, &stop_, &sending_);
  threads_.emplace_back(runReadThread, &stop_, &reading_);
}

SessionThreads::~SessionThreads() {
  // Must come before the joins, which would otherwise wait for threads that were never told to
  // stop.
  stop_.store(1);
  for (std::thread& thread : threads_) thread.join();
}

// Rebuilds the bytes from the decoded fields and does not use frame.bytes, so comparing the two
// also checks the decoding.
std::vector<uint8_t> wholeFrame(const Frame& frame) {
  v4MemWrite out;
  uint32_t magic = frame.magic;
  int32_t length = frame.length;
  uint32_t type = frame.type;
  int32_t version = frame.version;
  out.Serialize(magic);
  out.Serialize(length);
  out.Serialize(type);
  out.Serialize(version);
  std::vector<uint8_t> body = frame.body;
  out.SerializeBytes(body.data(), body.size());
  return out.takeBytes();
}

std::optional<FileData> fileDataOf(const Frame& frame) {
  // The fixed part is 20 bytes: transfer id at 0, offset at 8, count at 16. A body of exactly 20
  // is accepted and gives empty bytes. The count is passed on as sent, without being compared with
  // the number of data bytes.
  if (frame.type != kMessageFileData || frame.body.size() < 20) return std::nullopt;
  FileData data;
  data.transferId = loadAt<uint64_t>(frame.body, 0);
  data.offset = loadAt<int64_t>(frame.body, 8);
  data.count = loadAt<int32_t>(frame.body, 16);
  data.length = frame.length;
  data.bytes.assign(frame.body.begin() + 20, frame.body.end());
  return data;
}

std::vector<uint8_t> helloBytes(const std::string& guid, const std::string& name,
                                uint32_t magic) {
  return stored([&](v4MemWrite& arc) {
    std::string g = guid;
    std::string n = name;
    arc.Serialize(magic);
    transferString(arc, g);
    transferString(arc, n);
  });
}

std::vector<uint8_t> requestBytes(uint32_t type, const std::vector<uint8_t>& body) {
  return stored([&](v4MemWrite& arc) {
    uint32_t magic = 0x0759E6AA;
    // The length covers what follows it, the type and the body. Requests carry no version, unlike
    // the frames that readFrame decodes. An open request has a body of 8 + 4 + 4 + 4 = 20 bytes,
    // so its length is 24 and it takes 32 bytes on the wire.
    auto length = static_cast<int32_t>(4 + body.size());
    arc.Serialize(magic);
    arc.Serialize(length);
    arc.Serialize(type);
    arc.SerializeBytes(const_cast<uint8_t*>(body.data()), body.size());
  });
}

std::vector<uint8_t> openFileRequest(uint64_t transferId, int32_t pathId, int32_t priority) {
  return requestBytes(0xE185611E, stored([&](v4MemWrite& arc) {
                        int32_t unused = 0;
                        arc.Serialize(transferId);
                        arc.Serialize(pathId);
                        arc.Serialize(priority);
                        arc.Serialize(unused);
                      }));
}

std::vector<uint8_t> updateWindowRequest(uint64_t transferId, int32_t seek, int64_t pos,
                                         int64_t end) {
  return requestBytes(0xF9829890, stored([&](v4MemWrite& arc) {
                        arc.Serialize(transferId);
                        arc.Serialize(seek);
                        arc.Serialize(pos);
                        arc.Serialize(end);
                      }));
}

std::vector<uint8_t> closeFileRequest(uint64_t transferId) {
  return requestBytes(0x24C9E3D7, stored([&](v4MemWrite& arc) { arc.Serialize(transferId); }));
}

std::vector<uint8_t> deleteFilesRequest(const std::vector<int32_t>& pathIds) {
  return requestBytes(0xD4CAD0AC, stored([&](v4MemWrite& arc) {
                        // The ids follow their count, so an empty list is still a valid body of
                        // four zero bytes. Three ids make a body of 4 + 3 * 4 = 16 bytes.
                        auto count = static_cast<int32_t>(pathIds.size());
                        arc.Serialize(count);
                        for (int32_t id : pathIds) arc.Serialize(id);
                      }));
}

std::vector<uint8_t> removeUrlsRequest(const std::vector<std::string>& urls) {
  return requestBytes(0x8370A1F7, stored([&](v4MemWrite& arc) {
                        auto count = static_cast<int32_t>(urls.size());
                        arc.Serialize(count);
                        for (std::string url : urls) transferString(arc, url);
                      }));
}

namespace {

// A socket in the headset namespace connected to the engine's address on `port`, from
// `source` when one is given.
int connectToEngine(uint16_t port, int receiveBuffer, const char* source = nullptr) {
  const int fd = headsetSocket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (source != nullptr) {
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source, &from.sin_addr);
    // The port in from is 0, so the kernel picks one and several headsets can share a source
    // address. On each failure the descriptor is closed here, since no TestHeadset exists yet
    // whose destructor would do it.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0) {
      ::close(fd);
      throw std::runtime_error("bind the test headset's address");
    }
  }
  // Switched on before connecting, so that even the first bytes from the engine carry a stamp.
  if (!enableKernelStamps(fd)) {
    ::close(fd);
    throw std::runtime_error("no kernel stamps for the test headset");
  }
  // Has to precede connect: TCP settles the window scale in the handshake, so a size set later
  // could not fully shape the advertised window.
  if (receiveBuffer > 0) {
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  }
  const sockaddr_in address = engineAddress(port);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    throw std::runtime_error("connect to the engine");
  }
  return fd;
}

}  // namespace

TestHeadset::TestHeadset(SessionListener& listener, int receiveBuffer, int lowestFd)
    : fd_(connectToEngine(listener.port(), receiveBuffer)) {
  // Connecting and accepting can share one thread because the kernel finishes the handshake for a
  // listening socket by itself and queues the connection until accept takes it.
  listener.acceptPending(lowestFd);
}

TestHeadset::TestHeadset(uint16_t enginePort) : fd_(connectToEngine(enginePort, 0)) {}

TestHeadset::TestHeadset(uint16_t enginePort, const std::string& sourceAddress)
    : fd_(connectToEngine(enginePort, 0, sourceAddress.c_str())) {}

TestHeadset::~TestHeadset() { ::close(fd_); }

void TestHeadset::send(const std::vector<uint8_t>& bytes) {
  if (!trySend(bytes)) throw std::runtime_error("send to the engine");
}

bool TestHeadset::trySend(const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would end
    // the whole test process. A send may take only part of the bytes, hence the loop.
    const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool TestHeadset::fill(size_t size, std::chrono::steady_clock::time_point deadline) {
  uint8_t chunk[65536];
  while (buffer_.size() < size) {
    // Checked only while bytes are short, so frames that were buffered before the engine closed
    // can still be read.
    if (closed_) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    // A time-out or an interrupted poll goes round again, and the deadline check above decides
    // whether to stop.
    if (::poll(&p, 1, static_cast<int>(left.count())) < 1) continue;
    Stamp stamp{};
    const ssize_t n = receiveStamped(fd_, chunk, sizeof chunk, MSG_DONTWAIT, &stamp);
    // An orderly close and a hard error such as a reset both count as closed. EAGAIN and EINTR
    // only mean another try.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
      closed_ = true;
      return false;
    }
    if (n > 0) {
      // One receive may bring more than was asked for; the surplus stays for the next frame. The
      // stamp belongs to the latest receive, which is the one that completed the current frame, as
      // nothing is received while the buffer suffices.
      buffer_.insert(buffer_.end(), chunk, chunk + n);
      lastArrival_ = stamp;
    }
  }
  return true;
}

std::optional<Frame> TestHeadset::readFrame(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // On a time-out here or below nothing is taken from the buffer, so a later call goes on with the
  // same partial frame.
  if (!fill(8, deadline)) return std::nullopt;
  Frame frame;
  frame.magic = loadAt<uint32_t>(buffer_, 0);
  frame.length = loadAt<int32_t>(buffer_, 4);
  // The length counts type and version, 8 bytes, so a smaller one cannot be a frame. With length
  // 28 the total is 36 and the body holds the 20 bytes from 16 on.
  if (frame.length < 8) throw std::runtime_error("frame shorter than its header");
  const size_t total = 8 + static_cast<size_t>(frame.length);
  if (!fill(total, deadline)) return std::nullopt;
  frame.type = loadAt<uint32_t>(buffer_, 8);
  frame.version = loadAt<int32_t>(buffer_, 12);
  frame.body.assign(buffer_.begin() + 16, buffer_.begin() + static_cast<std::ptrdiff_t>(total));
  frame.bytes.assign(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(total));
  frame.arrival = lastArrival_;
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(total));
  return frame;
}

std::optional<FileData> TestHeadset::readFileData(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Skipped frames use up the same deadline, so a stream of other messages cannot prolong the
  // wait.
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    const std::optional<Frame> frame = readFrame(static_cast<int>(left.count()));
    if (!frame) return std::nullopt;
    if (auto data = fileDataOf(*frame)) return data;
  }
}

bool TestHeadset::waitClosed(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!closed_ && std::chrono::steady_clock::now() < deadline) {
    // Asking for one byte more than is buffered makes each round wait for new data or the close.
    // Clearing afterwards keeps the buffer from growing while the engine is still sending.
    fill(buffer_.size() + 1, deadline);
    buffer_.clear();
  }
  return closed_;
}

bool TestHeadset::quietFor(int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // Any new byte, a close, or bytes left over from an earlier read make this false. Bytes that did
  // arrive stay buffered for readFrame.
  return !fill(buffer_.size() + 1, deadline) && !closed_ && buffer_.empty();
}

bool TestHeadset::quietThenAnswered(int ms, int32_t failingPathId) {
  if (!quietFor(ms)) return false;
  const uint64_t id = nextBarrierId_++;
  send(openFileRequest(id, failingPathId, 0));
  // Takes the very next frame rather than the next FileData, so that any other message ahead of
  // the answer fails the check.
  const std::optional<Frame> frame = readFrame(10000);
  if (!frame) return false;
  const std::optional<FileData> data = fileDataOf(*frame);
  return data && data->transferId == id && data->offset == 0 && data->count == 0;
}

uint8_t patternByte(int64_t offset) {
  const auto x = static_cast<uint64_t>(offset);
  // Shifts bind tighter than the exclusive or, and the cast keeps the low 8 bits. Offset 0 gives
  // 0; offset 1 gives 2654435761 >> 11 = 1296111, whose low byte is 239. The x >> 20 part makes
  // the same place in two neighbouring blocks of 1048576 bytes differ, so data from the wrong
  // block is noticed.
  return static_cast<uint8_t>((x * 2654435761u) >> 11 ^ x >> 20);
}

bool matchesPattern(const std::vector<uint8_t>& bytes, int64_t offset) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != patternByte(offset + static_cast<int64_t>(i))) return false;
  }
  return true;
}

namespace {

// Everything listed so far by any SharedFolder of this process.
ListedFiles& listedSoFar() {
  static ListedFiles files;
  return files;
}

void writePattern(int fd, int64_t from, int64_t count) {
  std::vector<uint8_t> block(1 << 20);
  for (int64_t done = 0; done < count;) {
    const int64_t n = std::min<int64_t>(count - done, static_cast<int64_t>(block.size()));
    // The pattern follows the position in the file, not in the block, so parts written separately
    // fit together. A count of 0 writes nothing.
    for (int64_t i = 0; i < n; ++i) block[static_cast<size_t>(i)] = patternByte(from + done + i);
    if (::pwrite(fd, block.data(), static_cast<size_t>(n), from + done) != n) {
      throw std::runtime_error("write test file");
    }
    done += n;
  }
}

}  // namespace

SharedFolder::SharedFolder() {
  std::string templ = (std::filesystem::temp_directory_path() / "pontabo-shared-XXXXXX").string();
  // mkdtemp replaces the X characters in the string itself, so the path may be copied only after
  // this call.
  if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = templ;
  resourceId_ = addFolderResource(path_);
}

SharedFolder::~SharedFolder() {
  std::error_code ignored;
  // The overload with an error code does not throw for a failed removal, which would end the
  // process if it left a destructor.
  std::filesystem::remove_all(path_, ignored);
}

int32_t SharedFolder::list(const std::string& name) {
  const auto id = static_cast<int32_t>(getPathId(pathOf(name)));
  // Assigned by path id, so listing the same name again replaces its entry instead of adding a
  // second one.
  listedSoFar()[static_cast<uint32_t>(id)] = resourceId_;
  publishListedFiles(listedSoFar());
  return id;
}

int32_t SharedFolder::addFile(const std::string& name, int64_t size) {
  const int fd = ::open(pathOf(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("create test file");
  writePattern(fd, 0, size);
  ::close(fd);
  return list(name);
}

int32_t SharedFolder::addSparseFile(const std::string& name, int64_t size, int64_t patternFrom,
                                    int64_t patternBytes) {
  const int fd = ::open(pathOf(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // Setting the size without writing leaves a hole that reads as zeros, so a file of many
  // gigabytes costs only the disk space of its pattern.
  if (fd < 0 || ::ftruncate(fd, size) != 0) throw std::runtime_error("create sparse file");
  writePattern(fd, patternFrom, patternBytes);
  ::close(fd);
  return list(name);
}

int32_t SharedFolder::addDirectory(const std::string& name) {
  // Makes the last component only, so a parent directory has to be added first.
  if (::mkdir(pathOf(name).c_str(), 0755) != 0) throw std::runtime_error("mkdir");
  return static_cast<int32_t>(getPathId(pathOf(name)));
}

void publishCatalogue(const std::vector<uint8_t>& body) {
  v4MemWrite arc;
  beginFrame(arc, kMessageCatalogue);
  arc.SerializeBytes(const_cast<uint8_t*>(body.data()), body.size());
  finishFrame(arc);
  // Both frames are replaced under one lock, so whoever holds it sees a matching pair.
  MutexLock lock(catalogueMutex);
  *catalogueFrame = arc.takeBytes();
  *bannedNoticeFrame = buildBannedNoticeFrame();
}

}  // namespace pontabo::test
