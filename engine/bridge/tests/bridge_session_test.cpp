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
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "CppWrapper.h"
#include "catalogue_decoder.h"
#include "engine.h"
#include "engine_events.h"
#include "engine_running.h"
#include "engine_threads.h"
#include "support/netns.h"
#include "support/test_headset.h"

namespace pontabo {
namespace {

constexpr uint16_t kEnginePort = 20330;

bool eventually(const std::function<bool()>& condition) {
  return test::waitUntil(condition, 15000);
}

bool urlRegistered(const std::string& url) {
  MutexLock lock(resourcesMutex);
  for (const HttpResource& r : *urlResources) {
    if (r.url == url) return true;
  }
  return false;
}

// The catalogues that reach `headset` within 20 s, read until one satisfies `wanted`; the last
// one read when none did (not exact when none came at all).
test::DecodedCatalogue catalogueWhere(
    test::TestHeadset& headset, const std::function<bool(const test::DecodedCatalogue&)>& wanted) {
  test::DecodedCatalogue catalogue;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::optional<test::Frame> frame = headset.readFrame(1000);
    if (!frame || frame->type != kMessageCatalogue) continue;
    catalogue = test::decodeCatalogue(test::wholeFrame(*frame));
    if (wanted(catalogue)) break;
  }
  return catalogue;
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

  static void startEngine() {
    ASSERT_TRUE(CppWrapper().InitPontabo());
    ASSERT_TRUE(test::waitUntilAllEngineThreadsRun());
  }

