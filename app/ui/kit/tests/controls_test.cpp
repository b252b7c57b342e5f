// Named images, fonts, the hover buttons, spacers and the wheel monitor, on real widgets
// driven with real events.

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include "kit/fonts.h"
#include "kit/hover_button.h"
#include "kit/named_image.h"
#include "kit/spacer.h"
#include "kit/wheel_monitor.h"
#include "widget_test_main.h"

using namespace pontabo::ui;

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
      WheelMonitor monitor([&](double dy) { deltas.append(dy); });
      const auto roll = [&](QPoint pixels, QPoint angle) {
        QWheelEvent event(QPointF(50, 50), window.mapToGlobal(QPointF(50, 50)), pixels, angle,
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window.windowHandle(), &event);
      };
      roll({}, {0, -120});   // one notch towards the user
      roll({}, {0, 240});    // two notches away
      roll({0, -25}, {0, -120});  // a touchpad reports pixels

      // Another window of the application (a sheet, a pop-over) is watched as well.
      QWidget other;
      other.resize(100, 100);
      other.show();
      QVERIFY(QTest::qWaitForWindowExposed(&other));
      QWheelEvent overOther(QPointF(10, 10), other.mapToGlobal(QPointF(10, 10)), {}, {0, -120},
                            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(other.windowHandle(), &overOther);
      QCOMPARE(deltas.size(), 4);
      deltas.removeLast();
    }
    const double lines = QApplication::wheelScrollLines();
    QCOMPARE(deltas, (QList<double>{lines, -2 * lines, 25.0}));
    QCOMPARE(sink->received, 3);  // the view under the pointer still got them

    // Removed with the object.
    QWheelEvent after(QPointF(50, 50), window.mapToGlobal(QPointF(50, 50)), {}, {0, 120},
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window.windowHandle(), &after);
    QCOMPARE(deltas.size(), 3);
  }
};

PONTABO_WIDGET_TEST_MAIN(ControlsTest)
#include "controls_test.moc"
