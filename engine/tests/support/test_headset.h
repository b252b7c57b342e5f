#pragma once

// A headset for session tests: it connects from the headset namespace, speaks the hello and
// the requests, and decodes what the engine sends. SessionListener stands in for the engine's
// listener thread, turning each accepted connection into a pending connection; SessionThreads
// runs the receiver, sender and reader threads for the length of a test.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kernel_stamp.h"
#include "threads.h"

namespace pontabo::test {

// Waits up to `timeoutMs` for `condition`, polling; true when it held.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs);

class SessionListener {
 public:
  SessionListener();  // listens on an ephemeral port of the engine's veth address
  ~SessionListener();
  SessionListener(const SessionListener&) = delete;
  SessionListener& operator=(const SessionListener&) = delete;

  uint16_t port() const { return port_; }
  // Accepts one connection, makes it non-blocking with TCP_NODELAY and appends it to
  // pendingConnections as the listener thread does. Returns the engine's descriptor, which is
  // moved to lowestFd or above when that is above 0.
  int acceptPending(int lowestFd = 0);

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// Starts runReceiveThread, runSendThread and runReadThread; stops and joins them when it goes.
class SessionThreads {
 public:
  SessionThreads();
  ~SessionThreads();
  SessionThreads(const SessionThreads&) = delete;
  SessionThreads& operator=(const SessionThreads&) = delete;

 private:
  ThreadFlag stop_{0};
  ThreadFlag receiving_{0};
  ThreadFlag sending_{0};
  ThreadFlag reading_{0};
  std::vector<std::thread> threads_;
};

struct Frame {
  uint32_t magic = 0;
  int32_t length = 0;
  uint32_t type = 0;
  int32_t version = 0;
  std::vector<uint8_t> body;  // after the version
  std::vector<uint8_t> bytes;  // the whole frame as it came
  // The kernel's stamp of the receive that brought the frame's last byte.
  Stamp arrival{};
};

struct FileData {
  uint64_t transferId = 0;
  int64_t offset = 0;
  int32_t count = 0;
  int32_t length = 0;  // the frame's length field
  std::vector<uint8_t> bytes;
};
// The frame's bytes as they came over the connection.
std::vector<uint8_t> wholeFrame(const Frame& frame);
// The FileData carried by a frame, nothing for any other frame.
std::optional<FileData> fileDataOf(const Frame& frame);

// Request and hello bytes as a headset writes them.
std::vector<uint8_t> helloBytes(const std::string& guid, const std::string& name,
                                uint32_t magic = 0xD43785B1);
std::vector<uint8_t> requestBytes(uint32_t type, const std::vector<uint8_t>& body);
std::vector<uint8_t> openFileRequest(uint64_t transferId, int32_t pathId, int32_t priority);
std::vector<uint8_t> updateWindowRequest(uint64_t transferId, int32_t seek, int64_t pos,
                                         int64_t end);
std::vector<uint8_t> closeFileRequest(uint64_t transferId);
std::vector<uint8_t> deleteFilesRequest(const std::vector<int32_t>& pathIds);
std::vector<uint8_t> removeUrlsRequest(const std::vector<std::string>& urls);

class TestHeadset {
 public:
  // Connects to `listener` from the headset namespace and lets it accept the connection. A
  // receiveBuffer above 0 sets SO_RCVBUF before connecting; the engine's descriptor of the
  // connection is lowestFd or above when that is above 0.
  explicit TestHeadset(SessionListener& listener, int receiveBuffer = 0, int lowestFd = 0);
  // Connects to the engine's own TCP listener on `enginePort`, which the engine's listener
  // thread accepts.
  explicit TestHeadset(uint16_t enginePort);
  // The same from `sourceAddress`, an address of the headset namespace (add one with
  // runIp("-n headset addr add ...")).
  TestHeadset(uint16_t enginePort, const std::string& sourceAddress);
  ~TestHeadset();
  TestHeadset(const TestHeadset&) = delete;
  TestHeadset& operator=(const TestHeadset&) = delete;

  void send(const std::vector<uint8_t>& bytes);
  // The same for a peer the engine may drop while the bytes go: false when the connection
  // ended before all of them were taken.
  bool trySend(const std::vector<uint8_t>& bytes);
  void hello(const std::string& guid, const std::string& name = "Headset") {
    send(helloBytes(guid, name));
  }

  // The next whole frame, or nothing when none arrived within the time or the engine closed.
  std::optional<Frame> readFrame(int timeoutMs);
  // The next FileData frame, skipping others.
  std::optional<FileData> readFileData(int timeoutMs);
  // true once the engine has closed the connection (everything sent before is discarded).
  bool waitClosed(int timeoutMs);
  // true when nothing at all arrives within the time.
  bool quietFor(int ms);
  // An absence check that proves something on a slow machine: nothing arrives for `ms`, and
  // then an OpenFile of `failingPathId` (a listed file that cannot be streamed) is answered
  // by its open-failure message with nothing before it: whatever the engine still had to
  // send would have come first. Each call uses a transfer id of its own.
  bool quietThenAnswered(int ms, int32_t failingPathId);

 private:
  // Fills the buffer up to `size` bytes; false on time-out or close.
  bool fill(size_t size, std::chrono::steady_clock::time_point deadline);

  int fd_ = -1;
  std::vector<uint8_t> buffer_;
  bool closed_ = false;
  Stamp lastArrival_{};
  uint64_t nextBarrierId_ = 0xBA77000000000000u;
};

// A shared folder in a temporary directory, registered as a resource; the files made in it
// are listed as the catalogue builder would list them. Removed with everything in it.
class SharedFolder {
 public:
  SharedFolder();
  ~SharedFolder();
  SharedFolder(const SharedFolder&) = delete;
  SharedFolder& operator=(const SharedFolder&) = delete;

  const std::string& path() const { return path_; }
  uint32_t resourceId() const { return resourceId_; }
  // A listed file of `size` bytes filled with patternByte; returns its path id.
  int32_t addFile(const std::string& name, int64_t size);
  // A listed file of `size` bytes that holds only zeros on disk except for the pattern in
  // [patternFrom, patternFrom + patternBytes).
  int32_t addSparseFile(const std::string& name, int64_t size, int64_t patternFrom,
                        int64_t patternBytes);
  // A subdirectory; returns its path id (directories are never listed as files).
  int32_t addDirectory(const std::string& name);
  std::string pathOf(const std::string& name) const { return path_ + "/" + name; }
  // Lists a file that the test made below the folder itself; returns its path id.
  int32_t list(const std::string& name);

 private:

  std::string path_;
  uint32_t resourceId_ = 0;
};

// The byte at file offset `offset` of the files SharedFolder writes.
uint8_t patternByte(int64_t offset);
// true when bytes equal the pattern from `offset` on.
bool matchesPattern(const std::vector<uint8_t>& bytes, int64_t offset);

// Publishes a catalogue frame whose body is `body` (the sender only passes it on) and the
// 16-byte banned notice, as the catalogue builder does.
void publishCatalogue(const std::vector<uint8_t>& body);

}  // namespace pontabo::test