  // Sends the hello and waits until the engine has the device.
  static void greet(test::TestHeadset& headset, const std::string& guid, const std::string& name,
                    int devicesThen) {
    headset.hello(guid, name);
    ASSERT_TRUE(eventually([&] { return CppWrapper().GetAllDeviceGuid().size() == devicesThen; }));
  }
};

TEST_F(BridgeSessionTest, EventsReachOnlyTheHandlerKeptAtTheTimeOnTheReceiverThread) {
  // Nothing kept yet: the event goes nowhere.
  bridge::forwardEngineEvent(1, 42);

  startEngine();
  test::TestHeadset headset(kEnginePort);
  greet(headset, "quest-1", "Quest", 1);
  CppWrapper().SetDeletable(true);
  const std::string early = "http://192.0.2.9/early.mp4";
  const std::string first = "http://192.0.2.9/first.mp4";
  const std::string second = "http://192.0.2.9/second.mp4";
  CppWrapper().AddHttpResource(QString::fromStdString(early));
  const int firstId = CppWrapper().AddHttpResource(QString::fromStdString(first));
  const int secondId = CppWrapper().AddHttpResource(QString::fromStdString(second));

  // A removal before setSwCB reaches nobody and is not kept for a later handler.
  headset.send(test::removeUrlsRequest({early}));
  ASSERT_TRUE(eventually([&] { return !urlRegistered(early); }));
  EventLog log;
  CppWrapper().setSwCB(log.handler());
  EXPECT_TRUE(log.events().empty());

  // Named twice, and once with a URL that nothing has: one event with the record's id.
  headset.send(test::removeUrlsRequest({first, first, "http://192.0.2.9/never.mp4"}));
  ASSERT_TRUE(log.waitForCount(1));
  ASSERT_TRUE(eventually([&] { return !urlRegistered(first); }));
  EXPECT_EQ(log.events(), (std::vector<std::pair<int32_t, int32_t>>{{1, firstId}}));
  EXPECT_TRUE(log.allOnThread(bridge::engineThreadHandles()[bridge::kReceiveThread]));

  // A replaced handler hears nothing more; an empty handler keeps none.
  EventLog later;
  CppWrapper().setSwCB(later.handler());
  headset.send(test::removeUrlsRequest({second}));
  ASSERT_TRUE(later.waitForCount(1));
  EXPECT_EQ(later.events(), (std::vector<std::pair<int32_t, int32_t>>{{1, secondId}}));
  EXPECT_EQ(log.events().size(), 1u);

  CppWrapper().setSwCB(nullptr);
  const std::string last = "http://192.0.2.9/last.mp4";
  CppWrapper().AddHttpResource(QString::fromStdString(last));
  headset.send(test::removeUrlsRequest({last}));
  ASSERT_TRUE(eventually([&] { return !urlRegistered(last); }));
  EXPECT_EQ(later.events().size(), 1u);
}

TEST_F(BridgeSessionTest, InvalidUtf8FromAHelloComesBackAsText) {
  startEngine();
  test::TestHeadset named(kEnginePort);
  greet(named, "visor-1", "Visor \xC3\xA9\xFE", 1);
  test::TestHeadset unnamed(kEnginePort);
  greet(unnamed, "visor-\xFF", "", 2);

  const QString replacement(QChar(0xFFFD));
  const QStringList guids = CppWrapper().GetAllDeviceGuid();
  EXPECT_EQ(guids,
            (QStringList{QStringLiteral("visor-1"), QStringLiteral("visor-") + replacement}));
  for (const QString& guid : guids) EXPECT_FALSE(guid.isNull());
  EXPECT_EQ(CppWrapper().GetDeviceName(QStringLiteral("visor-1")),
            QString::fromUtf8("Visor \xC3\xA9") + replacement + QStringLiteral(" IP:192.0.2.2"));

  // The text the application got back still names that headset.
  const QString invalid = guids[1];
  EXPECT_EQ(CppWrapper().GetDeviceName(invalid), QStringLiteral(" IP:192.0.2.2"));
  EXPECT_FALSE(CppWrapper().IsDisconnected(invalid));
  CppWrapper().BanDevice(invalid, true);
  EXPECT_TRUE(CppWrapper().IsBanned(invalid));
  EXPECT_FALSE(CppWrapper().IsBanned(QStringLiteral("visor-1")));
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

  startEngine();
  EXPECT_EQ(CppWrapper().addFileFolderResourceWithstrURL(QString::fromStdString(folder.string())),
            0);
  EXPECT_EQ(CppWrapper().AddHttpResource(QStringLiteral("http://192.0.2.9/stream.m3u8")), 1);

  test::TestHeadset headset(kEnginePort);
  headset.hello("quest-7", "Living room");

  // Catalogues arrive until one holds both the folder and the URL.
  const test::DecodedCatalogue catalogue =
      catalogueWhere(headset, [](const test::DecodedCatalogue& c) {
        return c.folders.size() == 1 && c.folders[0].size() == 2;
      });
  ASSERT_TRUE(catalogue.exact);
  ASSERT_EQ(catalogue.folders.size(), 1u);
  ASSERT_EQ(catalogue.folders[0].size(), 2u);
  const test::DecodedNode& root = catalogue.folders[0][0];
  const test::DecodedNode& clip = catalogue.folders[0][1];
  EXPECT_EQ(root.path, folder.string());
  EXPECT_EQ(root.isDir, 1);
  EXPECT_EQ(clip.name, "clip.mp4");
  EXPECT_EQ(clip.size, static_cast<int64_t>(content.size()));
  EXPECT_EQ(catalogue.urls, std::vector<std::string>{"http://192.0.2.9/stream.m3u8"});

  // The file, byte for byte (it fits into the first window).
  headset.send(test::openFileRequest(9, static_cast<int32_t>(clip.pathId), 0));
  std::vector<uint8_t> downloaded;
  while (downloaded.size() < content.size()) {
    const std::optional<test::FileData> data = headset.readFileData(15000);
    ASSERT_TRUE(data.has_value()) << "after " << downloaded.size() << " bytes";
    ASSERT_EQ(data->transferId, 9u);
    ASSERT_GT(data->count, 0);
    ASSERT_EQ(data->offset, static_cast<int64_t>(downloaded.size()));
    downloaded.insert(downloaded.end(), data->bytes.begin(), data->bytes.end());
  }
  EXPECT_TRUE(downloaded == content) << "the downloaded bytes differ";
  headset.send(test::closeFileRequest(9));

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
    const std::optional<test::Frame> frame = headset.readFrame(1000);
    noticed = frame && frame->type == kMessageBannedNotice && frame->body.empty();
  }
  EXPECT_TRUE(noticed) << "no banned notice";
  std::filesystem::remove_all(folder);
}

