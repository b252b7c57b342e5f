// Every way of ending the application passes through the terminate handler, which hands the
// engine's stop to a background thread and returns at once while the engine runs. The real
// window under the offscreen platform, the real engine (netns-run) and a private credential
// store. One process per scenario (the function name is the argument): each ends with the
// engine stopping, and the process ends without waiting for that stop, as the program does.

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "app_test_main.h"
#include "credential_store.h"
#include "credential_waits.h"
#include "keyring_control.h"
#include "engine_running.h"
#include "engine_threads.h"
#include "pontabo_app.h"
#include "pontabo_window.h"
#include "window_buttons.h"

class AppQuitTest : public QObject {
  Q_OBJECT

 private slots:
  void closeButtonQuits() {
    quitsThroughTheHandler([](PontaboWindow& window) {
      QTest::mouseClick(window.findChild<WindowButton*>(QStringLiteral("WindowButtonClose")),
                        Qt::LeftButton);
    });
  }
  void closingTheWindowQuits() {
    quitsThroughTheHandler([](PontaboWindow& window) { window.close(); });
  }
  void ctrlQQuits() {
    quitsThroughTheHandler(
        [](PontaboWindow& window) { QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier); });
  }
  void sigtermQuits() {
    quitsThroughTheHandler([](PontaboWindow&) { std::raise(SIGTERM); });
  }

  // The stop that the handler handed off really stops the engine, later.
  void theEngineStopsAfterwards() {
    quitsThroughTheHandler([](PontaboWindow& window) { window.close(); });
    QVERIFY(QThreadPool::globalInstance()->waitForDone(90'000));
    QCOMPARE(pontabo::bridge::runningEngineThreadCount(), 0);
  }

  // A password write still on its way to the store holds the quit back, the window hidden,
  // until the store has answered: the password is kept, and the quit comes through the handler
  // as ever. Closing the window and Ctrl+Q reach the application as the same quit.
  void closeButtonWaitsForAPasswordWriteInFlight() { quitWaitsForAPasswordWrite(false); }
  void ctrlQWaitsForAPasswordWriteInFlight() { quitWaitsForAPasswordWrite(true); }

 private:
  static void quitsThroughTheHandler(const std::function<void(PontaboWindow&)>& quit);

  static void quitWaitsForAPasswordWrite(bool byCtrlQ) {
    PontaboApp app;
    std::unique_ptr<PontaboWindow> window = app.body();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    const QString account = QStringLiteral("Pontabo_Password");
    pontabo::test::PausedSecretService daemon;
    QVERIFY(daemon.pause());

    QSignalSpy aboutToQuit(qApp, &QCoreApplication::aboutToQuit);
    bool heldWhileTheStoreWaited = false;
    QTimer::singleShot(0, window.get(), [&] {
      pontabo::CredentialStore().write(account, QStringLiteral("kept42"), window.get(),
                                       [](bool) {});
      if (byCtrlQ) {
        QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
      } else {
        QTest::mouseClick(window->findChild<WindowButton*>(QStringLiteral("WindowButtonClose")),
                          Qt::LeftButton);
      }
    });
    QTimer::singleShot(1'000, qApp, [&] {
      heldWhileTheStoreWaited = aboutToQuit.isEmpty() && !window->isVisible();
      daemon.resume();
    });
    QTimer::singleShot(30'000, qApp, [] { QCoreApplication::exit(99); });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(heldWhileTheStoreWaited);
    QCOMPARE(aboutToQuit.count(), 1);
    QCOMPARE(pontabo::test::readItem(account).text, QStringLiteral("kept42"));
  }
};

void AppQuitTest::quitsThroughTheHandler(const std::function<void(PontaboWindow&)>& quit) {
  PontaboApp app;
  std::unique_ptr<PontaboWindow> window = app.body();
  window->show();
  QVERIFY(QTest::qWaitForWindowActive(window.get()));
  QVERIFY(pontabo::test::waitUntilAllEngineThreadsRun());

  QSignalSpy aboutToQuit(qApp, &QCoreApplication::aboutToQuit);
  QElapsedTimer sinceQuit;
  QTimer::singleShot(0, window.get(), [&] {
    sinceQuit.start();
    quit(*window);
  });
  // Bounded: a quit that never comes fails the test instead of hanging it.
  QTimer::singleShot(30'000, qApp, [] { QCoreApplication::exit(99); });
  QCOMPARE(QApplication::exec(), 0);
  QCOMPARE(aboutToQuit.count(), 1);
  // Stopping takes at least 20 seconds while the engine threads run; the handler did not wait.
  QVERIFY2(sinceQuit.elapsed() < 5'000, qPrintable(QString::number(sinceQuit.elapsed())));
  // The stop is still waiting on the global pool. Qt's own image work may briefly hold other
  // workers there, so the pool's count is a lower bound.
  QVERIFY(QThreadPool::globalInstance()->activeThreadCount() >= 1);
}

int main(int argc, char** argv) {
  pontabo::test::isolateUserDirectories();
  QApplication app(argc, argv);
  AppQuitTest test;
  const int status = QTest::qExec(&test, argc, argv);
  std::fflush(stdout);
  std::_Exit(status);
}

#include "entry_quit_test.moc"
