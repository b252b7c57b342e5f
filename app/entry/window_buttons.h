#pragma once

// The three round window buttons of a window without decorations, in the leading corner of
// its title-bar strip: close (red), minimise (yellow) and zoom (green). While the pointer is
// over any of them all three show their symbols; in a window that is not active and not
// hovered they are grey.

#include <QAbstractButton>
#include <QWidget>

class WindowButton final : public QAbstractButton {
  Q_OBJECT
 public:
  enum class Kind { Close, Minimize, Zoom };
  static constexpr int kDiameter = 12;

  WindowButton(Kind kind, QWidget* parent);
  Kind kind() const { return kind_; }
  // Whether the symbol is drawn (the pointer is over the group).
  void setShowsSymbol(bool shows);
  QSize sizeHint() const override { return {kDiameter, kDiameter}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Kind kind_;
  bool showsSymbol_ = false;
};

class WindowButtons final : public QWidget {
  Q_OBJECT
 public:
  // Gap between two buttons and the group's distance from the window's leading edge.
  static constexpr int kSpacing = 8;
  static constexpr int kLeadingInset = 8;

  explicit WindowButtons(QWidget* window);

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showSymbols(bool shows);

  QList<WindowButton*> buttons_;
};

// Zoom: the window maximised, or back to its size before.
void toggleZoom(QWidget* window);
