// Headset sessions over real sockets: hellos, request framing, catalogue and banned notice,
// deleting files and removing URLs, and a peer that stops reading.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "device_registry.h"
#include "engine.h"
#include "path_ids.h"
#include "session_protocol.h"
#include "support/netns.h"
#include "support/test_headset.h"

namespace pontabo {
namespace {

constexpr int kWaitMs = 10000;
const std::vector<uint8_t> kCatalogueBody = {10, 20, 30, 40, 50};

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::insidePrivateNamespaces()) << "run under netns-run";
    test::publishCatalogue(kCatalogueBody);
    threads_ = std::make_unique<test::SessionThreads>();
  }
  void TearDown() override { threads_.reset(); }

  std::unique_ptr<test::TestHeadset> connect(int receiveBuffer = 0, int lowestFd = 0) {
    return std::make_unique<test::TestHeadset>(listener_, receiveBuffer, lowestFd);
  }

  // A headset that said hello and got the catalogue.
  std::unique_ptr<test::TestHeadset> session(const std::string& guid) {
    auto headset = connect();
    headset->hello(guid, "Quest");
    expectCatalogue(*headset);
    return headset;
  }

  static void expectCatalogue(test::TestHeadset& headset) {
    const std::optional<test::Frame> frame = headset.readFrame(kWaitMs);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->magic, kFrameMagic);
    EXPECT_EQ(frame->type, kMessageCatalogue);
    EXPECT_EQ(frame->length, static_cast<int32_t>(8 + kCatalogueBody.size()));
    EXPECT_EQ(frame->body, kCatalogueBody);
  }

  static bool isBannedNotice(const test::Frame& frame) {
    return frame.magic == kFrameMagic && frame.length == 8 &&
           frame.type == kMessageBannedNotice && frame.version == kProtocolVersion &&
           frame.body.empty();
  }

  static bool hasTransfer(const std::string& guid, uint64_t id) {
    MutexLock lock(devicesMutex);
    for (const Device* device : *devices) {
      if (device->guid == guid) return device->transfersById.count(id) == 1;
    }
    return false;
  }

  static bool owesAnswer(const std::string& guid, uint64_t id) {
    MutexLock lock(devicesMutex);
    for (const Device* device : *devices) {
      if (device->guid != guid) continue;
      const auto& owed = device->unservedOpens;
      return std::find(owed.begin(), owed.end(), id) != owed.end();
    }
    return false;
  }

  // Sends an OpenFile for an unlisted id and waits for its open-failure answer (a banned
  // headset is sent none: until it is owed): everything the headset sent before has been
  // carried out too.
  void sync(test::TestHeadset& headset, const std::string& guid) {
    const uint64_t id = nextSyncId_++;
    headset.send(test::openFileRequest(id, 0, 0));
    if (isDeviceBanned(guid)) {
      ASSERT_TRUE(test::waitUntil([&] { return owesAnswer(guid, id); }, kWaitMs));
      return;
    }
    std::optional<test::FileData> answer;
    do {
      answer = headset.readFileData(kWaitMs);
      ASSERT_TRUE(answer);
    } while (answer->transferId != id);
    EXPECT_FALSE(hasTransfer(guid, id));
  }

  // An open failure comes back for a listed file that does not exist: a request that has an
  // answer.
  int32_t answeredPathId() {
    const int32_t id = folder_.addFile("answered.mp4", 0);
    return id;
  }

  test::SharedFolder folder_;
  test::SessionListener listener_;
  std::unique_ptr<test::SessionThreads> threads_;
  uint64_t nextSyncId_ = 1000000;
};

