// The toast over a window: shown at full opacity, faded, gone, the flag lowered; its timing
// is not restarted by raising the flag again. The margins are generous: what is checked is
// the order of the states, not the clock.

#include <QElapsedTimer>
#include <QTest>

#include "main/toast_view.h"
#include "widget_test_main.h"

using namespace pontabo::ui;

namespace {

struct ToastWindow {
  QWidget window;
  QProperty<bool> showingSubAlert{false};
  QProperty<QString> message{QStringLiteral("File or folder with the same name already exists")};
  ToastOverlay* overlay;
  ToastWindow() : overlay(toast(&window, &showingSubAlert, &message, 1.0)) {
    window.resize(900, 620);
    window.show();
  }
  TWToastView* bubble() const { return window.findChild<TWToastView*>(QStringLiteral("TWToastView")); }
};

}  // namespace

class ToastViewTest : public QObject {
  Q_OBJECT
 private slots:
  void showsFadesAndLowersTheFlag() {
    ToastWindow shown;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    QVERIFY(!shown.bubble());

    QElapsedTimer clock;
    clock.start();
    shown.showingSubAlert = true;
    TWToastView* bubble = shown.bubble();
    QVERIFY(bubble);
    QVERIFY(bubble->isVisible());
    QCOMPARE(bubble->bubbleOpacity(), 1.0);
    QVERIFY(bubble->isShowAnimation.value());
    // Centred in the window.
    QCOMPARE(bubble->mapTo(&shown.window, bubble->rect().center()), shown.window.rect().center());

    // Still fully shown well before its second is over.
    QTest::qWait(500);
    if (clock.elapsed() < 900) {
      QCOMPARE(bubble->bubbleOpacity(), 1.0);
      QVERIFY(bubble->isShowAnimation.value());
    }
    // Then fading: opacity below 1 with the flag still up.
    QTRY_VERIFY_WITH_TIMEOUT(!bubble->isShowAnimation.value(), 5000);
    QVERIFY(clock.elapsed() >= 1000);
    QVERIFY(shown.showingSubAlert.value());
    QTRY_VERIFY_WITH_TIMEOUT(bubble->bubbleOpacity() < 1.0, 5000);
    // Gone, the flag lowered, after the fade.
    QTRY_VERIFY_WITH_TIMEOUT(!shown.showingSubAlert.value(), 5000);
    QVERIFY(clock.elapsed() >= 1800);
    QVERIFY(!shown.bubble());
  }

  void raisingAgainDoesNotRestartIt() {
    ToastWindow shown;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    QElapsedTimer clock;
    clock.start();
    shown.showingSubAlert = true;
    TWToastView* bubble = shown.bubble();
    QTest::qWait(900);
    shown.message = QStringLiteral("Please enter the server address");
    const qint64 raisedAgainAt = clock.elapsed();
    shown.showingSubAlert = true;  // raised again while shown (or, on a slow machine, fading)
    QCOMPARE(shown.bubble(), bubble);
    QCOMPARE(bubble->accessibleName(), QStringLiteral("Please enter the server address"));
    QTRY_VERIFY_WITH_TIMEOUT(!bubble->isShowAnimation.value(), 5000);
    shown.showingSubAlert = true;  // raised again while fading
    QCOMPARE(shown.bubble(), bubble);
    QTRY_VERIFY_WITH_TIMEOUT(!shown.showingSubAlert.value(), 5000);
    // Timers never fire early, so a toast restarted by the second raise could not be over
    // before 1.8 s after it.
    QVERIFY2(clock.elapsed() < raisedAgainAt + 1800, qPrintable(QString::number(clock.elapsed())));

    // A new toast after that starts afresh.
    shown.showingSubAlert = true;
    QVERIFY(shown.bubble());
    QVERIFY(shown.bubble()->isShowAnimation.value());
    QCOMPARE(shown.bubble()->bubbleOpacity(), 1.0);
  }

  void bubbleIsAtLeastItsMinimumPlusPadding() {
    ToastWindow shown;
    shown.message = QStringLiteral("OK");
    shown.showingSubAlert = true;
    const int pad = TWToastView::kStandardPadding;
    QVERIFY(pad > 0);
    const QRect small = shown.bubble()->bubbleRect();
    QCOMPARE(small.size(), QSize(240 + 2 * pad, 66 + 2 * pad));
    QVERIFY(shown.bubble()->width() >= small.width() + 2 * pad);

    shown.message = QString(40, u'W');
    QTRY_VERIFY(shown.bubble()->bubbleRect().width() > small.width());
    QTRY_VERIFY(shown.bubble()->width() >= shown.bubble()->bubbleRect().width() + 2 * pad);
  }

  void letsClicksThrough() {
    ToastWindow shown;
    shown.showingSubAlert = true;
    QVERIFY(shown.overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(shown.overlay->geometry(), shown.window.rect());
    shown.window.resize(1000, 700);
    QCOMPARE(shown.overlay->geometry(), shown.window.rect());
  }
};

PONTABO_WIDGET_TEST_MAIN(ToastViewTest)
#include "toast_view_test.moc"
