#pragma once

// PontaboWindow: the application's top-level window, without the desktop's decorations. Its
// content fills the whole window; a strip kSafeAreaTopInset high at the top stands for the
// hidden title bar: the three round window buttons sit in its leading corner, dragging an
// empty part of the strip or of the title band below it moves the window, and the window's
// edges resize it. Ctrl+Q quits the application.

#include <QPointer>
#include <QWidget>

class WindowButtons;

class PontaboWindow final : public QWidget {
  Q_OBJECT
 public:
  // The top inset of the safe area: the strip of the hidden title bar. Views whose backgrounds
  // ignore the safe area draw into it; the rest of the content starts below it.
  static constexpr int kSafeAreaTopInset = 28;
  // The title band that the window content places right below the strip; an empty part of it
  // moves the window too.
  static constexpr int kTitleBandHeight = 40;
  static constexpr QSize kMinimumSize{900, 620};

  explicit PontaboWindow(QWidget* parent = nullptr);

  // The window's content, laid over the whole window (the strip included); the window takes
  // it over. Replaces (and deletes) the previous content.
  void setContent(QWidget* content);
  QWidget* content() const { return content_; }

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

// The application's first window (the main window), once it is made; null before and after.
PontaboWindow* applicationFirstWindow();
