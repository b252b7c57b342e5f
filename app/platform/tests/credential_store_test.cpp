// The credential store against a real Secret Service (run-with-keyring starts a private one).

#include "credential_store.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <memory>
#include <optional>

#include "app_test_main.h"
#include "credential_waits.h"
#include "keyring_control.h"
#include "settings_store.h"

using pontabo::CredentialStore;
using pontabo::test::readItem;
using pontabo::test::removeItem;
using pontabo::test::writeItem;

namespace {
const QString kAccount = QStringLiteral("Pontabo_Password");
}

class CredentialStoreTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QVERIFY(removeItem(kAccount)); }

  void missingItemReadsAsMissing() {
    const auto result = readItem(kAccount);
    QCOMPARE(result.status, CredentialStore::ReadStatus::Missing);
    QVERIFY(result.text.isEmpty());
  }

  // An item in a locked collection is not a missing one: the read fails. Only an item that
  // the store answers it does not hold reads as missing.
  void lockedItemReadsAsFailed() {
    QVERIFY(writeItem(kAccount, QStringLiteral("kept5")));
    QVERIFY(pontabo::test::lockDefaultCollection());
    const auto locked = readItem(kAccount);
    const auto absent = readItem(QStringLiteral("Pontabo_Other"));
    QVERIFY(pontabo::test::unlockDefaultCollection("testpw"));
    QCOMPARE(locked.status, CredentialStore::ReadStatus::Failed);
    QVERIFY(locked.text.isEmpty());
    QCOMPARE(absent.status, CredentialStore::ReadStatus::Missing);
    QCOMPARE(readItem(kAccount).text, QStringLiteral("kept5"));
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
    QVERIFY(writeItem(kAccount, password));
    // A second object acts on the same item.
    const auto result = readItem(kAccount);
    QCOMPARE(result.status, CredentialStore::ReadStatus::Found);
    QCOMPARE(result.text, password);
  }

  void writeReplacesTheItem() {
    QVERIFY(writeItem(kAccount, QStringLiteral("first1")));
    QVERIFY(writeItem(kAccount, QStringLiteral("second2")));
    QCOMPARE(readItem(kAccount).text, QStringLiteral("second2"));
  }

  void otherServiceDoesNotSeeTheItem() {
    QVERIFY(writeItem(kAccount, QStringLiteral("mine42")));
    QCOMPARE(readItem(kAccount, CredentialStore(QStringLiteral("Pontabo-other"))).status,
             CredentialStore::ReadStatus::Missing);
  }

  // Calls return before the store answers; an answer reaches a context that still exists, and
  // none that went meanwhile. Nothing waits for the store: with its daemon stopped, the
  // calls return and the answers come once it goes on.
  void answersReachOnlyContextsThatStillExist() {
    QVERIFY(writeItem(kAccount, QStringLiteral("slow42")));
    pontabo::test::PausedSecretService daemon;
    QVERIFY(daemon.pause());
    auto kept = std::make_unique<QObject>();
    auto gone = std::make_unique<QObject>();
    std::optional<CredentialStore::ReadResult> keptRead;
    bool goneAnswered = false;
    std::optional<bool> keptWrite;
    CredentialStore store;
    store.read(kAccount, kept.get(), [&](const auto& result) { keptRead = result; });
    store.read(kAccount, gone.get(), [&](const auto&) { goneAnswered = true; });
    store.write(QStringLiteral("Pontabo_Other"), QStringLiteral("w1"), gone.get(),
                [&](bool) { goneAnswered = true; });
    store.remove(QStringLiteral("Pontabo_Other"), kept.get(),
                 [&](bool removed) { keptWrite = removed; });
    QTest::qWait(300);
    QVERIFY(!keptRead && !keptWrite && !goneAnswered);  // the store has not answered
    gone.reset();
    daemon.resume();
    QTRY_VERIFY_WITH_TIMEOUT(keptRead.has_value() && keptWrite.has_value(), 30000);
    QCOMPARE(keptRead->status, CredentialStore::ReadStatus::Found);
    QCOMPARE(keptRead->text, QStringLiteral("slow42"));
    QCOMPARE(*keptWrite, true);
    QTest::qWait(300);
    QVERIFY(!goneAnswered);
    QVERIFY(removeItem(QStringLiteral("Pontabo_Other")));
  }

  // Who waits for the writes in flight hears once the last is answered, whoever asked for
  // it, and only while it still exists.
  void writesFinishedIsToldOnceTheStoreAnswers() {
    QObject waiter;
    bool toldAtOnce = false;
    CredentialStore::whenWritesFinished(&waiter, [&] { toldAtOnce = true; });
    QVERIFY(toldAtOnce);  // nothing in flight
    pontabo::test::PausedSecretService daemon;
    QVERIFY(daemon.pause());
    auto asker = std::make_unique<QObject>();
    CredentialStore().write(kAccount, QStringLiteral("late7"), asker.get(), [](bool) {});
    asker.reset();  // nobody waits for the write's own answer any more
    QVERIFY(CredentialStore::writesInFlight());
    bool told = false;
    bool goneTold = false;
    CredentialStore::whenWritesFinished(&waiter, [&] { told = true; });
    {
      QObject gone;
      CredentialStore::whenWritesFinished(&gone, [&] { goneTold = true; });
    }
    QTest::qWait(300);
    QVERIFY(!told);  // the store has not answered
    daemon.resume();
    QTRY_VERIFY_WITH_TIMEOUT(told, 30000);
    QVERIFY(!goneTold);
    QVERIFY(!CredentialStore::writesInFlight());
    QCOMPARE(readItem(kAccount).text, QStringLiteral("late7"));
  }

  // No plaintext fallback: the password is in no file under the settings or home directory.
  void passwordIsWrittenNowhereInTheClear() {
    const QString password = QStringLiteral("Zq9SecretMarker7");
    QVERIFY(writeItem(kAccount, password));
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
