// Named images, fonts, the hover buttons, spacers and the wheel monitor, on real widgets
// driven with real events.

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QTest>
#include <QWheelEvent>

#include "kit/fonts.h"
#include "kit/hover_button.h"
#include "kit/named_image.h"
#include "kit/spacer.h"
#include "kit/wheel_monitor.h"
#include "wheel_events.h"
#include "widget_test_main.h"

using namespace pontabo::ui;
using pontabo::test::rollNotches;
using pontabo::test::sendWheel;
using pontabo::test::swipePixels;

namespace {

QColor centreOf(QWidget& widget) {
  const QImage image = widget.grab().toImage();
  return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Records the wheel events that reach it and passes them on to its parent.
class WheelSink : public QWidget {
 public:
  using QWidget::QWidget;
  int received = 0;

 protected:
  void wheelEvent(QWheelEvent* event) override {
    ++received;
    event->ignore();
  }
};

}  // namespace

class ControlsTest : public QObject {
  Q_OBJECT
 private slots:
  void namedImagesAreDrawnAtAnyScale() {
    QCOMPARE(namedImageSize(QStringLiteral("kit-test-plain")), QSize(24, 12));
    QVERIFY(namedImageSize(QStringLiteral("no-such-image")).isEmpty());

    const QPixmap sharp = namedPixmap(QStringLiteral("kit-test-plain"), QSize(30, 10), 2.0);
    QCOMPARE(sharp.size(), QSize(60, 20));
    QCOMPARE(sharp.devicePixelRatio(), 2.0);
    QCOMPARE(sharp.toImage().pixelColor(59, 19), QColor(Qt::red));

    const QPixmap missing = namedPixmap(QStringLiteral("no-such-image"), QSize(4, 4), 1.0);
    QCOMPARE(missing.toImage().pixelColor(2, 2).alpha(), 0);
  }

  void fontsAndColours() {
    QCOMPARE(systemFont(14).pixelSize(), 14);
    QCOMPARE(systemFont(16, QFont::Bold).weight(), QFont::Bold);
    QCOMPARE(title3Font().pixelSize(), 15);
    QCOMPARE(pingFangFont(17).pixelSize(), 17);
    QCOMPARE(defaultTextColor().red(), 255);
    QCOMPARE(qRound(defaultTextColor().alphaF() * 100), 85);
    QCOMPARE(standardBlue(), QColor(0x00, 0x7A, 0xFF));
  }

