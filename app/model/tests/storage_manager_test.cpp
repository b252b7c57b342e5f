// StorageManager over a real settings file and a real Secret Service (run-with-keyring).

#include "storage_manager.h"

#include <QDirIterator>
#include <QFile>
#include <QHostInfo>
#include <QJsonDocument>
#include <QTest>

#include "add_type.h"
#include "app_test_main.h"
#include "credential_store.h"
#include "model_test_helpers.h"
#include "non_json_texts.h"
#include "record_json.h"

namespace {

// The address follows from the name, "A" giving "/x/A", so the tests can tell records apart by
// name alone. These tests save and load records without needing a file at that address.
VideoListModelPtr record(const QString& name, const QString& type, qint64 lID = 1) {
  return makeVideoListModel(name, {}, QStringLiteral("icon"), QStringLiteral("/x/") + name, type,
                            {}, {}, {}, lID);
}

// The raw stored value as another process would read it from the file.
QVariant storedValue(const QString& key) {
  pontabo::SettingsStore fresh;
  // A key that was never written gives an invalid QVariant; the tests use isValid() to tell that
  // from a stored empty value.
  return fresh.value(key);
}

}  // namespace

using pontabo::test::addressesOf;
using pontabo::test::clearSettings;
using pontabo::test::namesOf;
using pontabo::test::readItem;
using pontabo::test::readPassword;
using pontabo::test::savePassword;

// Covers the stored lists, the small settings and the password, which lives in the credential
// store and not in the settings file. Tests write through one StorageManager and read through
// another, or read the raw value with storedValue, so that what was really stored is compared. The
// class runs in two settings: normally with a reachable store, and with
// PONTABO_NO_CREDENTIAL_STORE set for the one test that needs the store to be out of reach.
class StorageManagerTest : public QObject {
  Q_OBJECT

  static bool unreachableStore() {
    // Only the presence of the variable counts; setting it to "0" or to nothing has the same
    // effect.
    return qEnvironmentVariableIsSet("PONTABO_NO_CREDENTIAL_STORE");
  }

 private slots:
  // Removes both places a password can come from, the old settings key and the item in the store.
  // With no reachable store the second step is left out, because its QVERIFY would fail the test
  // before it began.
  void init() {
    clearSettings();
    if (unreachableStore()) return;
    QVERIFY(pontabo::test::removeItem(StorageManager::kPasswordAccount));
  }

  // Its own CTest entry runs this with no session bus at all: the store cannot be reached.
  void unreachableStoreTakesNothingOver() {
    if (!unreachableStore()) QSKIP("needs a credential store that cannot be reached");
    // Confirms the setting first. Failed means the store gave no answer, which differs from
    // Missing, where it answered that there is no such item.
    QCOMPARE(readItem(StorageManager::kPasswordAccount).status,
             pontabo::CredentialStore::ReadStatus::Failed);
    StorageManager storage;
    storage.userDefaults.setValue(StorageKey::kLegacyPassword, QStringLiteral("old7"));
    // Writes the value to the file now, so that other settings objects and the raw read below find
    // it there.
    storage.userDefaults.sync();
    QCOMPARE(readPassword(), std::nullopt);
    QVERIFY(!savePassword(QStringLiteral("new8")));
    // The old password is still in place after the failed read and the failed save, so it is not
    // lost and can be taken over later.
    QCOMPARE(storedValue(StorageKey::kLegacyPassword).toString(), QStringLiteral("old7"));
    QFile file(storage.userDefaults.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("new8"));  // no plaintext fallback
  }

  void settingsLiveInThePrivateConfigDirectory() {
    const QString dir = qEnvironmentVariable("XDG_CONFIG_HOME");
    QVERIFY(!dir.isEmpty());
    // On failure the message shows the path that was used in place of the private directory.
    QVERIFY2(StorageManager().userDefaults.fileName().startsWith(dir),
             qPrintable(StorageManager().userDefaults.fileName()));
  }

  void emptyURLListIsStoredAsEmptyArray() {
    StorageManager().saveResources({}, AddType::kURL);
    const QVariant value = storedValue(StorageKey::kNetURLs);
    // The list is one string of JSON text, even when empty, and not a list type of the settings
    // format.
    QCOMPARE(value.typeId(), QMetaType::QString);
    QCOMPARE(value.toString(), QStringLiteral("[]"));
    QVERIFY(StorageManager().loadResources(AddType::kURL).isEmpty());
  }