TEST_F(SessionTest, HelloMakesADeviceThatGetsTheCatalogue) {
  const int32_t answered = answeredPathId();
  auto headset = connect();
  headset->hello("guid-1", "Quest");
  expectCatalogue(*headset);
  EXPECT_EQ(getAllDeviceGuids(), std::vector<std::string>{"guid-1"});
  EXPECT_FALSE(isDeviceDisconnected("guid-1"));
  EXPECT_FALSE(isDeviceBanned("guid-1"));
  EXPECT_EQ(getDeviceName("guid-1"), std::string("Quest IP:") + test::kHeadsetAddress);
  EXPECT_TRUE(headset->quietThenAnswered(300, answered));  // once only

  EXPECT_EQ(getDeviceName("nobody"), "");
  EXPECT_TRUE(isDeviceDisconnected("nobody"));
  EXPECT_FALSE(isDeviceBanned("nobody"));
  banDevice("nobody", 1);
  EXPECT_EQ(getAllDeviceGuids(), std::vector<std::string>{"guid-1"});
}

TEST_F(SessionTest, SecondHelloWithTheSameGuidTakesOverTheDevice) {
  auto first = session("guid-1");
  auto second = connect();
  second->hello("guid-1", "Renamed");
  expectCatalogue(*second);  // sent again
  EXPECT_TRUE(first->waitClosed(kWaitMs));
  EXPECT_EQ(getAllDeviceGuids(), std::vector<std::string>{"guid-1"});
  EXPECT_EQ(getDeviceName("guid-1"), std::string("Renamed IP:") + test::kHeadsetAddress);

  // The banned flag belongs to the device, not to the connection.
  banDevice("guid-1", 1);
  auto third = connect();
  third->hello("guid-1", "Renamed");
  EXPECT_TRUE(second->waitClosed(kWaitMs));
  EXPECT_TRUE(isDeviceBanned("guid-1"));
  const std::optional<test::Frame> notice = third->readFrame(kWaitMs);
  ASSERT_TRUE(notice);
  EXPECT_TRUE(isBannedNotice(*notice));
  banDevice("guid-1", 0);
  expectCatalogue(*third);  // the hello's catalogue waited for the admission
  EXPECT_FALSE(isDeviceDisconnected("guid-1"));
}

TEST_F(SessionTest, DescriptorsBeyondTheSelectSetAreNotWatched) {
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_max < 2 * FD_SETSIZE) GTEST_SKIP() << "descriptor limit too low";
  limit.rlim_cur = 2 * FD_SETSIZE;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);

  auto beyond = connect(0, FD_SETSIZE + 10);
  beyond->hello("beyond", "Quest");
  // Moved beyond the set after its hello: its requests are never read, nothing is sent.
  auto moved = session("moved");
  {
    MutexLock lock(devicesMutex);
    Device* device = devices->front();
    const int high = fcntl(device->socket, F_DUPFD_CLOEXEC, FD_SETSIZE + 20);
    ASSERT_GE(high, FD_SETSIZE);
    close(device->socket);
    device->socket = high;
  }
  const int32_t answered = answeredPathId();
  moved->send(test::openFileRequest(1, answered, 0));
  auto served = session("served");
  served->send(test::openFileRequest(1, answered, 0));
  EXPECT_TRUE(served->readFileData(kWaitMs));
  EXPECT_TRUE(moved->quietFor(500));
  EXPECT_TRUE(beyond->quietFor(10));
  // The engine went on working meanwhile: a later request of the served headset is answered.
  EXPECT_TRUE(served->quietThenAnswered(0, answered));
  EXPECT_EQ(getAllDeviceGuids(), (std::vector<std::string>{"moved", "served"}));
  MutexLock lock(pendingMutex);
  ASSERT_EQ(pendingConnections->size(), 1u);
  EXPECT_GE(pendingConnections->front().fd, FD_SETSIZE);
}

TEST_F(SessionTest, BadHellosCloseThePendingConnection) {
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"wrong magic", test::helloBytes("guid-x", "Quest", 0x12345678)},
      {"too short for a magic", {0xB1, 0x85}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto headset = connect();
    headset->send(c.bytes);
    EXPECT_TRUE(headset->waitClosed(kWaitMs));
  }
  EXPECT_TRUE(getAllDeviceGuids().empty());
  MutexLock lock(pendingMutex);
  EXPECT_TRUE(pendingConnections->empty());
}

