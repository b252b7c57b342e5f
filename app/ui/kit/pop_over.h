#pragma once

// Pop-overs: a frameless tool window with an arrow, opened below its anchor's bottom edge (the
// arrow's tip on the anchor's bottom centre), shown while the owner's flag is true. Its
// content is built anew each time it opens. A click elsewhere in the application, or the
// window losing its activation (a click on another program, a window manager's switch),
// closes it and lowers the flag; a press on the anchor while it is open only closes it;
// lowering the flag closes it. Being a window of its own (not a Qt::Popup, which Qt leaves
// out of the application's accessibility tree) its controls are found by assistive
// technologies like the main window's.
//
// From the keyboard: it takes the activation when it opens and its first item the focus;
// Tab and Shift+Tab, Down and Up move between the items (round), Return and Space press the
// focused one, Escape closes it and gives the focus back to the anchor. The focused item
// carries a FocusMark while the pop-over is driven from the keyboard: opened with a key on
// the anchor, or since a key was pressed in it.
//
//   QProperty<bool> showingPopupA{false};
//   PopOverPresenter devices{button, &showingPopupA, {190, 60},
//                            [this] { return new DeviceListView(...); }};
//   connect(button, &QAbstractButton::clicked, this, [this] { showingPopupA = !showingPopupA; });

#include <QColor>
#include <QDeadlineTimer>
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
  // Gives the focus to the first item that takes it (none: to the pop-over itself).
  void focusFirstItem();
  // Whether the focused item carries the focus mark; turning it on marks the focused item.
  void setKeyboardDriven(bool driven);
  bool isKeyboardDriven() const { return keyboardDriven_; }
  // The item that carries the focus mark, or nullptr.
  QWidget* markedItem() const { return marked_; }

 signals:
  void closed();
  // Escape was pressed in it.
  void escaped();
  // Another window (of this program or another) took the activation.
  void deactivated();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void markFocusedItem();

  QWidget* anchor_;
  QWidget* body_ = nullptr;
  QColor background_;
  bool keyboardDriven_ = false;
  QPointer<QWidget> marked_;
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

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void open();
  void close();
  // A press that closes the pop-over; true when it lands on the anchor (and so goes no
  // further).
  bool pressClosesIt(QWidget* target);

  QWidget* anchor_;
  QBindable<bool> isPresented_;
  QSize contentSize_;
  Builder build_;
  QColor background_;
  QPointer<PopOver> popOver_;
  QPropertyNotifier watch_;
  // Whether the anchor was last worked with a key (so the pop-over opens keyboard-driven).
  bool anchorKeyed_ = false;
  // A press on the anchor that only closed the pop-over: its release (and click) go no
  // further either.
  bool swallowAnchorRelease_ = false;
  // Until then, a press on the anchor goes no further: the pop-over lost its activation
  // with the pointer on the anchor, as when the window manager activates the main window on
  // that press before it hands the press on.
  QDeadlineTimer swallowAnchorPress_;
};

}  // namespace pontabo::ui
