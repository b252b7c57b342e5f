#pragma once

// PontaboWindow: the application's top-level window, without the desktop's decorations. Its
// content fills the whole window; a strip MainWindowFrame::kSafeAreaTopInset high at the top
// stands for the hidden title bar: the three round window buttons sit in its leading corner,
// dragging an empty part of the strip or of the title band below it moves the window, and the
// window's edges resize it. Ctrl+Q quits the application. The first one made is the
// application's first window (main_window_frame.h).

#include <QPointer>
#include <QWidget>

#include "main_window_frame.h"

class WindowButtons;

class PontaboWindow final : public QWidget {
  Q_OBJECT
 public:
  explicit PontaboWindow(QWidget* parent = nullptr);

  // The window's content, laid over the whole window (the strip included); the window takes
  // it over. Replaces (and deletes) the previous content.
  void setContent(QWidget* content);
  QWidget* content() const { return content_; }

  // Shows the window, also from minimised, raises it and asks for the keyboard focus (a
  // later launch of the application asks for this).
  void bringForward();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  bool inMoveArea(const QPoint& position) const;
  void raiseWindowControls();

  QPointer<QWidget> content_;
  WindowButtons* buttons_ = nullptr;
  QList<QWidget*> edgeGrips_;
};
