#pragma once

// Pop-overs: a Qt::Popup with an arrow, opened below its anchor's bottom edge (the arrow's tip
// on the anchor's bottom centre), shown while the owner's flag is true. Its content is built
// anew each time it opens. A click elsewhere closes it and lowers the flag; a click on the
// anchor while it is open only closes it; lowering the flag closes it.
//
//   QProperty<bool> showingPopupA{false};
//   PopOverPresenter devices{button, &showingPopupA, {190, 60},
//                            [this] { return new DeviceListView(...); }};
//   connect(button, &QAbstractButton::clicked, this, [this] { showingPopupA = !showingPopupA; });

#include <QColor>
#include <QPointer>
#include <QProperty>
#include <QSize>
#include <QWidget>
#include <functional>

namespace pontabo::ui {

class PopOver final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kArrowHeight = 10;
  static constexpr int kCornerRadius = 10;

  // A pop-over whose body holds `content` at `contentSize`, under `anchor`.
  PopOver(QWidget* anchor, QWidget* content, const QSize& contentSize, const QColor& background);
  // Places it below the anchor's bottom edge, the arrow centred on the anchor.
  void placeBelowAnchor();

 signals:
  void closed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* anchor_;
  QColor background_;
};

class PopOverPresenter final : public QObject {
  Q_OBJECT
 public:
  using Builder = std::function<QWidget*()>;

  // `anchor` is also the QObject parent. `background`: the body's colour (a light grey unless
  // given).
  PopOverPresenter(QWidget* anchor, QBindable<bool> isPresented, const QSize& contentSize,
                   Builder build, const QColor& background = QColor(0xEC, 0xEC, 0xEC));
  ~PopOverPresenter() override;

  void setContentSize(const QSize& size) { contentSize_ = size; }
  // The open pop-over (objectName "PopOver"), or nullptr.
  PopOver* popOver() const { return popOver_; }

 private:
  void open();
  void close();

  QWidget* anchor_;
  QBindable<bool> isPresented_;
  QSize contentSize_;
  Builder build_;
  QColor background_;
  QPointer<PopOver> popOver_;
  QPropertyNotifier watch_;
};

}  // namespace pontabo::ui
