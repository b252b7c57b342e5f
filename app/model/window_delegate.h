#pragma once

// WindowDelegate: watches a top-level window's resizes, keeps its height at least half its
// width and reports the height to the shared model and to whoever set `updateHeight` (the
// resource list, which makes the delegate and installs it on the application's first window).
//
//   auto* delegate = new WindowDelegate(owner);
//   delegate->updateHeight = [](double height) { ... };
//   setWindowDelegate(applicationFirstWindow(), delegate);
//
// Without decorations the window's frame and content are the same size. A maximised or
// full-screen window is not corrected (its size is the window system's). Main thread only.

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

class WindowDelegate : public QObject {
  Q_OBJECT
 public:
  explicit WindowDelegate(QObject* parent = nullptr);

  // Called with the window's frame height as it is before the proportion correction; none
  // when the delegate is made.
  std::function<void(double)> updateHeight;
  // Written by the resource list; 0 when the delegate is made.
  double currentHeight = 0;

  // The resize notification: `object` is the window that was resized. Anything but a
  // top-level widget is ignored.
  void windowDidResize(QObject* object);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Makes `delegate` the one delegate of `window` (replacing the one it had, which is not
// deleted; the window does not own its delegate). A null delegate removes it.
void setWindowDelegate(QWidget* window, WindowDelegate* delegate);
// The delegate of `window`, or null.
WindowDelegate* windowDelegate(const QWidget* window);
