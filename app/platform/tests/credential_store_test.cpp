// The credential store against a real Secret Service (run-with-keyring starts a private one).

#include "credential_store.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

#include "app_test_main.h"
#include "keyring_control.h"
#include "settings_store.h"

using pontabo::CredentialStore;

namespace {
const QString kAccount = QStringLiteral("Pontabo_Password");
}

class CredentialStoreTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QVERIFY(CredentialStore().remove(kAccount)); }

  void missingItemReadsAsMissing() {
    const auto result = CredentialStore().read(kAccount);
    QCOMPARE(result.status, CredentialStore::ReadStatus::Missing);
    QVERIFY(result.text.isEmpty());
  }

  // An item in a locked collection is not a missing one: the read fails. Only an item that
  // the store answers it does not hold reads as missing.
  void lockedItemReadsAsFailed() {
    QVERIFY(CredentialStore().write(kAccount, QStringLiteral("kept5")));
    QVERIFY(pontabo::test::lockDefaultCollection());
    const auto locked = CredentialStore().read(kAccount);
    const auto absent = CredentialStore().read(QStringLiteral("Pontabo_Other"));
    QVERIFY(pontabo::test::unlockDefaultCollection("testpw"));
    QCOMPARE(locked.status, CredentialStore::ReadStatus::Failed);
    QVERIFY(locked.text.isEmpty());
    QCOMPARE(absent.status, CredentialStore::ReadStatus::Missing);
    QCOMPARE(CredentialStore().read(kAccount).text, QStringLiteral("kept5"));
  }

  void writeThenReadRoundTrips_data() {
    QTest::addColumn<QString>("password");
    QTest::newRow("letters and digits") << QStringLiteral("abc123");
    QTest::newRow("twenty characters") << QStringLiteral("A1b2C3d4E5f6G7h8I9j0");
    QTest::newRow("empty") << QString();
    QTest::newRow("not ASCII") << QStringLiteral("päss wörd 密码");
  }
  void writeThenReadRoundTrips() {
    QFETCH(QString, password);
    QVERIFY(CredentialStore().write(kAccount, password));
    // A second object acts on the same item.
    const auto result = CredentialStore().read(kAccount);
    QCOMPARE(result.status, CredentialStore::ReadStatus::Found);
    QCOMPARE(result.text, password);
  }

  void writeReplacesTheItem() {
    CredentialStore store;
    QVERIFY(store.write(kAccount, QStringLiteral("first1")));
    QVERIFY(store.write(kAccount, QStringLiteral("second2")));
    QCOMPARE(store.read(kAccount).text, QStringLiteral("second2"));
  }

  void otherServiceDoesNotSeeTheItem() {
    QVERIFY(CredentialStore().write(kAccount, QStringLiteral("mine42")));
    QCOMPARE(CredentialStore(QStringLiteral("Pontabo-other")).read(kAccount).status,
             CredentialStore::ReadStatus::Missing);
  }

  // No plaintext fallback: the password is in no file under the settings or home directory.
  void passwordIsWrittenNowhereInTheClear() {
    const QString password = QStringLiteral("Zq9SecretMarker7");
    QVERIFY(CredentialStore().write(kAccount, password));
    pontabo::SettingsStore settings;
    settings.setValue(QStringLiteral("probe"), 1);
    settings.sync();
    QStringList roots{QFileInfo(settings.fileName()).absolutePath(),
                      qEnvironmentVariable("XDG_CONFIG_HOME"), qEnvironmentVariable("HOME"),
                      qEnvironmentVariable("XDG_DATA_HOME")};
    int filesSeen = 0;
    for (const QString& root : roots) {
      if (root.isEmpty()) continue;
      QDirIterator files(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
      while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly)) continue;
        ++filesSeen;
        const QByteArray content = file.readAll();
        QVERIFY2(!content.contains(password.toUtf8()), qPrintable(file.fileName()));
        QVERIFY2(!content.contains(password.toUtf8().toBase64()), qPrintable(file.fileName()));
      }
    }
    QVERIFY(filesSeen > 0);
  }
};

PONTABO_QT_TEST_MAIN(CredentialStoreTest)
#include "credential_store_test.moc"