  void imageButtonSwitchesImageWhileHovered() {
    QWidget window;
    window.resize(200, 100);
    QProperty<bool> hoveringOnDelete{false};
    auto* button = new HoverImageButton(QStringLiteral("kit-test-plain"),
                                        QStringLiteral("kit-test-hover"), QSize(24, 24),
                                        QStringLiteral("Delete"), &hoveringOnDelete, &window);
    button->move(20, 20);
    int clicks = 0;
    connect(button, &QAbstractButton::clicked, this, [&] { ++clicks; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(centreOf(*button), QColor(Qt::red));
    QTest::mouseMove(&window, QPoint(30, 30));
    QTRY_VERIFY(hoveringOnDelete.value());  // the owner's flag follows the pointer
    QCOMPARE(centreOf(*button), QColor(Qt::green));
    QTest::mouseMove(&window, QPoint(150, 80));
    QTRY_VERIFY(!hoveringOnDelete.value());
    QCOMPARE(centreOf(*button), QColor(Qt::red));

    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks, 1);
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(button);
    QCOMPARE(access->role(), QAccessible::Button);
    QCOMPARE(access->text(QAccessible::Name), QStringLiteral("Delete"));
  }

  void fillButtonIsDimmedUntilHovered() {
    QWidget window;
    window.resize(300, 100);
    QPalette black = window.palette();
    black.setColor(QPalette::Window, Qt::black);
    window.setPalette(black);
    window.setAutoFillBackground(true);
    auto* button = new HoverFillButton(QStringLiteral("Cancel"), QColor(Qt::white), QSize(136, 35),
                                       10, {}, &window);
    button->setTextColor(Qt::transparent);
    button->move(10, 10);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // White over black: the fill's opacity is the pixel's brightness.
    QCOMPARE(qRound(centreOf(*button).redF() * 10), 7);
    QTest::mouseMove(&window, QPoint(50, 25));
    QTRY_VERIFY(button->isHovering());
    QCOMPARE(centreOf(*button), QColor(Qt::white));
    // The rounded corner stays clear.
    QCOMPARE(button->grab().toImage().pixelColor(0, 0), QColor(Qt::black));

    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(button);
    QCOMPARE(access->role(), QAccessible::Button);
    QCOMPARE(access->text(QAccessible::Name), QStringLiteral("Cancel"));
  }

  void spacerIsAtLeastItsLength() {
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* left = new QWidget;
    left->setFixedSize(10, 10);
    layout->addWidget(left);
    addSpacer(*layout, 30);
    auto* right = new QWidget;
    right->setFixedSize(10, 10);
    layout->addWidget(right);

    row.resize(row.minimumSizeHint());
    row.show();
    QCOMPARE(row.minimumSizeHint().width(), 50);
    QCOMPARE(right->x(), 40);
    row.resize(200, 10);
    QTRY_COMPARE(right->x(), 190);  // flexible beyond its minimum
  }

  void wheelMonitorSeesEveryWheelEventOnceAndLetsItGoOn() {
    QWidget window;
    window.resize(200, 200);
    auto* sink = new WheelSink(&window);
    sink->setGeometry(0, 0, 200, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QList<double> deltas;
    {
      WheelMonitor monitor([] { return 492.0; }, [&](double dy) { deltas.append(dy); });
      rollNotches(&window, 1);    // one notch towards the user
      rollNotches(&window, -2);   // two notches away
      sendWheel(&window, {0, -25}, {0, -120});  // a touchpad reports pixels, which win

      // Another window of the application (a sheet, a pop-over) is watched as well.
      QWidget other;
      other.resize(100, 100);
      other.show();
      QVERIFY(QTest::qWaitForWindowExposed(&other));
      rollNotches(&other, 1);
      QCOMPARE(deltas.size(), 4);
      deltas.removeLast();
    }
    QCOMPARE(deltas.size(), 3);
    const double notch = 62.3223 / 4;  // a notch moves a list 492 points high 492^(2/3) points
    QVERIFY2(qAbs(deltas[0] - notch) < 1e-3, qPrintable(QString::number(deltas[0])));
    QVERIFY2(qAbs(deltas[1] + 2 * notch) < 1e-3, qPrintable(QString::number(deltas[1])));
    QCOMPARE(deltas[2], 25.0);
    QCOMPARE(sink->received, 3);  // the view under the pointer still got them

    // Removed with the object.
    rollNotches(&window, -1);
    QCOMPARE(deltas.size(), 3);
  }

  // A notch of a wheel without pixels moves a list V points high by V^(2/3) points, at least
  // 40 and at most half the list; the list's height is asked at each event; a part of a notch
  // moves that part; a touchpad's pixels move 4 × the pixels whatever the height.
  void wheelNotchFollowsTheListsVisibleHeight_data() {
    QTest::addColumn<double>("visibleHeight");
    QTest::addColumn<double>("notchStep");
    QTest::newRow("tiny: half the list") << 60.0 << 30.0;
    QTest::newRow("short: at least 40") << 100.0 << 40.0;
    QTest::newRow("the smallest resource list") << 492.0 << 62.3223;
    QTest::newRow("tall") << 3000.0 << 208.0084;
  }
  void wheelNotchFollowsTheListsVisibleHeight() {
    QFETCH(double, visibleHeight);
    QFETCH(double, notchStep);
    QWidget window;
    window.resize(200, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    double height = 10;
    QList<double> moved;
    WheelMonitor monitor([&] { return height; }, [&](double dy) { moved.append(4 * dy); });
    height = visibleHeight;
    rollNotches(&window, 1);
    rollNotches(&window, -1);
    rollNotches(&window, 0.25);  // a high-resolution wheel's quarter notch
    swipePixels(&window, 7);
    QCOMPARE(moved.size(), 4);
    const QList<double> expected{notchStep, -notchStep, notchStep / 4, 28};
    for (int i = 0; i < 4; ++i)
      QVERIFY2(qAbs(moved[i] - expected[i]) < 1e-3,
               qPrintable(QStringLiteral("%1: %2").arg(i).arg(moved[i])));
  }
};

PONTABO_WIDGET_TEST_MAIN(ControlsTest)
#include "controls_test.moc"
