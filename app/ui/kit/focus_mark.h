#pragma once

// FocusMark: the ring that shows which item of a pop-over has the keyboard focus, drawn by a
// graphics effect on the item (so it moves with it and is no widget of its own that assistive
// technologies would list): 2 points of the accent blue, 3 points around the item, kept
// inside `area` (the pop-over's body) less 2 points, so that a row as wide as the body gets
// its ring just inside its edges. `area` is the item or one of its ancestors. The item owns
// the effect:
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

  // The ring's rectangle (the middle of its stroke) in the item's coordinates.
  QRectF ring() const;

 protected:
  QRectF boundingRectFor(const QRectF& rect) const override;
  void draw(QPainter* painter) override;

 private:
  QWidget* item_;
  QWidget* area_;  // an ancestor of the item, so it outlives the effect
};

}  // namespace pontabo::ui
