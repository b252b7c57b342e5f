#include "kit/wheel_monitor.h"

#include <QCoreApplication>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace pontabo::ui {

namespace {

// One notch of a wheel in Qt's angle units (eighths of a degree).
constexpr double kNotchAngle = 120;
constexpr double kLeastNotchStep = 40;

}  // namespace

double wheelNotchStep(double visibleHeight) {
  const double height = std::max(visibleHeight, 0.0);
  return std::min(std::max(std::cbrt(height * height), kLeastNotchStep), height / 2);
}

double scrollingDeltaY(const QWheelEvent& event, double visibleHeight) {
  // Qt's deltas are positive for the movement that scrolls a list back towards its start.
  if (!event.pixelDelta().isNull()) return -double(event.pixelDelta().y());
  const double notches = double(event.angleDelta().y()) / kNotchAngle;
  return -notches * wheelNotchStep(visibleHeight) / 4;
}

WheelMonitor::WheelMonitor(VisibleHeight visibleHeight, Handler handler, QObject* parent)
    : QObject(parent), visibleHeight_(std::move(visibleHeight)), handler_(std::move(handler)) {
  QCoreApplication::instance()->installEventFilter(this);
}

WheelMonitor::~WheelMonitor() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool WheelMonitor::eventFilter(QObject* watched, QEvent* event) {
  // A wheel event reaches the window first and is then passed on to the widget under the
  // pointer and its parents, each time through this filter; it is counted at the window.
  if (event->type() == QEvent::Wheel && watched->isWindowType() && handler_)
    handler_(scrollingDeltaY(*static_cast<QWheelEvent*>(event), visibleHeight_()));
  return false;
}

}  // namespace pontabo::ui
