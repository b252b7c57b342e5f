// Adding files, folders, URLs and servers with real files and the real engine registry
// (run under netns-run: registering opens nothing, but the engine is the engine).

#include "resource_adding.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <string>

#include "add_type.h"
#include "app_test_main.h"
#include "captured_stdout.h"
#include "engine_registry_view.h"
#include "engine_state.h"
#include "model_test_helpers.h"
#include "mutex.h"
#include "storage_manager.h"

namespace {

// The default id of 999 plays an id left over from an earlier run. Tests that reload such a record
// can then tell whether the id was replaced by the one the engine gave.
VideoListModelPtr storedRecord(const QString& name, const QString& address, const QString& type,
                               qint64 staleId = 999) {
  return makeVideoListModel(name, {}, QStringLiteral("defaultVideo"), address, type, {}, {}, {},
                            staleId);
}

}  // namespace

using pontabo::test::addressesOf;
using pontabo::test::clearSettings;
using pontabo::test::namesOf;
using pontabo::test::registeredPathId;

// Drives the adding and reloading functions against files in a temporary directory, the stored
// lists and the engine's own registry. After a call, a test compares three things: the returned
// records, what a new StorageManager loads, and the ids the registry holds. Settings and directory
// are renewed before each test, but the registry is not reset here, so tests that count its
// entries take the count beforehand and compare the difference.
class ResourceAddingTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before each test function and before each data row, so the rows do not see
  // one another's stored lists or files.
  void init() {
    clearSettings();
    // Replacing the pointer destroys the previous QTemporaryDir, which deletes the files of the
    // test before.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
  }

  void folderWithEncodedBlankAndTrailingSlash() {
    const QString folder = makeDir(QStringLiteral("My Films"));
    const QUrl url = QUrl::fromLocalFile(folder + u'/');
    // Checks the input itself: the URL must really carry an encoded blank and the closing slash,
    // or the test would prove nothing about them.
    QVERIFY(url.toString(QUrl::FullyEncoded).contains(QStringLiteral("My%20Films/")));
    const VideoList added = addResources({url}, AddType::kFolder);
    QCOMPARE(added.size(), 1);
    const auto& r = added.first();
    QCOMPARE(r->name, QStringLiteral("My Films"));
    // The address is decoded but keeps its slash, while the name is the last folder without it:
    // ".../My%20Films/" gives the name "My Films".
    QCOMPARE(r->address, folder + u'/');
    QCOMPARE(r->type, AddType::kFolder);
    QCOMPARE(r->imageName, QStringLiteral("defaultFolder"));
    QVERIFY(r->image.isEmpty() && r->domain.isEmpty() && r->port.isEmpty() && r->coding.isEmpty());
    // The registry is asked for the exact address, slash included, since that is the text the
    // folder was registered under.
    QCOMPARE(r->lID, registeredPathId(folder + u'/'));
    // A new StorageManager reads the list back, so the record was stored and not merely returned.
    QCOMPARE(addressesOf(StorageManager().loadResources(AddType::kFolder)),
             QStringList{folder + u'/'});
  }

  void fileIcons_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("icon");
    QTest::newRow("ISO in capitals") << QStringLiteral("Disc.ISO") << QStringLiteral("bluray");
    QTest::newRow("SRT in capitals") << QStringLiteral("talk.SRT") << QStringLiteral("subtitle");
    QTest::newRow("ass") << QStringLiteral("talk.ass") << QStringLiteral("subtitle");
    QTest::newRow("Sup") << QStringLiteral("talk.Sup") << QStringLiteral("subtitle");
    QTest::newRow("mkv") << QStringLiteral("film.mkv") << QStringLiteral("defaultVideo");
    // The suffix has to come from the last path component. Looking for ".iso" anywhere in the path
    // would give this file the disc icon.
    QTest::newRow("dotted folder, mp4")
        << QStringLiteral("a.iso.d/film.mp4") << QStringLiteral("defaultVideo");
  }
  void fileIcons() {
    QFETCH(QString, fileName);
    QFETCH(QString, icon);
    const QString path = makeFile(fileName);
    const VideoList added = addFileResources({path});
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.first()->imageName, icon);
    QCOMPARE(added.first()->type, AddType::kFile);
    QCOMPARE(added.first()->name, QFileInfo(path).fileName());
    QCOMPARE(added.first()->lID, registeredPathId(path));
  }

  void sameNameInAnotherFolderIsDropped_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("same text") << QStringLiteral("clip.mp4") << QStringLiteral("clip.mp4");
    // Composed and decomposed é are canonically equivalent.
    QTest::newRow("canonically equal")
        << QStringLiteral("Caf\u00e9.mp4") << QStringLiteral("Cafe\u0301.mp4");
  }
  void sameNameInAnotherFolderIsDropped() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    // Separate subfolders let both files exist under one name, so their paths differ and only the
    // names can collide.
    const QString a = makeFile(QStringLiteral("a/") + first);
    const QString b = makeFile(QStringLiteral("b/") + second);
    QCOMPARE(addResources({QUrl::fromLocalFile(a)}, AddType::kFile).size(), 1);
    // The raw stored text is kept, so the comparison after the second call notices a change in any
    // member and not just in the number of records.
    const QString storedBefore =
        StorageManager().userDefaults.value(StorageKey::kLocalFiles).toString();
    QVERIFY(addResources({QUrl::fromLocalFile(b)}, AddType::kFile).isEmpty());
    QCOMPARE(StorageManager().userDefaults.value(StorageKey::kLocalFiles).toString(), storedBefore);
    QVERIFY(registeredPathId(b) >= 0);  // the engine keeps the registration
    // A new name is appended after the stored ones.
    const QString c = makeFile(QStringLiteral("b/other.mp4"));
    QCOMPARE(namesOf(addResources({QUrl::fromLocalFile(c)}, AddType::kFile)),
             QStringList{QStringLiteral("other.mp4")});
    // The dropped file b is missing between a and c although the engine has registered it: the
    // stored list and the registry may differ.
    QCOMPARE(addressesOf(StorageManager().loadResources(AddType::kFile)), (QStringList{a, c}));
  }

  void missingPathsPrintAndAreSkipped() {
    const QString file = makeFile(QStringLiteral("here.mp4"));
    // Output is captured only around the two calls. It is restored before the checks so that Qt
    // Test's own messages go to the real standard output.
    pontabo::test::CapturedStdout out;
    const VideoList folders = addFolderResources({dir_->filePath(QStringLiteral("gone"))});
    // The missing path comes first, so the existing file is returned only if the loop goes on
    // after a path that is not there.
    const VideoList files = addFileResources({dir_->filePath(QStringLiteral("gone.mp4")), file});
    out.restore();
    QVERIFY(folders.isEmpty());
    QCOMPARE(addressesOf(files), QStringList{file});
    // One line for each missing path, in the order of the calls: the first says that the folder
    // does not exist, the second that the file does not.
    QCOMPARE(QString::fromUtf8(out.text()), QStringLiteral("文件夹不存在\n文件不存在\n"));
  }

  void invalidPercentEncodingIsUsedAsItStands_data() {
    QTest::addColumn<QString>("name");
    // The two characters after the percent sign are a blank and "p", which are not hex digits. The
    // other rows have one character or none after it.
    QTest::newRow("bare percent and blank") << QStringLiteral("100% pure");
    QTest::newRow("percent at the end") << QStringLiteral("cut%");
    QTest::newRow("percent and one digit") << QStringLiteral("x%4");
  }
  void invalidPercentEncodingIsUsedAsItStands() {
    QFETCH(QString, name);
    const QString folder = makeDir(name);
    // The real folder name contains the percent sign, so a changed path would point to a folder
    // that does not exist.
    QCOMPARE(percentDecodedPath(folder), folder);
    StorageManager().saveResources({storedRecord(name, folder, AddType::kFolder)},
                                   AddType::kFolder);
    // The same rule seen through a reload: the folder is found on disk and stays in the list only
    // if its stored address was left as it was.
    const VideoList local = reloadStoredResources();
    QCOMPARE(addressesOf(local), QStringList{folder});
    QCOMPARE(local.first()->name, name);
    QCOMPARE(local.first()->lID, registeredPathId(folder));
  }

  void percentDecoding_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("blank") << QStringLiteral("/a%20b") << QStringLiteral("/a b");
    // The bytes c3 a9 are one character in UTF-8, so the escapes must be gathered as bytes before
    // they are turned into text.
    QTest::newRow("lower-case hex, UTF-8")
        << QStringLiteral("/caf%c3%a9") << QStringLiteral("/caf\u00e9");
    // Decoding is done once: "%25" becomes "%", and the result is not read again as the start of
    // another escape.
    QTest::newRow("encoded percent") << QStringLiteral("/100%25") << QStringLiteral("/100%");
    // The escape is well formed, but the byte FF occurs in no UTF-8 text, so the path is returned
    // undecoded instead of with a replacement character.
    QTest::newRow("not UTF-8") << QStringLiteral("/x%FF") << QStringLiteral("/x%FF");
    QTest::newRow("not hex") << QStringLiteral("/x%zz") << QStringLiteral("/x%zz");
    QTest::newRow("already decoded") << QStringLiteral("/電影") << QStringLiteral("/電影");
  }
  void percentDecoding() {
    QFETCH(QString, path);
    QFETCH(QString, decoded);
    QCOMPARE(percentDecodedPath(path), decoded);
  }

  void reloadRegistersEverythingAgainInOrder() {
    const QString f1 = makeDir(QStringLiteral("one"));
    // The folder to be lost sits between the two that stay, so the test shows both that it is
    // skipped and that the order of the others holds.
    const QString gone = makeDir(QStringLiteral("gone"));
    const QString f2 = makeDir(QStringLiteral("two"));
    const QString file = makeFile(QStringLiteral("three.mkv"));
    StorageManager storage;
    storage.saveResources({storedRecord(QStringLiteral("one"), f1, AddType::kFolder),
                           storedRecord(QStringLiteral("gone"), gone, AddType::kFolder),
                           storedRecord(QStringLiteral("two"), f2, AddType::kFolder)},
                          AddType::kFolder);
    storage.saveResources({storedRecord(QStringLiteral("three.mkv"), file, AddType::kFile)},
                          AddType::kFile);
    // Removed only after its record was saved, which leaves a stored address with nothing behind
    // it.
    QVERIFY(QDir(gone).removeRecursively());

    pontabo::test::CapturedStdout out;
    const VideoList local = reloadStoredResources();
    out.restore();
    QCOMPARE(QString::fromUtf8(out.text()), QStringLiteral("文件夹不存在\n"));
    // Folders come before files in the result, each group in its stored order.
    QCOMPARE(addressesOf(local), (QStringList{f1, f2, file}));
    // None of the ids may still be the 999 that storedRecord put in.
    for (const auto& r : local) QCOMPARE(r->lID, registeredPathId(r->address));
    // The missing folder also leaves the stored list, so a later reload would not meet it again.
    QCOMPARE(addressesOf(StorageManager().loadResources(AddType::kFolder)), (QStringList{f1, f2}));
    const VideoList files = StorageManager().loadResources(AddType::kFile);
    QCOMPARE(files.size(), 1);
    QCOMPARE(files.first()->lID, registeredPathId(file));
    // For the file tag loadResourceModels returns folders and files together, whereas
    // loadResources with the same tag gave just the one file above.
    QCOMPARE(addressesOf(loadResourceModels(AddType::kFile)), (QStringList{f1, f2, file}));
  }

  void storedURLsWithTheSameAddressBothStay() {
    const QString address = QStringLiteral("http://192.0.2.9/a.mp4");
    auto first = storedRecord(QStringLiteral("old name"), address, AddType::kURL);
    auto second = storedRecord(QStringLiteral("other"), address, AddType::kURL);
    StorageManager().saveResources({first, second}, AddType::kURL);
    // The registry outlives single tests, so the count is taken now and only the increase is
    // checked.
    const size_t urlsBefore = pontabo::test::registeredUrlCount();
    // The reload returns local files and folders only; what became of the URLs is read from
    // storage.
    QVERIFY(reloadStoredResources().isEmpty());
    const VideoList urls = StorageManager().loadResources(AddType::kURL);
    QCOMPARE(urls.size(), 2);
    // Both titles, "old name" and "other", are replaced by the address, while the two records stay
    // separate.
    QCOMPARE(namesOf(urls), (QStringList{address, address}));
    // Equal addresses share one registration and so one id. Nothing here makes ids unique within a
    // stored list.
    QCOMPARE(urls.at(0)->lID, urls.at(1)->lID);
    QVERIFY(urls.at(0)->lID != 999);
    QCOMPARE(urls.at(0)->imageName, QStringLiteral("defaultUrlVideo"));
    QCOMPARE(addressesOf(loadResourceModels(AddType::kURL)), (QStringList{address, address}));
    // The engine's list is read directly below, so its mutex is held for that. It is taken after
    // the reload and the storage calls have finished.
    pontabo::MutexLock lock(pontabo::resourcesMutex);
    QCOMPARE(pontabo::urlResources->size(), urlsBefore + 1);  // registered once
    // QCOMPARE needs the same type on both sides; the braces widen the id and would not compile if
    // that could lose bits.
    QCOMPARE(qint64{pontabo::urlResources->back().id}, urls.at(0)->lID);
  }

  void storedServersAreRegisteredWithTheirTitle() {
    auto ftp = makeServerModel(QStringLiteral("nas"), QStringLiteral("192.0.2.7"),
                               AddType::kServerFTP, QStringLiteral("GBK"), QStringLiteral("2121"),
                               QStringLiteral("UTF-8"), 999);
    // The port is stored as text and becomes a number at registration: "+443" is expected as 443.
    auto webdavs = makeServerModel(QStringLiteral("cloud"), QStringLiteral("dav.test"),
                                   AddType::kServerWebDAVS, QString(), QStringLiteral("+443"),
                                   QStringLiteral("UTF-8"), 999);
    // "44x" is not a number as a whole. The server is still registered, with port 0, and not with
    // the 44 at its start.
    auto badPort = makeServerModel(QStringLiteral("odd"), QStringLiteral("192.0.2.8"),
                                   AddType::kServerSMB, QStringLiteral("WORK"),
                                   QStringLiteral("44x"), QStringLiteral("UTF-8"), 999);
    QCOMPARE(ftp->imageName, QStringLiteral("defaultFTP"));
    QCOMPARE(webdavs->imageName, QStringLiteral("defaultWebDAVS"));
    // Three protocols go into one list under the general server tag; the records' own types tell
    // them apart afterwards.
    StorageManager().saveResources({ftp, webdavs, badPort}, AddType::kServer);
    const size_t serversBefore = pontabo::test::registeredServerCount();
    QVERIFY(reloadStoredResources().isEmpty());

    const VideoList servers = StorageManager().loadResources(AddType::kServer);
    QCOMPARE(servers.size(), 3);
    pontabo::MutexLock lock(pontabo::resourcesMutex);
    // This check also guards the loop below: on failure the slot returns, so the index cannot run
    // past the three entries of expected.
    QCOMPARE(pontabo::mediaServers->size(), serversBefore + 3);
    // The three registered now, in stored order.
    const std::vector<pontabo::MediaServerResource> engine(
        pontabo::mediaServers->begin() + static_cast<std::ptrdiff_t>(serversBefore),
        pontabo::mediaServers->end());
    // Each entry pairs with the record saved at the same position: protocol 2 for FTP, 5 for
    // WebDAVS and 1 for SMB. The domain field carries what was given as domain, here "GBK" and
    // "WORK", and is empty for the null string.
    const struct {
      int32_t protocol;
      const char* name;
      const char* url;
      int32_t port;
      const char* domain;
    } expected[] = {{2, "nas", "192.0.2.7", 2121, "GBK"},
                    {5, "cloud", "dav.test", 443, ""},
                    {1, "odd", "192.0.2.8", 0, "WORK"}};
    for (size_t i = 0; i < engine.size(); ++i) {
      QCOMPARE(engine[i].protocol, expected[i].protocol);
      QCOMPARE(engine[i].name, std::string(expected[i].name));
      QCOMPARE(engine[i].url, std::string(expected[i].url));
      QCOMPARE(engine[i].port, expected[i].port);
      QCOMPARE(engine[i].domain, std::string(expected[i].domain));
      // The stored record must hold the id of its own engine entry, which also ties the order of
      // the two lists together.
      QCOMPARE(servers.at(static_cast<qsizetype>(i))->lID, qint64{engine[i].id});
    }
  }

  void acceptedExtensions_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("MP4 in capitals") << QStringLiteral("A.MP4") << true;
    QTest::newRow("Dirac") << QStringLiteral("a.Dirac") << true;
    QTest::newRow("sup") << QStringLiteral("a.sup") << true;
    QTest::newRow("mp3") << QStringLiteral("a.mp3") << false;
    QTest::newRow("no extension") << QStringLiteral("mp4") << false;
    // Only the last suffix counts, so "a.mp4.part" is judged by "part".
    QTest::newRow("part after mp4") << QStringLiteral("a.mp4.part") << false;
  }
  void acceptedExtensions() {
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    // Pins the size of the list, so adding or dropping an extension must be matched here.
    QCOMPARE(acceptedVideoExtensions().size(), 36);
    // The test creates no file under /v/, so the answer has to come from the name alone.
    QCOMPARE(isSupportedVideoFile(QUrl::fromLocalFile(QStringLiteral("/v/") + name)), accepted);
  }

  void directoryTest() {
    const QString folder = makeDir(QStringLiteral("d"));
    const QString file = makeFile(QStringLiteral("f.mp4"));
    QVERIFY(isDirectory(QUrl::fromLocalFile(folder)));
    QVERIFY(!isDirectory(QUrl::fromLocalFile(file)));
    QVERIFY(!isDirectory(QUrl::fromLocalFile(dir_->filePath(QStringLiteral("none")))));
    // The path of this URL is "/", which does exist locally. The answer is false because the URL
    // is not a local file, not because the path is missing.
    QVERIFY(!isDirectory(QUrl(QStringLiteral("http://192.0.2.1/"))));
  }

 private:
  // Creates missing parents as well. The returned path ends without a slash for the plain names
  // used here, so a test that needs one appends it.
  QString makeDir(const QString& name) {
    const QString path = dir_->filePath(name);
    QDir().mkpath(path);
    return path;
  }
  // The name may contain folders, as in "a/clip.mp4"; they are created before the file, which gets
  // one byte of content.
  QString makeFile(const QString& name) {
    const QString path = dir_->filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write("x");
    return path;
  }

  // Owns the directory on disk: it is deleted when init() puts in a new one or when the test
  // object ends.
  std::unique_ptr<QTemporaryDir> dir_;
};

PONTABO_QT_TEST_MAIN(ResourceAddingTest)
#include "resource_adding_test.moc"
