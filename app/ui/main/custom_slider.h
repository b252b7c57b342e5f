#pragma once

// CustomSlider: the vertical drag thumb that drives a scroll offset its owner keeps.
//
// A track 10 wide, as high as the slider, in `backColor`; centred on it the thumb, 6 wide and
// `sliderHeight` high, corners of radius 3, in `sliderColor`, shifted down from the centre by
// t = -Rposition / ratio. A drag that starts on the thumb and moves at least 10 points sets
// t = dy - lastPosi (dy: the pointer's vertical movement since the press), kept within
// startingOff / ratio and maxValue / ratio, and Rposition = -ratio * t; the release sets
// lastPosi = Rposition / ratio.
//
//   QProperty<double> scrollOffset{0}, lastPosi{0};       // the owner's state
//   auto* thumb = new CustomSlider(&scrollOffset, 432, colorFromHex("2a303b"),
//                                  colorFromHex("4f5a6e"), H, -H, &lastPosi, r, this);
//   thumb->setParameters(...);                             // after each change of the owner

#include <QColor>
#include <QPoint>
#include <QProperty>
#include <QWidget>

namespace pontabo::ui {

class CustomSlider final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTrackWidth = 10;
  static constexpr int kThumbWidth = 6;
  static constexpr int kThumbRadius = 3;
  static constexpr int kMinimumDragDistance = 10;

  CustomSlider(QBindable<double> Rposition, double sliderHeight, const QColor& backColor,
               const QColor& sliderColor, double maxValue, double startingOff,
               QBindable<double> lastPosi, double ratio, QWidget* parent = nullptr);

  QBindable<double> Rposition;
  double sliderHeight;
  QColor backColor;
  QColor sliderColor;
  double maxValue;
  double startingOff;
  QBindable<double> lastPosi;
  double ratio;

  // The values the owner computes anew each time it lays out.
  void setParameters(double sliderHeight, double maxValue, double startingOff, double ratio);
  // The thumb's rectangle in the slider.
  QRectF thumbRect() const;
  QSize sizeHint() const override { return {kTrackWidth, 200}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool pressed_ = false;
  bool dragging_ = false;
  QPointF pressAt_;
  QPropertyNotifier positionWatch_;
};

}  // namespace pontabo::ui