TEST_F(SessionTest, BrokenFramesDropTheConnection) {
  const auto header = [](uint32_t magic, int32_t length) {
    std::vector<uint8_t> bytes(12, 0);
    std::memcpy(bytes.data(), &magic, 4);
    std::memcpy(bytes.data() + 4, &length, 4);
    return bytes;
  };
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"length -4", header(kRequestMagic, -4)},
      {"wrong magic", header(0x0759E6AB, 4)},
      {"longer than the limit", header(kRequestMagic, kMaxRequestBytes + 1)},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string guid = "broken-" + std::to_string(n++);
    auto headset = session(guid);
    headset->send(c.bytes);
    EXPECT_TRUE(test::waitUntil([&] { return isDeviceDisconnected(guid); }, kWaitMs));
    MutexLock lock(devicesMutex);
    for (const Device* device : *devices) EXPECT_TRUE(device->rxBuffer.empty());
  }
}

TEST_F(SessionTest, FrameWaitsForItsBytesUpToTheLimit) {
  const int32_t answered = answeredPathId();
  auto headset = session("guid-1");

  // Announces 1000000 bytes, sends 20: the engine waits for the rest.
  std::vector<uint8_t> big = test::requestBytes(0x11111111, std::vector<uint8_t>(999996, 7));
  headset->send(std::vector<uint8_t>(big.begin(), big.begin() + 28));
  EXPECT_TRUE(headset->quietFor(300));
  EXPECT_FALSE(isDeviceDisconnected("guid-1"));
  headset->send(std::vector<uint8_t>(big.begin() + 28, big.end()));

  // A frame of exactly the limit is still taken, and the buffer that holds it does not grow
  // past it while it waits for its last byte.
  const std::vector<uint8_t> limit =
      test::requestBytes(0x11111111, std::vector<uint8_t>(kMaxRequestBytes - 4, 1));
  headset->send(std::vector<uint8_t>(limit.begin(), limit.end() - 1));
  const auto buffered = [] {
    MutexLock lock(devicesMutex);
    const std::vector<uint8_t>& rx = devices->front()->rxBuffer;
    return std::make_pair(rx.size(), rx.capacity());
  };
  ASSERT_TRUE(test::waitUntil([&] { return buffered().first == limit.size() - 1; }, kWaitMs));
  EXPECT_LE(buffered().second, static_cast<size_t>(kMaxRequestBytes) + 8 + kReceiveBytes);
  headset->send(std::vector<uint8_t>(limit.end() - 1, limit.end()));
  headset->send(test::openFileRequest(1, answered, 0));
  // The answer is the first thing that came since the catalogue.
  const std::optional<test::Frame> frame = headset->readFrame(kWaitMs);
  ASSERT_TRUE(frame);
  const std::optional<test::FileData> data = test::fileDataOf(*frame);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->transferId, 1u);
  EXPECT_FALSE(isDeviceDisconnected("guid-1"));
  EXPECT_LE(buffered().second, 65536u);  // given back once the request is done
}