  void eachListTagHasItsKey_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("key");
    QTest::newRow("files") << AddType::kFile << StorageKey::kLocalFiles;
    QTest::newRow("folders") << AddType::kFolder << StorageKey::kLocalFolders;
    QTest::newRow("URLs") << AddType::kURL << StorageKey::kNetURLs;
    QTest::newRow("servers") << AddType::kServer << StorageKey::kServers;
  }
  void eachListTagHasItsKey() {
    QFETCH(QString, tag);
    QFETCH(QString, key);
    // JSON text with commas and quotes survives the settings file.
    const VideoList list{record(QStringLiteral("a, \"b\"; c=d"), tag, -1),
                         record(QStringLiteral("電影"), tag, 4)};
    StorageManager().saveResources(list, tag);
    // The stored text must equal the encoder's output exactly, so the quotes, commas and "=" in
    // the first name were escaped and read back without loss.
    QCOMPARE(storedValue(key).toString(), QString::fromUtf8(encodeRecordList(list)));
    const VideoList back = StorageManager().loadResources(tag);
    QCOMPARE(namesOf(back), namesOf(list));
    QCOMPARE(back.at(0)->lID, qint64{-1});
    // Loading builds new records; changing one does not touch the record that was saved.
    QVERIFY(back.at(0) != list.at(0));
  }

  void otherTagWritesOnlyTheUnreadKey() {
    StorageManager storage;
    // All four lists are filled first, so a write that strayed into one of them would replace its
    // "kept" record.
    for (const QString& tag : {AddType::kFile, AddType::kFolder, AddType::kURL, AddType::kServer}) {
      storage.saveResources({record(QStringLiteral("kept"), tag)}, tag);
    }
    // A protocol tag marks a record, not a list. Saving under it goes to the separate key, and
    // loading under it gives nothing, as checked below.
    storage.saveResources({record(QStringLiteral("smb"), AddType::kServerSMB)},
                          AddType::kServerSMB);
    QVERIFY(storedValue(StorageKey::kLocalOther).toString().contains(QStringLiteral("smb")));
    for (const QString& tag : {AddType::kFile, AddType::kFolder, AddType::kURL, AddType::kServer}) {
      QCOMPARE(namesOf(storage.loadResources(tag)), QStringList{QStringLiteral("kept")});
    }
    QVERIFY(storage.loadResources(AddType::kServerSMB).isEmpty());
    // Tags are compared with case: taken as "addTypeFile", this one would have returned the "kept"
    // record.
    QVERIFY(storage.loadResources(QStringLiteral("addTypeFILE")).isEmpty());
  }

  void localListIsSplitIntoFilesAndFolders() {
    StorageManager storage;
    // Folders and files are mixed, with a URL in between. Files must come out as B, D and folders
    // as A, C, each in their order here, and U goes to neither list.
    storage.saveLocalResources(
        {record(QStringLiteral("A"), AddType::kFolder), record(QStringLiteral("B"), AddType::kFile),
         record(QStringLiteral("U"), AddType::kURL), record(QStringLiteral("C"), AddType::kFolder),
         record(QStringLiteral("D"), AddType::kFile)});
    QCOMPARE(namesOf(storage.loadResources(AddType::kFile)),
             (QStringList{QStringLiteral("B"), QStringLiteral("D")}));
    QCOMPARE(namesOf(storage.loadResources(AddType::kFolder)),
             (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    // The URL record is dropped, not passed on: neither the URL key nor the key for other tags
    // gets written.
    QVERIFY(!storedValue(StorageKey::kNetURLs).isValid());
    QVERIFY(!storedValue(StorageKey::kLocalOther).isValid());
    // Both lists are written, also when one of them is empty.
    storage.saveLocalResources({record(QStringLiteral("E"), AddType::kFolder)});
    QCOMPARE(storedValue(StorageKey::kLocalFiles).toString(), QStringLiteral("[]"));
  }

  void badStoredValuesReadAsEmpty_data() {
    QTest::addColumn<QVariant>("value");
    QTest::newRow("number") << QVariant(5);
    // Valid JSON, but not an array.
    QTest::newRow("text of a number") << QVariant(QStringLiteral("5"));
    // A complete record that would load inside brackets; alone, it is not a list.
    QTest::newRow("text of an object") << QVariant(
        QString::fromUtf8(QJsonDocument(recordToJson(*record(QStringLiteral("x"), AddType::kURL)))
                              .toJson(QJsonDocument::Compact)));
    QTest::newRow("not JSON") << QVariant(QStringLiteral("[{\"name\""));
    // Each text would be a valid empty list by itself, so the value is refused for its type and
    // its parts are not joined or picked from.
    QTest::newRow("list of texts")
        << QVariant(QStringList{QStringLiteral("[]"), QStringLiteral("[]")});
    // All nine members are there and only the type of lID is wrong, so nothing else can be the
    // reason for the refusal.
    QTest::newRow("lID as string") << QVariant(
        QStringLiteral(R"([{"name":"n","image":"","imageName":"i","address":"a",)"
                       R"("type":"addTypeURL","domain":"","port":"","coding":"","lID":"1"}])"));
  }
  void badStoredValuesReadAsEmpty() {
    QFETCH(QVariant, value);
    StorageManager storage;
    storage.userDefaults.setValue(StorageKey::kNetURLs, value);
    storage.userDefaults.sync();
    QVERIFY(StorageManager().loadResources(AddType::kURL).isEmpty());
    QVERIFY(storedValue(StorageKey::kNetURLs).isValid());  // the bad value stays
  }

  // A list whose text is not JSON reads as empty, even where the decoder alone would read it.
  void nonJsonTextsReadAsEmpty_data() { pontabo::test::addJsonValueRows(); }
  void nonJsonTextsReadAsEmpty() {
    QFETCH(QByteArray, value);
    QFETCH(bool, isJson);
    // The record is complete and the extra member "note" is one the decoder ignores, so the result
    // depends only on whether the spliced value is proper JSON.
    const QByteArray text =
        R"([{"name":"n","image":"","imageName":"i","address":"http://192.0.2.9/v.mp4",)"
        R"("type":"addTypeURL","domain":"","port":"","coding":"","lID":3,"note":)" +
        value + "}]";
    StorageManager storage;
    storage.userDefaults.setValue(StorageKey::kNetURLs, QString::fromUtf8(text));
    storage.userDefaults.sync();
    // The record's own members are good in each row, so a size of 0 means the text was refused as
    // a whole.
    QCOMPARE(StorageManager().loadResources(AddType::kURL).size(), isJson ? 1 : 0);
  }

  // Replacing a list that does not read keeps its value aside under a key of that list; a
  // readable list is replaced without a copy, and each unreadable value replaces the copy.
  void unreadableListIsKeptAsideWhenReplaced() {
    StorageManager storage;
    const QString unreadableFiles = StorageKey::unreadableCopyOf(StorageKey::kLocalFiles);
    // The key is written out in full because values already set aside are found under this text.
    QCOMPARE(unreadableFiles, QStringLiteral("Pontabo_LocalFile_URLs_Unreadable"));
    // Well-formed JSON, but the record has just a name and lacks the other eight members, so the
    // list does not read.
    const QString first = QStringLiteral("[{\"name\":\"Holiday\"}]");
    storage.userDefaults.setValue(StorageKey::kLocalFiles, first);
    storage.saveResources({record(QStringLiteral("B"), AddType::kFolder)}, AddType::kFolder);
    QVERIFY(!storedValue(unreadableFiles).isValid());  // another list's save leaves it alone
    // This writes the file list and the folder list. Only the first was unreadable, so only its
    // old text is set aside; the folder list saved just before gets no copy.
    storage.saveLocalResources({record(QStringLiteral("A"), AddType::kFile)});
    QCOMPARE(storedValue(unreadableFiles).toString(), first);
    QVERIFY(!storedValue(StorageKey::unreadableCopyOf(StorageKey::kLocalFolders)).isValid());
    storage.saveResources({}, AddType::kFile);  // readable now: the copy stays as it was
    QCOMPARE(storedValue(unreadableFiles).toString(), first);
    // A value of another type is unreadable too. It is kept as the text "42" and takes the place
    // of the earlier copy, so one copy per list is held.
    storage.userDefaults.setValue(StorageKey::kLocalFiles, 42);
    storage.saveResources({}, AddType::kFile);
    QCOMPARE(storedValue(unreadableFiles).toString(), QStringLiteral("42"));
    QCOMPARE(storedValue(StorageKey::kLocalFiles).toString(), QStringLiteral("[]"));
  }

  void webTypeHoldsTitleThenPrefix() {
    StorageManager().saveWebType(QStringLiteral("FTP"), QStringLiteral("ftp://"));
    QCOMPARE(storedValue(StorageKey::kWebType).toStringList(),
             (QStringList{QStringLiteral("FTP"), QStringLiteral("ftp://")}));
  }

  void deviceIDFallsBackToTheHostName_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("expected");
    // Looked up while the rows are built, so the expected name follows the machine the test runs
    // on.
    const QString host = QHostInfo::localHostName();
    QTest::newRow("absent") << QVariant() << host;
    QTest::newRow("empty") << QVariant(QString()) << host;
    // Only an empty value falls back to the host name. A single blank counts as a name and is
    // returned untrimmed.
    QTest::newRow("blank") << QVariant(QStringLiteral(" ")) << QStringLiteral(" ");
    QTest::newRow("a name") << QVariant(QStringLiteral("Living room Mac"))
                            << QStringLiteral("Living room Mac");
  }
  void deviceIDFallsBackToTheHostName() {
    QFETCH(QVariant, stored);
    QFETCH(QString, expected);
    StorageManager storage;
    // The invalid QVariant of the "absent" row means that the key is not written at all.
    if (stored.isValid()) storage.userDefaults.setValue(StorageKey::kDeviceID, stored);
    QCOMPARE(storage.deviceID(), expected);
  }

  void allowDeleteIsFalseWhenAbsent() {
    StorageManager storage;
    QCOMPARE(storage.allowDelete(), false);
    storage.userDefaults.setValue(StorageKey::kAllowDelete, true);
    storage.userDefaults.sync();
    QCOMPARE(StorageManager().allowDelete(), true);
  }

  void passwordRoundTrips() {
    QVERIFY(savePassword(QStringLiteral("abc123")));
    QCOMPARE(readPassword(), QStringLiteral("abc123"));
    // An empty password is saved as an item like any other, which the rest of the test builds on.
    QVERIFY(savePassword(QString()));
    QCOMPARE(readPassword(), QString());
    // The empty password is an item too: no take-over happens over it.
    StorageManager storage;
    storage.userDefaults.setValue(StorageKey::kLegacyPassword, QStringLiteral("old1"));
    // The store answers first, so the old key is not consulted although it holds "old1". If an
    // empty item counted as missing, a password the user had cleared would return.
    QCOMPARE(readPassword(), QString());
  }

  void savingRemovesTheOldKey() {
    StorageManager storage;
    storage.userDefaults.setValue(StorageKey::kLegacyPassword, QStringLiteral("old1"));
    storage.userDefaults.sync();
    QVERIFY(savePassword(QStringLiteral("new2")));
    // Saving also clears the old key. Otherwise the outdated password would stay readable in the
    // settings file.
    QVERIFY(!storedValue(StorageKey::kLegacyPassword).isValid());
    QCOMPARE(readPassword(), QStringLiteral("new2"));
  }

  void oldPasswordIsTakenOverOnce() {
    {
      // The block ends this object after the sync, so the take-over starts from what was written
      // and not through an object the test still holds.
      StorageManager storage;
      storage.userDefaults.setValue(StorageKey::kLegacyPassword, QStringLiteral("legacy9"));
      storage.userDefaults.sync();
    }
    // The first read already returns the old password; the caller does not have to wait for the
    // key to be removed.
    QCOMPARE(readPassword(), QStringLiteral("legacy9"));
    // Taken over into the store; the old key goes once the item is written.
    QTRY_VERIFY_WITH_TIMEOUT(!storedValue(StorageKey::kLegacyPassword).isValid(), 30000);
    // Reads the item directly, past StorageManager, to show that the password itself reached the
    // store.
    const auto item = readItem(StorageManager::kPasswordAccount);
    QCOMPARE(item.status, pontabo::CredentialStore::ReadStatus::Found);
    QCOMPARE(item.text, QStringLiteral("legacy9"));
    // The old key is gone by now, so this second read can only be answered by the store.
    QCOMPARE(readPassword(), QStringLiteral("legacy9"));
    // Searches the raw bytes of the file, since a removed key alone would not show that its text
    // is gone too.
    QFile file(StorageManager().userDefaults.fileName());
    if (file.open(QIODevice::ReadOnly)) QVERIFY(!file.readAll().contains("legacy9"));
  }

  void nothingStoredGivesEmptyAndWritesNothing() {
    // With a reachable store and nothing in it, the result is an empty password and not the
    // missing value that a failed read gives.
    QCOMPARE(readPassword(), QString());
    // Reading must not create an item. An empty one would count as a set password and block a
    // later take-over.
    QCOMPARE(readItem(StorageManager::kPasswordAccount).status,
             pontabo::CredentialStore::ReadStatus::Missing);
    QVERIFY(!storedValue(StorageKey::kLegacyPassword).isValid());
  }

  void passwordIsInNoFileOfTheSettingsDirectory() {
    // An unusual text, so that a match in some file cannot be chance.
    const QString password = QStringLiteral("Qx7PlainMarker3");
    StorageManager storage;
    // Stores an ordinary setting first, so that there is a settings file to search.
    storage.saveWebType(QStringLiteral("SMB"), QStringLiteral("smb://"));
    QVERIFY(savePassword(password));
    QCOMPARE(readPassword(), password);
    // Hidden files and subfolders are included, so a copy beside the settings file or below it
    // would be found as well.
    QDirIterator files(QFileInfo(storage.userDefaults.fileName()).absolutePath(),
                       QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int seen = 0;
    while (files.hasNext()) {
      QFile file(files.next());
      QVERIFY(file.open(QIODevice::ReadOnly));
      ++seen;
      QVERIFY2(!file.readAll().contains(password.toUtf8()), qPrintable(file.fileName()));
    }
    // Without this the test would pass when the directory holds no file and nothing was searched.
    QVERIFY(seen > 0);
  }
};

PONTABO_QT_TEST_MAIN(StorageManagerTest)
#include "storage_manager_test.moc"
