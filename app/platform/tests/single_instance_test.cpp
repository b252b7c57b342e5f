// The first instance on the (private) session bus of run-with-keyring and in its private
// runtime directory: what it owns, the two ways a later launch reaches it, and the lock and
// socket of an instance whose process is gone, taken over. Later launches as separate
// processes: single_instance_e2e.py.

#include "single_instance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include "app_test_main.h"

using pontabo::SingleInstance;

namespace {

// What the first instance answers on its socket to `line`, or nothing after it closed.
QByteArray answerOnTheSocket(const SingleInstance& instance, const QByteArray& line) {
  QLocalSocket socket;
  socket.connectToServer(instance.socketName());
  if (!socket.waitForConnected(5000)) return "not connected";
  socket.write(line);
  QByteArray answer;
  while (socket.waitForReadyRead(5000)) answer += socket.readAll();
  return answer + socket.readAll();
}

// A process id that no process has any more.
qint64 goneProcessId() {
  QProcess sleeper;
  sleeper.start(QStringLiteral("sleep"), {QStringLiteral("60")});
  if (!sleeper.waitForStarted()) return -1;
  const qint64 id = sleeper.processId();
  sleeper.kill();
  sleeper.waitForFinished();
  return id;
}

}  // namespace

class SingleInstanceTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(qEnvironmentVariableIsSet("PONTABO_KEYRING_INSIDE"),
             "runs only on the private session bus and runtime directory of run-with-keyring");
  }

  void theFirstOwnsTheNameAndTheLock() {
    const QString name = QStringLiteral("org.pontabo.Test.First");
    SingleInstance instance(name);
    QCOMPARE(instance.claim(), SingleInstance::Launch::First);
    QDBusConnection bus = QDBusConnection::sessionBus();
    QCOMPARE(bus.interface()->serviceOwner(name).value(), bus.baseService());
    QLockFile other(instance.lockFileName());
    QVERIFY(!other.tryLock(0));
    QCOMPARE(other.error(), QLockFile::LockFailedError);
  }

  void laterLaunchesReachIt_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("requests");
    QTest::newRow("activate") << QByteArray("activate\n") << QByteArray("activated\n") << 1;
    QTest::newRow("another line") << QByteArray("quit\n") << QByteArray() << 0;
    QTest::newRow("a long line") << QByteArray(200, 'a') << QByteArray() << 0;
  }
  void laterLaunchesReachIt() {
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, answer);
    QFETCH(int, requests);
    SingleInstance instance(QStringLiteral("org.pontabo.Test.Socket"));
    QCOMPARE(instance.claim(), SingleInstance::Launch::First);
    QSignalSpy requested(&instance, &SingleInstance::activationRequested);
    // The socket is served by this thread's event loop: the client waits on another one.
    QByteArray answered;
    QThread* client = QThread::create([&] { answered = answerOnTheSocket(instance, line); });
    client->start();
    QTRY_VERIFY_WITH_TIMEOUT(client->isFinished(), 15000);
    delete client;
    QCOMPARE(answered, answer);
    QCOMPARE(requested.size(), requests);
  }

  void activateOverTheBus() {
    const QString name = QStringLiteral("org.pontabo.Test.Bus");
    SingleInstance instance(name);
    QCOMPARE(instance.claim(), SingleInstance::Launch::First);
    QSignalSpy requested(&instance, &SingleInstance::activationRequested);
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                          QStringLiteral("later launch"));
    QDBusMessage call = QDBusMessage::createMethodCall(
        name, QStringLiteral("/org/pontabo/Test/Bus"), QStringLiteral("org.freedesktop.Application"),
        QStringLiteral("Activate"));
    call << QVariantMap();
    const QDBusPendingCall pending = other.asyncCall(call);
    QTRY_COMPARE(requested.size(), 1);
    QTRY_VERIFY(pending.isFinished());
    QVERIFY2(!pending.isError(), qPrintable(pending.error().message()));
    QDBusConnection::disconnectFromBus(QStringLiteral("later launch"));
  }

  // An instance that ended without unlocking (the application ends with _Exit) left its lock
  // file and its socket: the next one takes both over.
  void whatAGoneInstanceLeftIsTakenOver() {
    const QString name = QStringLiteral("org.pontabo.Test.Gone");
    SingleInstance instance(name);
    QByteArray lock;
    {
      QLockFile held(instance.lockFileName());
      QVERIFY(held.tryLock(0));
      QFile file(instance.lockFileName());
      QVERIFY(file.open(QIODevice::ReadOnly));
      lock = file.readAll();
      held.unlock();
    }
    const qint64 gone = goneProcessId();
    QVERIFY(gone > 0);
    lock.replace(0, lock.indexOf('\n'), QByteArray::number(gone));
    QFile file(instance.lockFileName());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(lock);
    file.close();
    QFile socket(instance.socketName());
    QVERIFY(socket.open(QIODevice::WriteOnly));
    socket.close();

    QCOMPARE(instance.claim(), SingleInstance::Launch::First);
    QSignalSpy requested(&instance, &SingleInstance::activationRequested);
    QThread* client = QThread::create(
        [&] { answerOnTheSocket(instance, QByteArrayLiteral("activate\n")); });
    client->start();
    QTRY_COMPARE(requested.size(), 1);
    QTRY_VERIFY(client->isFinished());
    delete client;
  }
};

PONTABO_QT_TEST_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
