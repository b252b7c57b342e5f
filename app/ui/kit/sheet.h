#pragma once

// Sheets: a window-modal dialog without decorations, centred over the window, at a fixed
// size, shown while the owner's flag is true. Its content is built anew each time it opens.
// Escape dismisses it; dismissing or closing lowers the flag, lowering the flag closes it.
// The sheet follows the flag at every point: a sheet is open exactly while the flag is true,
// also when the flag changes while the content is being built (a lowered flag discards the
// new sheet).
//
//   QProperty<bool> showingAlert{false};                  // the owner's state
//   SheetPresenter sheet{this, &showingAlert, {360, 360},
//                        [this] { return new URLAlertViewContent(&showingAlert, ...); }};
//   showingAlert = true;                                  // opens it

#include <QDialog>
#include <QPointer>
#include <QProperty>
#include <QSize>
#include <functional>

namespace pontabo::ui {

class SheetPresenter final : public QObject {
  Q_OBJECT
 public:
  using Builder = std::function<QWidget*()>;

  // `anchor`: any widget of the window the sheet belongs to (also its QObject parent).
  // `build` returns the content (the sheet takes it over); it may return nullptr for an empty
  // sheet.
  SheetPresenter(QWidget* anchor, QBindable<bool> isPresented, const QSize& size,
                 Builder build);
  ~SheetPresenter() override;

  // The size of the sheets opened from now on (some sheets change size by their content).
  void setSize(const QSize& size) { size_ = size; }
  // The open sheet (objectName "Sheet"), or nullptr.
  QDialog* sheet() const { return dialog_; }

 private:
  void open();
  void close();

  QWidget* anchor_;
  QBindable<bool> isPresented_;
  QSize size_;
  Builder build_;
  QPointer<QDialog> dialog_;
  QPropertyNotifier watch_;
};

}  // namespace pontabo::ui
