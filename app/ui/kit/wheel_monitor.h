#pragma once

// WheelMonitor: sees every wheel event of the application, wherever the pointer is (also over
// a sheet or a pop-over), hands its scrollingDeltaY to a handler and always lets the event go
// on to the view under the pointer. Installed while the object lives.
//
// scrollingDeltaY: the wheel's movement in the event, in points: pixelDelta().y() when the
// device reports pixels, else angleDelta().y() / 120 × QApplication::wheelScrollLines();
// positive for the gesture that moves the desktop's lists towards their end (rolling the wheel
// towards the user).
//
//   std::unique_ptr<WheelMonitor> monitor_ = std::make_unique<WheelMonitor>(
//       [this](double dy) { adjustScroll(4 * dy); });

#include <QObject>
#include <functional>

class QWheelEvent;

namespace pontabo::ui {

double scrollingDeltaY(const QWheelEvent& event);

class WheelMonitor final : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<void(double scrollingDeltaY)>;
  explicit WheelMonitor(Handler handler, QObject* parent = nullptr);
  ~WheelMonitor() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Handler handler_;
};

}  // namespace pontabo::ui
