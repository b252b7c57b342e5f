// The bridge with the whole engine running and a headset in the headset namespace: events
// carried back to the application, and one headset's session from catalogue to ban.

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "CppWrapper.h"
#include "bridge_headset.h"
#include "engine.h"
#include "engine_events.h"
#include "engine_running.h"
#include "engine_threads.h"
#include "support/netns.h"

namespace pontabo {
namespace {

constexpr uint32_t kCatalogue = 0x4F7152BD;
constexpr uint32_t kFileData = 0x17DF5270;
constexpr uint32_t kBannedNotice = 0xF5B104AB;

bool eventually(const std::function<bool()>& condition, int seconds = 15) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    ::usleep(10000);
  }
  return condition();
}

bool urlRegistered(const std::string& url) {
  MutexLock lock(resourcesMutex);
  for (const HttpResource& r : *urlResources) {
    if (r.url == url) return true;
  }
  return false;
}

// What reached an application handler, and on which thread.
class EventLog {
 public:
  CppWrapper::EventHandler handler() {
    return [this](int32_t event, int32_t value) {
      std::lock_guard lock(mutex_);
      events_.push_back({event, value});
      threads_.push_back(pthread_self());
      changed_.notify_all();
    };
  }

  std::vector<std::pair<int32_t, int32_t>> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

  bool allOnThread(pthread_t thread) {
    std::lock_guard lock(mutex_);
    for (pthread_t t : threads_) {
      if (pthread_equal(t, thread) == 0) return false;
    }
    return true;
  }

  bool waitForCount(size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(15),
                             [&] { return events_.size() >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<int32_t, int32_t>> events_;
  std::vector<pthread_t> threads_;
};

class BridgeSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::insidePrivateNamespaces()) << "run under netns-run";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pontabo/bus", 1);
  }

  void startEngineAndGreet(test::BridgeHeadset& headset, const std::string& guid,
                           const std::string& name) {
    ASSERT_TRUE(CppWrapper().InitPontabo());
    ASSERT_TRUE(test::waitUntilAllEngineThreadsRun());
    ASSERT_TRUE(headset.connectAndGreet(guid, name));
    const QString qGuid = QString::fromStdString(guid);
    ASSERT_TRUE(eventually([&] { return CppWrapper().GetAllDeviceGuid().contains(qGuid); }));
  }
};

TEST_F(BridgeSessionTest, EventsReachOnlyTheHandlerKeptAtTheTimeOnTheReceiverThread) {
  // Nothing kept yet: the event goes nowhere.
  bridge::forwardEngineEvent(1, 42);

  test::BridgeHeadset headset;
  startEngineAndGreet(headset, "quest-1", "Quest");
  CppWrapper().SetDeletable(true);
  const std::string early = "http://192.0.2.9/early.mp4";
  const std::string first = "http://192.0.2.9/first.mp4";
  const std::string second = "http://192.0.2.9/second.mp4";
  CppWrapper().AddHttpResource(QString::fromStdString(early));
  const int firstId = CppWrapper().AddHttpResource(QString::fromStdString(first));
  const int secondId = CppWrapper().AddHttpResource(QString::fromStdString(second));

  // A removal before setSwCB reaches nobody and is not kept for a later handler.
  ASSERT_TRUE(headset.removeUrls({early}));
  ASSERT_TRUE(eventually([&] { return !urlRegistered(early); }));
  EventLog log;
  CppWrapper().setSwCB(log.handler());
  EXPECT_TRUE(log.events().empty());

  // Named twice, and once with a URL that nothing has: one event with the record's id.
  ASSERT_TRUE(headset.removeUrls({first, first, "http://192.0.2.9/never.mp4"}));
  ASSERT_TRUE(log.waitForCount(1));
  ASSERT_TRUE(eventually([&] { return !urlRegistered(first); }));
  EXPECT_EQ(log.events(), (std::vector<std::pair<int32_t, int32_t>>{{1, firstId}}));
  EXPECT_TRUE(log.allOnThread(bridge::engineThreadHandles()[bridge::kReceiveThread]));

  // A replaced handler hears nothing more; an empty handler keeps none.
  EventLog later;
  CppWrapper().setSwCB(later.handler());
  ASSERT_TRUE(headset.removeUrls({second}));
  ASSERT_TRUE(later.waitForCount(1));
  EXPECT_EQ(later.events(), (std::vector<std::pair<int32_t, int32_t>>{{1, secondId}}));
  EXPECT_EQ(log.events().size(), 1u);

  CppWrapper().setSwCB(nullptr);
  const std::string last = "http://192.0.2.9/last.mp4";
  CppWrapper().AddHttpResource(QString::fromStdString(last));
  ASSERT_TRUE(headset.removeUrls({last}));
  ASSERT_TRUE(eventually([&] { return !urlRegistered(last); }));
  EXPECT_EQ(later.events().size(), 1u);
}

