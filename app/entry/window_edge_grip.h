#pragma once

// WindowEdgeGrip: a thin invisible band along one edge or corner of a window without
// decorations; pressing it lets the window system resize the window from there.

#include <QList>
#include <QWidget>

class WindowEdgeGrip final : public QWidget {
  Q_OBJECT
 public:
  // How far into the window the bands reach.
  static constexpr int kThickness = 5;

  WindowEdgeGrip(Qt::Edges edges, QWidget* window);

  // The eight grips (four edges, four corners) of `window`.
  static QList<QWidget*> around(QWidget* window);
  // Places the grips for a window of `size`.
  static void layOut(const QList<QWidget*>& grips, QSize size);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  Qt::Edges edges_;
};
