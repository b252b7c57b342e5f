#pragma once

// WheelMonitor: sees every wheel event of the application, wherever the pointer is (also over
// a sheet or a pop-over), hands its scrollingDeltaY to a handler and always lets the event go
// on to the view under the pointer. Installed while the object lives.
//
// scrollingDeltaY: the wheel's movement in the event, which its list turns into 4 × that many
// points; positive for the gesture that moves the desktop's lists towards their end (rolling
// the wheel towards the user).
//   - A device that reports pixels (a touchpad): pixelDelta().y(), as it stands.
//   - A wheel without pixels: angleDelta().y() / 120 notches, each wheelNotchStep(V) / 4 for
//     a list of visible height V, so that a notch moves the list as far as the desktop's own
//     lists move. A high-resolution wheel's part of a notch moves that part.
//
//   std::unique_ptr<WheelMonitor> monitor_ = std::make_unique<WheelMonitor>(
//       [this] { return visibleHeight(); }, [this](double dy) { adjustScroll(4 * dy); });

#include <QObject>
#include <functional>

class QWheelEvent;

namespace pontabo::ui {

// How far one notch of a wheel moves a list of visible height V, in points: V^(2/3), at
// least 40 and at most V / 2 (half the list wins over the 40 when V is below 80).
double wheelNotchStep(double visibleHeight);

double scrollingDeltaY(const QWheelEvent& event, double visibleHeight);

class WheelMonitor final : public QObject {
  Q_OBJECT
 public:
  // The watching list's visible height, asked at each event (it follows the window).
  using VisibleHeight = std::function<double()>;
  using Handler = std::function<void(double scrollingDeltaY)>;
  WheelMonitor(VisibleHeight visibleHeight, Handler handler, QObject* parent = nullptr);
  ~WheelMonitor() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  VisibleHeight visibleHeight_;
  Handler handler_;
};

}  // namespace pontabo::ui