TEST_F(SessionTest, RequestsAreCarriedOutHoweverTheyArrive) {
  const int32_t answered = answeredPathId();
  auto headset = session("guid-1");

  std::vector<uint8_t> two = test::openFileRequest(1, answered, 0);
  const std::vector<uint8_t> second = test::openFileRequest(2, answered, 0);
  two.insert(two.end(), second.begin(), second.end());
  headset->send(two);
  std::vector<uint64_t> answers;
  for (int i = 0; i < 2; ++i) {
    const std::optional<test::FileData> data = headset->readFileData(kWaitMs);
    ASSERT_TRUE(data);
    answers.push_back(data->transferId);
  }
  std::sort(answers.begin(), answers.end());
  EXPECT_EQ(answers, (std::vector<uint64_t>{1, 2}));

  const std::vector<uint8_t> split = test::openFileRequest(3, answered, 0);
  headset->send(std::vector<uint8_t>(split.begin(), split.begin() + 10));
  EXPECT_TRUE(headset->quietFor(300));
  headset->send(std::vector<uint8_t>(split.begin() + 10, split.end()));
  // Its answer is the next thing that comes: nothing was answered from the first part alone.
  const std::optional<test::Frame> frame = headset->readFrame(kWaitMs);
  ASSERT_TRUE(frame);
  const std::optional<test::FileData> data = test::fileDataOf(*frame);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->transferId, 3u);
}

TEST_F(SessionTest, BannedDeviceGetsOnlyTheNoticeEveryTwoSeconds) {
  const int32_t film = folder_.addFile("film.mkv", 3 * 1048576);
  auto earlier = session("guid-1");
  banDevice("guid-1", 1);
  auto headset = connect();  // its hello asks for the catalogue while the device is banned
  headset->hello("guid-1", "Quest");
  // Bytes that come with the hello in its receive are dropped: wait until it is read.
  ASSERT_TRUE(test::waitUntil(
      [] {
        MutexLock lock(pendingMutex);
        return pendingConnections->empty();
      },
      kWaitMs));
  headset->send(test::openFileRequest(1, film, 0));

  // Arrivals stamped by the kernel, counted over a window from the first notice: of the notices
  // nominally 2, 4 and 6 s after it, the 5 s that follow it hold exactly two, and no gap is
  // shorter than two seconds.
  const std::optional<test::Frame> first = headset->readFrame(kWaitMs);
  ASSERT_TRUE(first);
  ASSERT_TRUE(isBannedNotice(*first)) << std::hex << first->type;
  std::vector<test::Stamp> notices;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(5300);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    // Past the end, only what has already arrived.
    const std::optional<test::Frame> frame =
        headset->readFrame(std::max(50, static_cast<int>(left.count())));
    if (!frame) break;
    EXPECT_TRUE(isBannedNotice(*frame)) << std::hex << frame->type;
    notices.push_back(frame->arrival);
  }
  const long long inWindow = std::count_if(notices.begin(), notices.end(), [&](test::Stamp t) {
    return test::millisBetween(first->arrival, t) <= 5000;
  });
  EXPECT_EQ(inWindow, 2);
  test::Stamp previous = first->arrival;
  for (const test::Stamp t : notices) {
    EXPECT_GE(test::millisBetween(previous, t), 1950);
    previous = t;
  }

  banDevice("guid-1", 0);
  std::optional<test::Frame> frame = headset->readFrame(kWaitMs);
  while (frame && isBannedNotice(*frame)) frame = headset->readFrame(kWaitMs);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->type, kMessageCatalogue);
  const std::optional<test::FileData> data = headset->readFileData(kWaitMs);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->offset, 0);
}

struct DeleteCase {
  const char* name;
  int32_t deletable;
  bool banned;
  bool removed;
};

