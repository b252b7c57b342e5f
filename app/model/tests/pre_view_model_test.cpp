// The shared model's start-up and its engine event handler, with the real engine (under
// netns-run) and a real credential store (run-with-keyring). The model exists once per
// process, so each scenario is its own CTest entry (the function name is the argument).

#include "pre_view_model.h"

#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CppWrapper.h"
#include "add_type.h"
#include "app_test_main.h"
#include "captured_stdout.h"
#include "engine_registry_view.h"
#include "engine_running.h"
#include "model_test_helpers.h"
#include "resource_adding.h"
#include "storage_manager.h"
#include "support/announcement_decoder.h"
#include "support/headset_receiver.h"
#include "support/test_headset.h"
#include "version_compare.h"
#include "version_server.h"

using pontabo::test::addressesOf;
using pontabo::test::registeredPathId;

namespace {

VideoListModelPtr stored(const QString& address, const QString& type) {
  return makeVideoListModel(QFileInfo(address).fileName(), {}, QStringLiteral("defaultVideo"),
                            address, type, {}, {}, {}, 999);
}

VideoListModelPtr storedURL(const QString& url) {
  return makeVideoListModel(url, {}, QStringLiteral("defaultUrlVideo"), url, AddType::kURL, {}, {},
                            {}, 999);
}

QString makeDir(const QTemporaryDir& dir, const QString& name) {
  const QString path = dir.filePath(name);
  QDir().mkpath(path);
  return path;
}

// Raises the engine event the way the receiver thread does: from another thread, with the
// engine's resource lock held. True when the handler returned without the main thread.
bool raiseFromEngineThread(int32_t event, int32_t value) {
  std::atomic<bool> returned{false};
  std::thread receiver([&] {
    pontabo::MutexLock lock(pontabo::resourcesMutex);
    PreViewModel::handleEngineEvent(event, value);
    returned = true;
  });
  receiver.join();  // the main thread runs no events meanwhile
  return returned;
}

// The next announcement that a headset hears, decoded; nothing within about 10 s.
std::optional<pontabo::test::Announcement> nextAnnouncement() {
  pontabo::test::HeadsetReceiver receiver;
  const auto deadline = pontabo::test::Clock::now() + std::chrono::seconds(10);
  while (pontabo::test::Clock::now() < deadline) {
    const auto datagram = receiver.receive(pontabo::test::Millis(500));
    if (!datagram) continue;
    if (auto announcement = pontabo::test::decodeAnnouncement(datagram->bytes)) return announcement;
  }
  return std::nullopt;
}

// A headset on the engine's own TCP port whose hello the engine has taken.
std::unique_ptr<pontabo::test::TestHeadset> greetedHeadset(const std::string& guid) {
  auto headset = std::make_unique<pontabo::test::TestHeadset>(uint16_t{20330});
  headset->hello(guid);
  const bool listed = pontabo::test::waitUntil(
      [&] { return CppWrapper().GetAllDeviceGuid().contains(QString::fromStdString(guid)); },
      10000);
  return listed ? std::move(headset) : nullptr;
}

}  // namespace

class PreViewModelTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    pontabo::test::clearSettings();
    QVERIFY(pontabo::CredentialStore().remove(StorageManager::kPasswordAccount));
  }

  void freshStore() {
    // Threads race for the first use; one instance, one start-up.
    std::vector<PreViewModel*> seen(6, nullptr);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (size_t i = 1; i < seen.size(); ++i) {
      threads.emplace_back([&, i] {
        ++ready;
        while (ready.load() < static_cast<int>(seen.size())) std::this_thread::yield();
        seen[i] = &PreViewModel::shared();
      });
    }
    ++ready;
    while (ready.load() < static_cast<int>(seen.size())) std::this_thread::yield();
    seen[0] = &PreViewModel::shared();
    for (auto& t : threads) t.join();
    for (auto* model : seen) QCOMPARE(model, seen[0]);

    PreViewModel& model = PreViewModel::shared();
    QCOMPARE(model.thread(), qApp->thread());
    QCOMPARE(model.currentPageIndex(), 0);
    QCOMPARE(model.windowHeight(), 520.0);
    QVERIFY(model.modelArray().isEmpty());
    QCOMPARE(model.newVersionAvail, false);
    QCOMPARE(CppWrapper().GetSelfName(), QHostInfo::localHostName());
    QCOMPARE(CppWrapper().GetSelfName(), QStringLiteral("pontabo-test"));
    QCOMPARE(CppWrapper().GetPassword(), QString());
    QCOMPARE(CppWrapper().IsDeletable(), false);
    QVERIFY(pontabo::test::waitUntilAllEngineThreadsRun());
    // What a headset hears from the engine.
    const auto announcement = nextAnnouncement();
    QVERIFY(announcement.has_value());
    QCOMPARE(announcement->name, std::string("pontabo-test"));
    QCOMPARE(announcement->password, std::string());
    QCOMPARE(announcement->deletable, 0);
    // Nothing was taken over or written for the password.
    QCOMPARE(pontabo::CredentialStore().read(StorageManager::kPasswordAccount).status,
             pontabo::CredentialStore::ReadStatus::Missing);

    // The properties announce their changes.
    QSignalSpy height(&model, &PreViewModel::windowHeightChanged);
    QSignalSpy page(&model, &PreViewModel::currentPageIndexChanged);
    QSignalSpy before(&model, &PreViewModel::willChange);
    QVERIFY(model.setProperty("windowHeight", 600.0));
    QVERIFY(model.setProperty("currentPageIndex", 2));
    QCOMPARE(height.count(), 1);
    QCOMPARE(page.count(), 1);
    QCOMPARE(before.count(), 2);
    QCOMPARE(model.property("windowHeight").toDouble(), 600.0);
  }

  void storedStateComesBack() {
    QTemporaryDir dir;
    const QString a = makeDir(dir, QStringLiteral("A"));
    const QString b = makeDir(dir, QStringLiteral("B"));
    const QString file = dir.filePath(QStringLiteral("c.mp4"));
    QFile(file).open(QIODevice::WriteOnly);
    {
      StorageManager storage;
      storage.saveResources({stored(file, AddType::kFile)}, AddType::kFile);
      storage.saveResources({stored(a, AddType::kFolder), stored(b, AddType::kFolder)},
                            AddType::kFolder);
      storage.saveResources({storedURL(QStringLiteral("http://192.0.2.9/v.mp4"))}, AddType::kURL);
      storage.userDefaults.setValue(StorageKey::kDeviceID, QStringLiteral("Study"));
      storage.userDefaults.setValue(StorageKey::kAllowDelete, true);
      storage.userDefaults.setValue(StorageKey::kLegacyPassword, QStringLiteral("old42"));
      storage.userDefaults.sync();
    }
    // The version document names a newer version.
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    QVERIFY(pontabo::test::makeCertificate(
        cert, key,
        {QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
         QStringLiteral("subjectAltName=IP:127.0.0.1")}));
    pontabo::test::trustOnlyInThisProcess(cert);
    pontabo::test::VersionServer server;
    QVERIFY(server.start(cert, key));
    server.body = R"({"version":"1.0.0.3"})";
    VersionCompare::useWebHostForTests(server.host());

    PreViewModel& model = PreViewModel::shared();
    QCOMPARE(model.newVersionAvail, false);  // the start-up does not wait for the answer
    QCOMPARE(addressesOf(model.modelArray()), (QStringList{a, b, file}));
    for (const auto& r : model.modelArray()) {
      QCOMPARE(r->lID, registeredPathId(r->address));
      QVERIFY(r->lID != 999);
    }
    QCOMPARE(CppWrapper().GetSelfName(), QStringLiteral("Study"));
    QCOMPARE(CppWrapper().GetPassword(), QStringLiteral("old42"));
    QCOMPARE(CppWrapper().IsDeletable(), true);
    const auto announcement = nextAnnouncement();
    QVERIFY(announcement.has_value());
    QCOMPARE(announcement->name, std::string("Study"));
    QCOMPARE(announcement->password, std::string("old42"));
    QCOMPARE(announcement->deletable, 1);
    StorageManager storage;
    QVERIFY(!storage.userDefaults.contains(StorageKey::kLegacyPassword));
    QCOMPARE(storage.loadPassword(), QStringLiteral("old42"));
    const VideoList urls = storage.loadResources(AddType::kURL);
    QCOMPARE(urls.size(), 1);
    QVERIFY(urls.first()->lID != 999);
    QTRY_VERIFY_WITH_TIMEOUT(model.newVersionAvail, 30000);
    QCOMPARE(server.requests.size(), 1);
  }

  void engineRemovesURLs() {
    const QStringList addresses{QStringLiteral("http://192.0.2.9/1.mp4"),
                                QStringLiteral("http://192.0.2.9/2.mp4"),
                                QStringLiteral("http://192.0.2.9/3.mp4")};
    VideoList list;
    for (const QString& address : addresses) list << storedURL(address);
    {
      StorageManager storage;
      storage.saveResources(list, AddType::kURL);
      storage.userDefaults.setValue(StorageKey::kAllowDelete, true);
      storage.userDefaults.sync();
    }

    pontabo::test::CapturedStdout out;
    PreViewModel& model = PreViewModel::shared();
    // The build's web host does not resolve in the test's namespaces.
    QTRY_VERIFY_WITH_TIMEOUT(out.text().contains("Error fetching update information: "), 30000);
    out.restore();
    QCOMPARE(model.newVersionAvail, false);
    QVERIFY(pontabo::test::waitUntilAllEngineThreadsRun());
    const auto headset = greetedHeadset("quest-7");
    QVERIFY(headset != nullptr);

    // The URL tab shows: the second record leaves the visible and the stored list.
    model.setCurrentPageIndex(1);
    model.setModelArray(loadResourceModels(AddType::kURL));
    const qint64 second = model.modelArray().at(1)->lID;
    QThread* changedOn = nullptr;
    connect(&model, &PreViewModel::modelArrayChanged, this,
            [&] { changedOn = QThread::currentThread(); });
    {
      pontabo::test::CapturedStdout line;
      headset->send(pontabo::test::removeUrlsRequest({addresses[1].toStdString()}));
      QTRY_COMPARE_WITH_TIMEOUT(model.modelArray().size(), 2, 10000);
      QTRY_VERIFY_WITH_TIMEOUT(line.text().contains('\n'), 10000);
      line.restore();
      QCOMPARE(line.text(), QStringLiteral("1, %1\n").arg(second).toUtf8());
    }
    QCOMPARE(changedOn, qApp->thread());
    QCOMPARE(addressesOf(model.modelArray()), (QStringList{addresses[0], addresses[2]}));
    QCOMPARE(addressesOf(StorageManager().loadResources(AddType::kURL)),
             (QStringList{addresses[0], addresses[2]}));

    // The Local tab shows: the visible list stays, the stored list loses the record.
    model.setCurrentPageIndex(0);
    model.setModelArray({});
    headset->send(pontabo::test::removeUrlsRequest({addresses[2].toStdString()}));
    QTRY_COMPARE_WITH_TIMEOUT(StorageManager().loadResources(AddType::kURL).size(), 1, 10000);
    QVERIFY(model.modelArray().isEmpty());
    QCOMPARE(addressesOf(StorageManager().loadResources(AddType::kURL)), QStringList{addresses[0]});

    // The handler only queues: with the engine's lock held on another thread it returns, and
    // the main thread applies the change later.
    model.setCurrentPageIndex(1);
    model.setModelArray(loadResourceModels(AddType::kURL));
    const qint64 first = model.modelArray().at(0)->lID;
    QVERIFY(raiseFromEngineThread(1, static_cast<int32_t>(first)));
    QCOMPARE(model.modelArray().size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(model.modelArray().isEmpty(), 10000);
    QVERIFY(StorageManager().loadResources(AddType::kURL).isEmpty());

    // An unknown id rewrites the stored list unchanged (here: without the blank in front).
    StorageManager().saveResources({storedURL(addresses[0])}, AddType::kURL);
    StorageManager().userDefaults.setValue(
        StorageKey::kNetURLs,
        QStringLiteral(" ") + StorageManager().userDefaults.value(StorageKey::kNetURLs).toString());
    const QString before = StorageManager().userDefaults.value(StorageKey::kNetURLs).toString();
    pontabo::test::CapturedStdout unknown;
    QVERIFY(raiseFromEngineThread(1, 424242));
    QTRY_VERIFY_WITH_TIMEOUT(unknown.text().contains("1, 424242\n"), 10000);
    unknown.restore();
    const QString after = StorageManager().userDefaults.value(StorageKey::kNetURLs).toString();
    QCOMPARE(after, before.trimmed());
    QCOMPARE(addressesOf(StorageManager().loadResources(AddType::kURL)), QStringList{addresses[0]});
  }
};

PONTABO_QT_TEST_MAIN(PreViewModelTest)
#include "pre_view_model_test.moc"
