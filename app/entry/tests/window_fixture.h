#pragma once

// The application's real window (PontaboApp's, with the shared model and so the engine) for
// the widget tests of its content, and the ways those tests drive it: drops as real drop
// events, clicks and pointer moves, pixels of what the window draws.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <memory>

#include "main/content_view.h"
#include "pontabo_app.h"
#include "pontabo_window.h"

namespace pontabo::test {

struct WindowFixture {
  PontaboApp app;
  std::unique_ptr<PontaboWindow> window = app.body();
  ContentView* content = static_cast<ContentView*>(window->content());

  WindowFixture() {
    window->resize(MainWindowFrame::kMinimumSize);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) qFatal("the window was not exposed");
  }

  template <typename T>
  T* find(const QString& name) const {
    return window->findChild<T*>(name);
  }
  // The widget's rectangle in window coordinates.
  QRect rectOf(const QWidget* widget) const {
    return QRect(widget->mapTo(window.get(), QPoint(0, 0)), widget->size());
  }
  // What the window draws there now.
  QImage picture(const QRect& rect) const { return window->grab(rect).toImage(); }
  QImage picture(const QWidget* widget) const { return picture(rectOf(widget)); }
  // The window as a user sees it: the window, then every pop-over and sheet that is open
  // over it, each drawn where it stands. Saved under PONTABO_SCREENSHOT_DIR as <name>.png.
  QImage composed() const;
  bool saveScreenshot(const QString& name) const;
};

// Drags `urls` (text/uri-list) onto the centre of `target` and drops them, as the desktop
// delivers a drop: enter, move, and the drop only when the move was accepted. Whether the
// drop was taken.
inline bool dropURLs(QWidget* target, const QList<QUrl>& urls) {
  QMimeData data;
  data.setUrls(urls);
  const QPointF at = QRectF(target->rect()).center();
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &move);
  if (!move.isAccepted()) {
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(target, &leave);
    return false;
  }
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

// The colour that most pixels of the image have (the background of a control).
QColor commonestColor(const QImage& image);
// The pixel of the image farthest from `background` (a glyph's stem on it).
QColor farthestFrom(const QImage& image, const QColor& background);
// Channels within `tolerance` of each other.
bool near(const QColor& a, const QColor& b, int tolerance = 3);
// `top` at `opacity` over `bottom`.
QColor blended(const QColor& top, double opacity, const QColor& bottom);

}  // namespace pontabo::test