TEST_F(BridgeSessionTest, InvalidUtf8FromAHelloComesBackAsText) {
  test::BridgeHeadset named;
  startEngineAndGreet(named, "visor-1", "Visor \xC3\xA9\xFE");
  test::BridgeHeadset unnamed;
  ASSERT_TRUE(unnamed.connectAndGreet("visor-\xFF", ""));
  ASSERT_TRUE(eventually([] { return CppWrapper().GetAllDeviceGuid().size() == 2; }));

  const QString replacement(QChar(0xFFFD));
  const QStringList guids = CppWrapper().GetAllDeviceGuid();
  EXPECT_EQ(guids, (QStringList{QStringLiteral("visor-1"), QStringLiteral("visor-") + replacement}));
  for (const QString& guid : guids) EXPECT_FALSE(guid.isNull());
  EXPECT_EQ(CppWrapper().GetDeviceName(QStringLiteral("visor-1")),
            QString::fromUtf8("Visor \xC3\xA9") + replacement + QStringLiteral(" IP:192.0.2.2"));
}

std::vector<uint8_t> randomBytes(size_t n) {
  std::mt19937 random(20330);
  std::vector<uint8_t> bytes(n);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// Through the bridge only: start, share, a headset browses and downloads, is seen and banned.
TEST_F(BridgeSessionTest, HeadsetSeesSharedThingsDownloadsAFileAndIsBanned) {
  char pattern[] = "/tmp/pontabo-bridge-films-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::filesystem::path folder = pattern;
  const std::vector<uint8_t> content = randomBytes(1572864 + 1234);  // two chunks and a bit
  std::ofstream(folder / "clip.mp4", std::ios::binary)
      .write(reinterpret_cast<const char*>(content.data()),
             static_cast<std::streamsize>(content.size()));
  std::ofstream(folder / "notes.txt") << "not a video";

  ASSERT_TRUE(CppWrapper().InitPontabo());
  ASSERT_TRUE(test::waitUntilAllEngineThreadsRun());
  EXPECT_EQ(CppWrapper().addFileFolderResourceWithstrURL(QString::fromStdString(folder.string())),
            0);
  EXPECT_EQ(CppWrapper().AddHttpResource(QStringLiteral("http://192.0.2.9/stream.m3u8")), 1);

  test::BridgeHeadset headset;
  ASSERT_TRUE(headset.connectAndGreet("quest-7", "Living room"));

  // Catalogues arrive until one holds both the folder and the URL.
  test::Catalogue catalogue;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::optional<test::EngineFrame> frame = headset.readFrame(1000);
    if (!frame || frame->type != kCatalogue) continue;
    catalogue = test::parseCatalogue(frame->body);
    if (catalogue.nodes.size() == 2 && catalogue.urls.size() == 1) break;
  }
  ASSERT_EQ(catalogue.nodes.size(), 2u);
  EXPECT_EQ(catalogue.nodes[0].path, folder.string());
  EXPECT_EQ(catalogue.nodes[0].isDir, 1);
  EXPECT_EQ(catalogue.nodes[1].name, "clip.mp4");
  EXPECT_EQ(catalogue.nodes[1].size, static_cast<int64_t>(content.size()));
  EXPECT_EQ(catalogue.urls, std::vector<std::string>{"http://192.0.2.9/stream.m3u8"});

  // The file, byte for byte (it fits into the first window).
  ASSERT_TRUE(headset.openFile(9, catalogue.nodes[1].pathId));
  std::map<int64_t, std::vector<uint8_t>> chunks;
  size_t received = 0;
  while (received < content.size()) {
    const std::optional<test::EngineFrame> frame = headset.readFrame(15000);
    ASSERT_TRUE(frame.has_value()) << "after " << received << " bytes";
    if (frame->type != kFileData) continue;
    v4MemRead in(frame->body.data(), frame->body.size());
    uint64_t transferId = 0;
    int64_t offset = 0;
    int32_t count = 0;
    in.Serialize(transferId);
    in.Serialize(offset);
    in.Serialize(count);
    ASSERT_EQ(transferId, 9u);
    ASSERT_GT(count, 0);
    ASSERT_EQ(frame->body.size(), 20u + static_cast<size_t>(count));
    chunks[offset].assign(frame->body.begin() + 20, frame->body.end());
    received += static_cast<size_t>(count);
  }
  std::vector<uint8_t> downloaded;
  for (const auto& [offset, bytes] : chunks) {
    EXPECT_EQ(offset, static_cast<int64_t>(downloaded.size()));
    downloaded.insert(downloaded.end(), bytes.begin(), bytes.end());
  }
  EXPECT_TRUE(downloaded == content) << "the downloaded bytes differ";
  ASSERT_TRUE(headset.closeFile(9));

  // The application's view of the headset, then the ban.
  EXPECT_EQ(CppWrapper().GetAllDeviceGuid(), QStringList{QStringLiteral("quest-7")});
  EXPECT_EQ(CppWrapper().GetDeviceName(QStringLiteral("quest-7")),
            QStringLiteral("Living room IP:192.0.2.2"));
  EXPECT_FALSE(CppWrapper().IsDisconnected(QStringLiteral("quest-7")));
  EXPECT_FALSE(CppWrapper().IsBanned(QStringLiteral("quest-7")));
  CppWrapper().BanDevice(QStringLiteral("quest-7"), true);
  EXPECT_TRUE(CppWrapper().IsBanned(QStringLiteral("quest-7")));
  bool noticed = false;
  for (int i = 0; i < 10 && !noticed; ++i) {
    const std::optional<test::EngineFrame> frame = headset.readFrame(1000);
    noticed = frame && frame->type == kBannedNotice && frame->body.empty();
  }
  EXPECT_TRUE(noticed) << "no banned notice";
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace pontabo
