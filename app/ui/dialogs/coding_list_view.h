#pragma once

// The list sheet of CodingPopOverView: the column of encoding rows shifted by the picker's
// scrollOffset, the thumb at the trailing edge, and the wheel monitor, installed while the
// column is shown. Each wheel event moves the offset by 4 × scrollingDeltaY within -183 to
// 183 (a notch of a wheel by wheelNotchStep of the list's 600 points) and prints the new
// offset on a line of its own.

#include <QWidget>
#include <memory>

#include "kit/hover_button.h"

namespace pontabo::ui {

class CodingPopOverView;
class WheelMonitor;

// One row: the name in "a0b0cd" on "293141" while highlighted, else "4f5a6e". The pointer
// entering or leaving it makes it the highlighted row.
class CodingRow final : public HoverButton {
  Q_OBJECT
 public:
  CodingRow(CodingPopOverView& picker, int index, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CodingPopOverView& picker_;
  int index_;
  QPropertyNotifier crossed_;
  QPropertyNotifier highlight_;
};

class CodingListView final : public QWidget {
  Q_OBJECT
 public:
  explicit CodingListView(CodingPopOverView& picker, QWidget* parent = nullptr);
  ~CodingListView() override;

  // The column holding the rows (objectName "codingColumn").
  QWidget* column() const { return column_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void placeColumn();

  CodingPopOverView& picker_;
  QWidget* column_;
  std::unique_ptr<WheelMonitor> monitor_;
  QPropertyNotifier offsetWatch_;
};

}  // namespace pontabo::ui