TEST_F(SessionTest, DeleteFilesRemovesOnlySharedFilesAndOnlyWhenAllowed) {
  const DeleteCase cases[] = {
      {"allowed", 1, false, true},
      {"not allowed", 0, false, false},
      {"banned", 1, true, false},
  };
  int n = 0;
  for (const DeleteCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string guid = "deleter-" + std::to_string(n);
    const std::string a = "a" + std::to_string(n) + ".mp4";
    const std::string b = "b" + std::to_string(n) + ".mkv";
    ++n;
    const int32_t idA = folder_.addFile(a, 10);
    const int32_t idB = folder_.addFile(b, 10);
    auto headset = session(guid);
    banDevice(guid, c.banned ? 1 : 0);
    setDeletable(c.deletable);
    {
      MutexLock lock(resourcesMutex);
      catalogueUpToDate = true;
      deletedPaths->clear();
    }
    headset->send(test::deleteFilesRequest({idA, idB}));
    sync(*headset, guid);
    EXPECT_EQ(::access(folder_.pathOf(a).c_str(), F_OK) != 0, c.removed);
    EXPECT_EQ(::access(folder_.pathOf(b).c_str(), F_OK) != 0, c.removed);
    MutexLock lock(resourcesMutex);
    if (c.removed) {
      EXPECT_EQ(*deletedPaths, (std::vector<std::string>{folder_.pathOf(a), folder_.pathOf(b)}));
      EXPECT_FALSE(catalogueUpToDate);
    } else {
      EXPECT_TRUE(deletedPaths->empty());
      EXPECT_TRUE(catalogueUpToDate);
    }
  }
}

TEST_F(SessionTest, DeleteFilesLeavesAloneWhatIsNotASharedFile) {
  setDeletable(1);
  const int32_t directory = folder_.addDirectory("season");
  // Under the shared folder but never listed.
  const std::string unlisted = folder_.pathOf("unlisted.mp4");
  ASSERT_EQ(::close(::creat(unlisted.c_str(), 0644)), 0);
  const auto unlistedId = static_cast<int32_t>(getPathId(unlisted));
  // Listed below a folder that has been unshared since.
  test::SharedFolder other;
  const int32_t unshared = other.addFile("old.mp4", 10);
  removeResource(other.resourceId());

  auto headset = session("guid-1");
  headset->send(test::deleteFilesRequest({directory, unlistedId, unshared, 0, 999999}));
  sync(*headset, "guid-1");
  struct stat info {};
  EXPECT_EQ(::stat(folder_.pathOf("season").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(::access(unlisted.c_str(), F_OK), 0);
  EXPECT_EQ(::access(other.pathOf("old.mp4").c_str(), F_OK), 0);
  MutexLock lock(resourcesMutex);
  EXPECT_TRUE(deletedPaths->empty());
}

TEST_F(SessionTest, OpenFileOpensOnlySharedFiles) {
  test::SharedFolder other;
  const int32_t unshared = other.addFile("old.mp4", 1048576);
  removeResource(other.resourceId());
  const int32_t answered = answeredPathId();
  auto headset = session("guid-1");
  // The unshared file is not opened: it gets the open-failure message and no record.
  headset->send(test::openFileRequest(1, unshared, 1));
  headset->send(test::openFileRequest(2, answered, 0));
  std::vector<uint64_t> answered_ids;
  for (int i = 0; i < 2; ++i) {
    const std::optional<test::FileData> data = headset->readFileData(kWaitMs);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->count, 0);
    answered_ids.push_back(data->transferId);
  }
  std::sort(answered_ids.begin(), answered_ids.end());
  EXPECT_EQ(answered_ids, (std::vector<uint64_t>{1, 2}));
  EXPECT_TRUE(headset->quietThenAnswered(500, answered));
  EXPECT_FALSE(hasTransfer("guid-1", 1));
}

TEST_F(SessionTest, RemoveUrlsReportsEachRemovedUrlOnce) {
  std::mutex eventsMutex;
  std::vector<std::pair<int32_t, int32_t>> events;
  setEngineCallback([&](int32_t event, int32_t value) {
    std::lock_guard<std::mutex> lock(eventsMutex);
    events.emplace_back(event, value);
  });
  const uint32_t kept = addUrlResource("http://kept/");
  const uint32_t gone = addUrlResource("http://gone/");
  auto headset = session("guid-1");

  headset->send(test::removeUrlsRequest({"http://gone/"}));  // not allowed yet
  sync(*headset, "guid-1");
  setDeletable(1);
  headset->send(test::removeUrlsRequest({"http://gone/", "", "http://gone/", "http://none/"}));
  sync(*headset, "guid-1");
  {
    std::lock_guard<std::mutex> lock(eventsMutex);
    EXPECT_EQ(events, (std::vector<std::pair<int32_t, int32_t>>{{1, static_cast<int32_t>(gone)}}));
  }
  setEngineCallback(nullptr);
  MutexLock lock(resourcesMutex);
  ASSERT_EQ(urlResources->size(), 1u);
  EXPECT_EQ(urlResources->front().id, kept);
  EXPECT_FALSE(catalogueUpToDate);
}

TEST_F(SessionTest, PeerThatStopsReadingIsDroppedWhileAnotherIsServed) {
  const int64_t mib = 1048576;
  const int32_t big = folder_.addSparseFile("big.mkv", 400 * mib, 0, 0);
  const int32_t film = folder_.addFile("film.mkv", 30 * mib);
  auto stuck = connect(64 * 1024);
  stuck->hello("stuck", "Quest");
  expectCatalogue(*stuck);
  // A send buffer much smaller than a chunk, so that a chunk to this peer can never be
  // written whole and its send blocks. (With a buffer that takes whole chunks, a peer that
  // stops reading only stops being writable, and the sender merely stops visiting it.)
  {
    MutexLock lock(devicesMutex);
    for (Device* device : *devices) {
      if (device->guid != "stuck") continue;
      const int size = 64 * 1024;
      ASSERT_EQ(::setsockopt(device->socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size), 0);
    }
  }
  stuck->send(test::openFileRequest(1, big, 1));
  ASSERT_TRUE(stuck->readFileData(kWaitMs));
  stuck->send(test::updateWindowRequest(1, 0, 0, 400 * mib));
  const auto stoppedReading = std::chrono::steady_clock::now();

  auto served = session("served");
  served->send(test::openFileRequest(1, film, 0));
  int64_t next = 0;
  while (next < 30 * mib) {
    const std::optional<test::FileData> data = served->readFileData(30000);
    ASSERT_TRUE(data) << "at " << next;
    ASSERT_EQ(data->offset, next);
    ASSERT_TRUE(test::matchesPattern(data->bytes, data->offset));
    next += data->count;
    served->send(test::updateWindowRequest(1, 0, 0, next + 10 * mib));
  }
  ASSERT_TRUE(test::waitUntil([] { return isDeviceDisconnected("stuck"); }, 30000));
  const auto dropped = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - stoppedReading);
  EXPECT_GE(dropped.count(), 1500);
  EXPECT_FALSE(isDeviceDisconnected("served"));
}

