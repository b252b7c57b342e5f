#pragma once

// FocusMark: the ring that shows which item of a pop-over has the keyboard focus, drawn by a
// graphics effect on the item (so it moves with it and is no widget of its own that assistive
// technologies would list): 2 points of the accent blue, 3 points around the item when that
// stays 2 points inside `area` (the pop-over's body), else 2 points inside the item's own
// edges (a row as wide as the body). `area` is the item or one of its ancestors. The item
// owns the effect:
//
//   item->setGraphicsEffect(new FocusMark(item, body));   // shown
//   item->setGraphicsEffect(nullptr);                      // gone

#include <QGraphicsEffect>
#include <QRectF>

class QWidget;

namespace pontabo::ui {

class FocusMark final : public QGraphicsEffect {
  Q_OBJECT
 public:
  static constexpr qreal kWidth = 2;
  static constexpr qreal kGap = 3;
  static constexpr qreal kRadius = 6;

  FocusMark(QWidget* item, QWidget* area);

 protected:
  QRectF boundingRectFor(const QRectF& rect) const override;
  void draw(QPainter* painter) override;

 private:
  // The ring's rectangle (the middle of its stroke) in the item's coordinates.
  QRectF ring() const;

  QWidget* item_;
  QWidget* area_;  // an ancestor of the item, so it outlives the effect
};

}  // namespace pontabo::ui
