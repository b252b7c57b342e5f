// The main window and its delegate under the offscreen platform: the proportion correction,
// the reported height, the minimum size, the window buttons. The delegate writes into the
// shared model, so the engine runs (netns-run) with a private credential store.

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include "widget_test_main.h"
#include "captured_stdout.h"
#include "decimal_text.h"
#include "pontabo_window.h"
#include "pre_view_model.h"
#include "window_buttons.h"
#include "window_delegate.h"

using pontabo::test::CapturedStdout;

// Each test builds its own window, but the model is shared by the whole process, so a test that
// checks the model's height first gives it a known value or waits for one that only its own resize
// produces.
class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  // The tests close and destroy their only window, which would otherwise ask the application to
  // quit in the middle of the run.
  void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

  void delegateCorrectsAndReports_data();
  void delegateCorrectsAndReports();
  void delegateIgnoresWhatIsNotAWindow();
  void oneDelegatePerWindow();
  void cannotBecomeSmallerThanTheMinimum();
  void doubleTextOfTheHeight_data();
  void doubleTextOfTheHeight();
  void windowButtons();
  void firstWindowIsTheMainWindow();
};

namespace {

// Looks the button up by object name, such as WindowButtonClose; the result is null when the
// window has no such child.
WindowButton* windowButton(QWidget& window, const char* name) {
  return window.findChild<WindowButton*>(QStringLiteral("WindowButton") + QLatin1String(name));
}

QRgb centrePixel(QWidget* widget) {
  // The middle is taken from the image's own size, which differs from the widget's size when the
  // screen is scaled.
  const QImage image = widget->grab().toImage();
  return image.pixel(image.width() / 2, image.height() / 2);
}

}  // namespace

void WindowTest::delegateCorrectsAndReports_data() {
  QTest::addColumn<QSize>("resizeTo");
  QTest::addColumn<bool>("withUpdateHeight");
  QTest::addColumn<QSize>("expectedSize");
  QTest::addColumn<QString>("expectedLine");
  QTest::addColumn<double>("expectedWindowHeight");

  // 620 / 1300 is about 0.48, below one half, so the height becomes 1300 / 2 = 650; the model then
  // gets 650 - 128 = 522.
  QTest::newRow("ratio below one half grows the height") << QSize(1300, 620) << true
      << QSize(1300, 650) << "Window height: 650.0\n" << 522.0;
  // 1240 / 2 is exactly 620, the boundary at which nothing is corrected.
  QTest::newRow("ratio exactly one half is kept") << QSize(1240, 620) << true << QSize(1240, 620)
      << "Window height: 620.0\n" << 492.0;
  QTest::newRow("without updateHeight") << QSize(1300, 620) << false << QSize(1300, 650)
      << "Window height: 650.0\n" << 522.0;
  QTest::newRow("a tall window") << QSize(1000, 900) << true << QSize(1000, 900)
      << "Window height: 900.0\n" << 772.0;
}

void WindowTest::delegateCorrectsAndReports() {
  QFETCH(QSize, resizeTo);
  QFETCH(bool, withUpdateHeight);
  QFETCH(QSize, expectedSize);
  QFETCH(QString, expectedLine);
  QFETCH(double, expectedWindowHeight);

  PreViewModel& model = PreViewModel::shared();
  PontaboWindow window;
  WindowDelegate delegate;
  QCOMPARE(delegate.currentHeight, 0.0);
  QVERIFY(!delegate.updateHeight);
  QList<double> seen;
  // Left empty in one row, to show that the correction, the printed line and the model's height do
  // not depend on the handler.
  if (withUpdateHeight) delegate.updateHeight = [&seen](double height) { seen.append(height); };
  setWindowDelegate(&window, &delegate);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  // Showing the window may already have reported a height, and the model keeps the value of the
  // previous row. Clearing both here means that what is checked below comes from the resize.
  model.setWindowHeight(0);
  seen.clear();

  CapturedStdout output;
  window.resize(resizeTo);
  QTRY_COMPARE(window.size(), expectedSize);
  QTRY_COMPARE(model.windowHeight(), expectedWindowHeight);
  // Only the beginning is compared, because the correction is itself a resize and may print
  // further lines.
  QVERIFY2(output.text().startsWith(expectedLine.toUtf8()), output.text().constData());
  if (withUpdateHeight) {
    // The handler sees the height from before the correction.
    QVERIFY(!seen.isEmpty());
    // In the 1300 × 620 rows the window ends at 650, yet the first call carries 620.
    QCOMPARE(seen.first(), double(resizeTo.height()));
  }
}

// Passes a null pointer, two widgets inside the window and an object that is no widget. The 7 is a
// marker that no real resize here would leave behind, so an unchanged value shows that the model
// was not written.
void WindowTest::delegateIgnoresWhatIsNotAWindow() {
  PreViewModel& model = PreViewModel::shared();
  PontaboWindow window;
  WindowDelegate delegate;
  int calls = 0;
  delegate.updateHeight = [&calls](double) { ++calls; };
  model.setWindowHeight(7);
  CapturedStdout output;
  delegate.windowDidResize(nullptr);
  delegate.windowDidResize(window.content());
  delegate.windowDidResize(window.findChild<WindowButtons*>());
  delegate.windowDidResize(&delegate);
  QCOMPARE(calls, 0);
  QCOMPARE(model.windowHeight(), 7.0);
  QCOMPARE(output.text(), QByteArray());
}

