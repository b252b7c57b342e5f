#include "first_paint_report.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <ctime>

#include "console_output.h"

namespace {

// Lets the window handle its first expose (which paints the widgets and flushes them to the
// window system), then prints the time and stops watching.
class FirstPaintWatcher final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = qobject_cast<QWindow*>(watched);
    if (event->type() != QEvent::Expose || window == nullptr || !window->isExposed()) {
      return false;
    }
    window->removeEventFilter(this);
    QCoreApplication::sendEvent(window, event);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const qint64 nanoseconds = qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    printLine(QStringLiteral("first paint %1").arg(nanoseconds));
    deleteLater();
    return true;
  }
};

}  // namespace

void reportFirstPaint(QWidget* window) {
  if (qEnvironmentVariableIsEmpty("PONTABO_REPORT_FIRST_PAINT")) return;
  window->winId();  // makes the native window, so that its events can be watched
  window->windowHandle()->installEventFilter(new FirstPaintWatcher(window));
}
