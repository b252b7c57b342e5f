#pragma once

// TWToastView: a short message in a dark bubble that stays `duration` seconds at full opacity,
// fades out in 0.8 s (ease-in) and then lowers the showing view's flag. toast() lays it over
// any widget, centred, while the flag is true.
//
//   QProperty<bool> showingSubAlert{false};
//   toast(this, &showingSubAlert, localized("File or folder with the same name already exists"),
//         1.0);
//   showingSubAlert = true;   // shows it; raising it again while shown changes nothing
//
// The timers are never cancelled: the step that lowers the flag runs 0.8 s after the fade
// began even when the bubble is gone by then.

#include <QBindable>
#include <QProperty>
#include <QString>
#include <QWidget>

namespace pontabo::ui {

class TWToastView final : public QWidget {
  Q_OBJECT
  Q_PROPERTY(qreal bubbleOpacity READ bubbleOpacity WRITE setBubbleOpacity)

 public:
  // The padding around the message and again around the bubble.
  static constexpr int kStandardPadding = 16;
  static constexpr int kMinTextWidth = 240;
  static constexpr int kMinTextHeight = 66;
  static constexpr int kFadeMilliseconds = 800;

  // Starts its timing when created: `duration` seconds later the fade begins.
  TWToastView(QBindable<bool> isShow, QBindable<QString> info, double duration,
              QWidget* parent = nullptr);

  QBindable<bool> isShow;
  QBindable<QString> info;
  QProperty<bool> isShowAnimation{true};
  double duration;

  qreal bubbleOpacity() const { return opacity_; }
  void setBubbleOpacity(qreal opacity);
  // The bubble (dark rounded rectangle) inside the view.
  QRect bubbleRect() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QSize textSize() const;
  void startFade();

  qreal opacity_ = 1.0;
  QPropertyNotifier animationWatch_;
  QPropertyNotifier infoWatch_;
};

// The layer toast() lays over its host: as large as the host, lets every mouse event through,
// holds the bubble centred while the flag is true.
class ToastOverlay final : public QWidget {
  Q_OBJECT
 public:
  ToastOverlay(QWidget* host, QBindable<bool> isShow, QBindable<QString> info, double duration);
  // For a message that does not change.
  ToastOverlay(QWidget* host, QBindable<bool> isShow, const QString& info, double duration);

  // The bubble while shown, else nullptr.
  TWToastView* bubble() const { return bubble_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void sync();

  QWidget* host_;
  QBindable<bool> isShow_;
  QProperty<QString> ownInfo_;
  QBindable<QString> info_;
  double duration_;
  TWToastView* bubble_ = nullptr;
  QPropertyNotifier showWatch_;
};

// The toast modifier: lays a ToastOverlay (a child of `host`) over `host`.
ToastOverlay* toast(QWidget* host, QBindable<bool> isShow, QBindable<QString> info,
                    double duration);
ToastOverlay* toast(QWidget* host, QBindable<bool> isShow, const QString& info, double duration);

}  // namespace pontabo::ui