TEST_F(SessionTest, PeerThatTakesNothingIsDroppedAlsoWhenNoSendIsUnderWay) {
  auto stuck = connect(4096);
  stuck->hello("stuck", "Quest");
  expectCatalogue(*stuck);
  int fd = -1;
  {
    MutexLock lock(devicesMutex);
    fd = devices->front()->socket;
  }
  // The engine's side of the connection fills up between two messages: once what the peer
  // has acknowledged is freed, its socket stays not writable, so no send ever blocks on it.
  const auto writable = [fd] {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    timeval now{0, 0};
    return ::select(fd + 1, nullptr, &set, nullptr, &now) == 1;
  };
  const std::vector<uint8_t> filler(65536, 0);
  for (int round = 0; round < 100 && writable(); ++round) {
    while (::send(fd, filler.data(), filler.size(), MSG_DONTWAIT | MSG_NOSIGNAL) > 0) {
    }
    ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(writable());
  const auto full = std::chrono::steady_clock::now();
  auto served = session("served");

  ASSERT_TRUE(test::waitUntil([] { return isDeviceDisconnected("stuck"); }, kWaitMs));
  const auto dropped = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - full);
  EXPECT_GE(dropped.count(), 1500);
  EXPECT_FALSE(isDeviceDisconnected("served"));
}

}  // namespace
}  // namespace pontabo
