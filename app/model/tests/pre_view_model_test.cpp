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
#include "engine_headset.h"
#include "engine_registry_view.h"
#include "engine_running.h"
#include "keyring_control.h"
#include "maker_web_pages.h"
#include "model_test_helpers.h"
#include "record_json.h"
#include "resource_adding.h"
#include "storage_manager.h"
#include "support/announcement_decoder.h"
#include "support/headset_receiver.h"
#include "support/test_headset.h"
#include "version_compare.h"
#include "version_server.h"

using pontabo::test::addressesOf;
using pontabo::test::catalogueIdOf;
using pontabo::test::greetedHeadset;
using pontabo::test::nextAnnouncement;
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



}  // namespace

class PreViewModelTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    pontabo::test::clearSettings();
    QVERIFY(pontabo::test::removeItem(StorageManager::kPasswordAccount));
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
    QTRY_VERIFY_WITH_TIMEOUT(model.deletion().passwordRead(), 30000);
    QVERIFY(!model.deletion().passwordUnreadable());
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
    QCOMPARE(pontabo::test::readItem(StorageManager::kPasswordAccount).status,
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
    QTRY_VERIFY_WITH_TIMEOUT(model.deletion().passwordRead(), 30000);
    QCOMPARE(CppWrapper().GetPassword(), QStringLiteral("old42"));
    QCOMPARE(CppWrapper().IsDeletable(), true);
    QCOMPARE(model.deletion().storedPassword(), QStringLiteral("old42"));
    QVERIFY(model.deletion().deletingAllowed());
    const auto announcement = nextAnnouncement();
    QVERIFY(announcement.has_value());
    QCOMPARE(announcement->name, std::string("Study"));
    QCOMPARE(announcement->password, std::string("old42"));
    QCOMPARE(announcement->deletable, 1);
    StorageManager storage;
    QTRY_VERIFY_WITH_TIMEOUT(!StorageManager().userDefaults.contains(StorageKey::kLegacyPassword),
                             30000);
    QCOMPARE(pontabo::test::storedPasswordItem(), QStringLiteral("old42"));
    const VideoList urls = storage.loadResources(AddType::kURL);
    QCOMPARE(urls.size(), 1);
    QVERIFY(urls.first()->lID != 999);
    QTRY_VERIFY_WITH_TIMEOUT(model.newVersionAvail, 30000);
    QCOMPARE(server.requests.size(), 1);
  }

  // A real name holding "%20" was decoded once when it was added; at each start it is
  // registered as stored, not decoded again into another name.
  void percentNamesSurviveRestarts() {
    QTemporaryDir dir;
    const QString folder = makeDir(dir, QStringLiteral("Films%20Old"));
    const QString file = dir.filePath(QStringLiteral("Movie%20Name.mkv"));
    makeDir(dir, QStringLiteral("Films Old"));  // what a second decoding would name
    QFile(file).open(QIODevice::WriteOnly);
    QFile(dir.filePath(QStringLiteral("Movie Name.mkv"))).open(QIODevice::WriteOnly);
    QCOMPARE(addressesOf(addResources({QUrl::fromLocalFile(folder)}, AddType::kFolder)),
             QStringList{folder});
    QCOMPARE(addressesOf(addResources({QUrl::fromLocalFile(file)}, AddType::kFile)),
             QStringList{file});

    pontabo::test::CapturedStdout out;
    const PreViewModel& model = PreViewModel::shared();  // the first restart
    const VideoList second = reloadStoredResources();    // and the second
    out.restore();
    QVERIFY2(!out.text().contains("不存在"), out.text().constData());
    for (const VideoList& local : {model.modelArray(), second}) {
      QCOMPARE(addressesOf(local), (QStringList{folder, file}));
      QCOMPARE(pontabo::test::namesOf(local),
               (QStringList{QStringLiteral("Films%20Old"), QStringLiteral("Movie%20Name.mkv")}));
    }
    QCOMPARE(second.at(0)->lID, registeredPathId(folder));
    QCOMPARE(second.at(1)->lID, registeredPathId(file));
    QCOMPARE(registeredPathId(dir.filePath(QStringLiteral("Films Old"))), qint64{-2});
    QCOMPARE(registeredPathId(dir.filePath(QStringLiteral("Movie Name.mkv"))), qint64{-2});
    QCOMPARE(addressesOf(loadResourceModels(AddType::kFile)), (QStringList{folder, file}));
  }

  // A locked keyring is a failed read: the old settings password is not taken over, the item
  // and the key stay, the engine gets no password and deleting stays off for the run, until
  // a password is committed: the engine then has it and deleting follows the stored flag.
  void lockedKeyringKeepsDeletingOff() {
    QVERIFY(pontabo::test::writeItem(StorageManager::kPasswordAccount, QStringLiteral("real1")));
    QTemporaryDir dir;
    const QString shared = makeDir(dir, QStringLiteral("Shared"));
    const QString doomed = shared + QStringLiteral("/doomed.mp4");
    QFile(doomed).open(QIODevice::WriteOnly);
    {
      StorageManager storage;
      storage.saveResources({stored(shared, AddType::kFolder)}, AddType::kFolder);
      storage.userDefaults.setValue(StorageKey::kAllowDelete, true);
      storage.userDefaults.setValue(StorageKey::kLegacyPassword, QStringLiteral("old42"));
      storage.userDefaults.sync();
    }
    QVERIFY(pontabo::test::lockDefaultCollection());
    QCOMPARE(pontabo::test::readItem(StorageManager::kPasswordAccount).status,
             pontabo::CredentialStore::ReadStatus::Failed);

    pontabo::test::CapturedStdout out;
    DeletionSettings& deletion = PreViewModel::shared().deletion();
    QTRY_VERIFY_WITH_TIMEOUT(deletion.passwordRead(), 30000);
    out.restore();
    QVERIFY2(out.text().contains("The password could not be read from the credential store: "
                                 "deleting is off for this run.\n"),
             out.text().constData());
    QVERIFY(deletion.passwordUnreadable());
    QVERIFY(!deletion.deletingAllowed());
    QCOMPARE(deletion.storedPassword(), QString());
    QCOMPARE(CppWrapper().GetPassword(), QString());
    QCOMPARE(CppWrapper().IsDeletable(), false);
    QVERIFY(pontabo::test::waitUntilAllEngineThreadsRun());
    const auto announcement = nextAnnouncement();
    QVERIFY(announcement.has_value());
    QCOMPARE(announcement->password, std::string());
    QCOMPARE(announcement->deletable, 0);
    StorageManager storage;
    QCOMPARE(storage.userDefaults.value(StorageKey::kLegacyPassword).toString(),
             QStringLiteral("old42"));
    QCOMPARE(storage.allowDelete(), true);

    // A headset's delete request is refused; the same request deletes once a password is
    // committed, which the locked store does not take.
    const auto headset = greetedHeadset("quest-3");
    QVERIFY(headset != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(catalogueIdOf(doomed) > 0, 10000);
    const auto id = static_cast<int32_t>(catalogueIdOf(doomed));
    headset->send(pontabo::test::deleteFilesRequest({id}));
    QTest::qWait(1000);
    QVERIFY(QFile::exists(doomed));
    QSignalSpy changed(&deletion, &DeletionSettings::deletingAllowedChanged);
    deletion.commitPassword(QStringLiteral("new5"));
    QCOMPARE(CppWrapper().GetPassword(), QStringLiteral("new5"));
    QCOMPARE(CppWrapper().IsDeletable(), true);
    QVERIFY(deletion.deletingAllowed());
    QCOMPARE(changed.count(), 1);
    headset->send(pontabo::test::deleteFilesRequest({id}));
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(doomed), 10000);
    QTest::qWait(1000);  // the write has been refused by now
    QCOMPARE(deletion.storedPassword(), QString());

    // The item is the one stored before, unchanged.
    QVERIFY(pontabo::test::unlockDefaultCollection("testpw"));
    const auto item = pontabo::test::readItem(StorageManager::kPasswordAccount);
    QCOMPARE(item.status, pontabo::CredentialStore::ReadStatus::Found);
    QCOMPARE(item.text, QStringLiteral("real1"));
  }

  // A slow store: the start-up does not wait for it. Until it answers the engine has no
  // password and deleting is off; then both come as stored.
  void slowStoreHoldsDeletingOffUntilItAnswers() {
    QVERIFY(pontabo::test::writeItem(StorageManager::kPasswordAccount, QStringLiteral("slow1")));
    {
      StorageManager storage;
      storage.userDefaults.setValue(StorageKey::kAllowDelete, true);
      storage.userDefaults.setValue(StorageKey::kDeviceID, QStringLiteral("Den"));
      storage.userDefaults.sync();
    }
    pontabo::test::PausedSecretService daemon;
    QVERIFY(daemon.pause());
    PreViewModel& model = PreViewModel::shared();
    QCOMPARE(CppWrapper().GetSelfName(), QStringLiteral("Den"));
    QVERIFY(!model.deletion().passwordRead());
    QCOMPARE(CppWrapper().GetPassword(), QString());
    QCOMPARE(CppWrapper().IsDeletable(), false);
    QVERIFY(!model.deletion().deletingAllowed());
    QTest::qWait(500);
    QVERIFY(!model.deletion().passwordRead());
    QCOMPARE(CppWrapper().IsDeletable(), false);

    QSignalSpy read(&model.deletion(), &DeletionSettings::passwordReadFinished);
    daemon.resume();
    QVERIFY(read.wait(30000));
    QCOMPARE(model.deletion().storedPassword(), QStringLiteral("slow1"));
    QCOMPARE(CppWrapper().GetPassword(), QStringLiteral("slow1"));
    QCOMPARE(CppWrapper().IsDeletable(), true);
    QVERIFY(model.deletion().deletingAllowed());
  }

  // A stored list that does not read is kept aside before the start-up replaces it.
  void unreadableListIsKeptAside() {
    QTemporaryDir dir;
    const QString good = makeDir(dir, QStringLiteral("Good"));
    VideoList folders{stored(good, AddType::kFolder)};
    const QString folderText =
        QString::fromUtf8(encodeRecordList(folders)).replace(QStringLiteral("\"lID\":999"),
                                                             QStringLiteral("\"lID\":\"999\""));
    const QString urlText = QStringLiteral("[{\"name\":\"a\x01\"}]");
    {
      StorageManager storage;
      storage.userDefaults.setValue(StorageKey::kLocalFolders, folderText);
      storage.userDefaults.setValue(StorageKey::kNetURLs, urlText);
      storage.saveResources({}, AddType::kServer);
      storage.userDefaults.sync();
    }
    const PreViewModel& model = PreViewModel::shared();
    QVERIFY(model.modelArray().isEmpty());  // reading stays strict
    const pontabo::SettingsStore settings;
    QCOMPARE(settings.value(StorageKey::kLocalFolders).toString(), QStringLiteral("[]"));
    QCOMPARE(settings.value(StorageKey::unreadableCopyOf(StorageKey::kLocalFolders)).toString(),
             folderText);
    QCOMPARE(settings.value(StorageKey::kNetURLs).toString(), QStringLiteral("[]"));
    QCOMPARE(settings.value(StorageKey::unreadableCopyOf(StorageKey::kNetURLs)).toString(),
             urlText);
    // A list that read (or was absent) has no copy.
    QVERIFY(!settings.contains(StorageKey::unreadableCopyOf(StorageKey::kServers)));
    QVERIFY(!settings.contains(StorageKey::unreadableCopyOf(StorageKey::kLocalFiles)));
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
    if (makerWebHost().isEmpty()) {
      // No web host: the update check asks nothing and prints nothing.
      QTest::qWait(300);
      out.restore();
      QCOMPARE(out.text(), QByteArray());
    } else {
      // The build's web host does not resolve in the test's namespaces.
      QTRY_VERIFY_WITH_TIMEOUT(out.text().contains("Error fetching update information: "),
                               30000);
      out.restore();
    }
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