// A headset that stays connected is sent every edit the application makes, also one that
// leaves the catalogue's length as it was; a refresh that finds nothing new sends nothing.
TEST_F(BridgeSessionTest, EditsThatKeepTheCatalogueLengthArePushedToAConnectedHeadset) {
  char pattern[] = "/tmp/pontabo-bridge-edits-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::filesystem::path folder = pattern;
  std::ofstream(folder / "clip.mp4") << "frames";

  startEngine();
  const int folderId =
      CppWrapper().addFileFolderResourceWithstrURL(QString::fromStdString(folder.string()));
  const int urlId = CppWrapper().AddHttpResource(QStringLiteral("http://192.0.2.9/aaaa.mkv"));
  const int serverId = CppWrapper().AddMediaServerWithiProtocolType(
      QStringLiteral("FTP"), QStringLiteral("box"), QStringLiteral("ftp://192.0.2.9"), 21,
      QStringLiteral("UTF-8"));
  test::TestHeadset headset(kEnginePort);
  greet(headset, "quest-edits", "Quest", 1);
  test::DecodedCatalogue shown = catalogueWhere(headset, [](const test::DecodedCatalogue& c) {
    return c.folders.size() == 1 && c.folders[0].size() == 2 && c.urls.size() == 1 &&
           c.servers.size() == 1;
  });
  ASSERT_EQ(shown.servers.size(), 1u);

  const struct {
    const char* name;
    std::function<void()> edit;
    std::function<bool(const test::DecodedCatalogue&)> shows;
  } cases[] = {
      {"URL edited to one of the same length",
       [&] { CppWrapper().modHttpResource(urlId, QStringLiteral("http://192.0.2.9/bbbb.mkv")); },
       [](const test::DecodedCatalogue& c) {
         return c.urls == std::vector<std::string>{"http://192.0.2.9/bbbb.mkv"};
       }},
      {"server port 21 changed to 22",
       [&] {
         CppWrapper().modMediaSerWithID(serverId, 2, QStringLiteral("box"),
                                        QStringLiteral("ftp://192.0.2.9"), 22,
                                        QStringLiteral("UTF-8"));
       },
       [](const test::DecodedCatalogue& c) {
         return c.servers.size() == 1 && c.servers[0].port == 22;
       }},
      {"file renamed to a name of the same length, folder refreshed",
       [&] {
         std::filesystem::rename(folder / "clip.mp4", folder / "clap.mp4");
         CppWrapper().refreshFile(folderId);
       },
       [](const test::DecodedCatalogue& c) {
         return c.folders.size() == 1 && c.folders[0].size() == 2 &&
                c.folders[0][1].name == "clap.mp4";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.edit();
    const test::DecodedCatalogue pushed = catalogueWhere(headset, c.shows);
    if (!c.shows(pushed)) {
      ADD_FAILURE() << "the headset still shows the catalogue from before";
      continue;
    }
    EXPECT_TRUE(pushed.exact);
    EXPECT_EQ(pushed.length, shown.length) << "the edit keeps the catalogue's length";
    shown = pushed;
  }

  // Refreshed with nothing changed on disk. A scan reads the folder's times before it lists
  // the folder, which moves the access time the catalogue carries: the first refresh after
  // the rename takes that in (and may send it), the one after it finds nothing new and sends
  // nothing (path id 0 is listed nowhere: its open fails at once).
  const auto refreshAndWaitForTheScan = [&] {
    CppWrapper().refreshFile(folderId);
    return eventually([] {
      MutexLock lock(resourcesMutex);
      return catalogueUpToDate && !folderResources->front().cachedBlock.empty();
    });
  };
  ASSERT_TRUE(refreshAndWaitForTheScan());
  while (headset.readFrame(1500)) {
  }
  ASSERT_TRUE(refreshAndWaitForTheScan());
  EXPECT_TRUE(headset.quietThenAnswered(1500, 0));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace pontabo