void WindowTest::oneDelegatePerWindow() {
  PreViewModel& model = PreViewModel::shared();
  PontaboWindow window;
  WindowDelegate first;
  WindowDelegate second;
  int firstCalls = 0;
  int secondCalls = 0;
  first.updateHeight = [&firstCalls](double) { ++firstCalls; };
  second.updateHeight = [&secondCalls](double) { ++secondCalls; };
  setWindowDelegate(&window, &first);
  // Setting a second delegate replaces the first instead of adding to it, which the two counters
  // confirm after the resize.
  setWindowDelegate(&window, &second);
  QCOMPARE(windowDelegate(&window), &second);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  window.resize(1000, 700);
  // 700 - 128 = 572; at 1000 wide the ratio is 0.7, so the height is not corrected.
  QTRY_COMPARE(model.windowHeight(), 572.0);
  QCOMPARE(firstCalls, 0);
  QVERIFY(secondCalls > 0);

  // A delegate that goes away leaves the window without one.
  {
    WindowDelegate passing;
    setWindowDelegate(&window, &passing);
  }
  QCOMPARE(windowDelegate(&window), nullptr);
  // The window must still resize normally with its delegate destroyed.
  window.resize(1100, 700);
  QTRY_COMPARE(window.size(), QSize(1100, 700));
}

void WindowTest::cannotBecomeSmallerThanTheMinimum() {
  PontaboWindow window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QCOMPARE(window.size(), QSize(900, 620));
  // What the window system is told, so that dragging an edge stops there too.
  QCOMPARE(window.windowHandle()->minimumSize(), QSize(900, 620));
  // Growing first makes the next call a real shrink, not a request made at the minimum already.
  window.resize(1200, 800);
  QTRY_COMPARE(window.size(), QSize(1200, 800));
  window.resize(800, 500);
  QTRY_COMPARE(window.size(), QSize(900, 620));
  // Each dimension is limited by itself: the width of 1000 is kept and only the height is raised
  // to 620.
  window.resize(1000, 300);
  QTRY_COMPARE(window.size(), QSize(1000, 620));
}

void WindowTest::doubleTextOfTheHeight_data() {
  QTest::addColumn<double>("value");
  QTest::addColumn<QString>("text");
  QTest::newRow("whole") << 620.0 << "620.0";
  QTest::newRow("half") << 650.5 << "650.5";
  QTest::newRow("zero") << 0.0 << "0.0";
  QTest::newRow("negative") << -128.0 << "-128.0";
  // 0.1 has no exact binary form, so a fixed large number of digits would show a tail here.
  QTest::newRow("shortest that reads back") << 0.1 << "0.1";
}

void WindowTest::doubleTextOfTheHeight() {
  QFETCH(double, value);
  QFETCH(QString, text);
  QCOMPARE(defaultDoubleText(value), text);
}

void WindowTest::windowButtons() {
  PontaboWindow window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  WindowButton* close = windowButton(window, "Close");
  WindowButton* minimize = windowButton(window, "Minimize");
  WindowButton* zoom = windowButton(window, "Zoom");
  QVERIFY(close && minimize && zoom);

  // In the leading corner of the strip, in this order, centred in it.
  const QPoint closeAt = close->mapTo(&window, QPoint(0, 0));
  // The button's vertical middle must fall on the middle of the top inset, in whole pixels.
  QCOMPARE(closeAt.y() + close->height() / 2, MainWindowFrame::kSafeAreaTopInset / 2);
  QVERIFY(closeAt.x() < 20);
  QVERIFY(close->mapTo(&window, QPoint(0, 0)).x() < minimize->mapTo(&window, QPoint(0, 0)).x());
  QVERIFY(minimize->mapTo(&window, QPoint(0, 0)).x() < zoom->mapTo(&window, QPoint(0, 0)).x());

  for (auto [button, name] : {std::pair{close, "Close"}, std::pair{minimize, "Minimize"},
                              std::pair{zoom, "Zoom"}}) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->role(), QAccessible::Button);
    QCOMPARE(accessible->text(QAccessible::Name), QString::fromLatin1(name));
  }

  // The symbols appear on all three while the pointer is over any of them.
  QWindow* handle = window.windowHandle();
  // Moves are sent to the native window, not to a button, so that Qt itself works out which
  // widgets the pointer enters and leaves. The first one parks it away from the buttons, so that
  // the plain pixel is taken without symbols.
  QTest::mouseMove(handle, QPoint(450, 300));
  const QRgb plain = centrePixel(close);
  // The pointer goes over Zoom while Close is the button examined, which shows that hovering is
  // shared among them.
  QTest::mouseMove(handle, zoom->mapTo(&window, zoom->rect().center()));
  QTRY_VERIFY(centrePixel(close) != plain);
  QTest::mouseMove(handle, QPoint(450, 300));
  QTRY_COMPARE(centrePixel(close), plain);

  // Zoom toggles, so the second click has to restore the window. Close comes last because it hides
  // the window, and showNormal() brings the window back from the minimized state before that
  // click.
  QTest::mouseClick(zoom, Qt::LeftButton);
  QTRY_VERIFY(window.isMaximized());
  QTest::mouseClick(zoom, Qt::LeftButton);
  QTRY_VERIFY(!window.isMaximized());
  QTest::mouseClick(minimize, Qt::LeftButton);
  QTRY_VERIFY(window.isMinimized());
  window.showNormal();
  QTest::mouseClick(close, Qt::LeftButton);
  QTRY_VERIFY(!window.isVisible());
}

void WindowTest::firstWindowIsTheMainWindow() {
  // Earlier functions made and destroyed windows; none is left.
  QCOMPARE(applicationFirstWindow(), nullptr);
  // Made on the heap so that it can be deleted while the later window still exists; the one left
  // over does not take its place as first window.
  auto* main = new PontaboWindow;
  PontaboWindow other;
  QCOMPARE(applicationFirstWindow(), main);
  delete main;
  QCOMPARE(applicationFirstWindow(), nullptr);
}

PONTABO_WIDGET_TEST_MAIN(WindowTest)

#include "window_test.moc"
