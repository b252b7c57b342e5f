#include "kit/wheel_monitor.h"

#include <QApplication>
#include <QWheelEvent>

namespace pontabo::ui {

double scrollingDeltaY(const QWheelEvent& event) {
  // Qt's deltas are positive for the movement that scrolls a list back towards its start.
  if (!event.pixelDelta().isNull()) return -double(event.pixelDelta().y());
  return -double(event.angleDelta().y()) / 120.0 * QApplication::wheelScrollLines();
}

WheelMonitor::WheelMonitor(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {
  QCoreApplication::instance()->installEventFilter(this);
}

WheelMonitor::~WheelMonitor() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool WheelMonitor::eventFilter(QObject* watched, QEvent* event) {
  // A wheel event reaches the window first and is then passed on to the widget under the
  // pointer and its parents, each time through this filter; it is counted at the window.
  if (event->type() == QEvent::Wheel && watched->isWindowType() && handler_)
    handler_(scrollingDeltaY(*static_cast<QWheelEvent*>(event)));
  return false;
}

}  // namespace pontabo::ui
