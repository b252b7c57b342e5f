#include "window_delegate.h"

#include <QEvent>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <cmath>

#include "console_output.h"
#include "decimal_text.h"
#include "pre_view_model.h"

namespace {

constexpr const char* kDelegateProperty = "pontaboWindowDelegate";

}  // namespace

WindowDelegate::WindowDelegate(QObject* parent) : QObject(parent) {}

void WindowDelegate::windowDidResize(QObject* object) {
  auto* window = qobject_cast<QWidget*>(object);
  if (window == nullptr || !window->isWindow()) return;
  const double width = window->width();
  double height = window->height();
  if (updateHeight) updateHeight(height);
  // A maximised or full-screen window has the size the window system gives it: asking for
  // another one would only start a tug of war with the window manager.
  const bool sizedBySystem = window->isMaximized() || window->isFullScreen();
  if (height / width < 0.5 && !sizedBySystem) {
    const int corrected = static_cast<int>(std::lround(width * 0.5));
    window->resize(window->width(), corrected);
    // A shown window takes the new size when the window system confirms it; what follows
    // reports the corrected frame either way.
    height = corrected;
  }
  printLine(QStringLiteral("Window height: ") + defaultDoubleText(height));
  PreViewModel::shared().setWindowHeight(height - 128);
}

bool WindowDelegate::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) windowDidResize(watched);
  return false;
}

void setWindowDelegate(QWidget* window, WindowDelegate* delegate) {
  if (window == nullptr) return;
  if (WindowDelegate* old = windowDelegate(window)) window->removeEventFilter(old);
  window->setProperty(kDelegateProperty, QVariant::fromValue(QPointer<QObject>(delegate)));
  if (delegate != nullptr) window->installEventFilter(delegate);
}

WindowDelegate* windowDelegate(const QWidget* window) {
  if (window == nullptr) return nullptr;
  const QPointer<QObject> delegate = window->property(kDelegateProperty).value<QPointer<QObject>>();
  return qobject_cast<WindowDelegate*>(delegate.data());
}

