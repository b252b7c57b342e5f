/*
 * Builds the encoding rows and moves them as one column, while the picker holds the offset and the
 * highlighted row. A wheel step or the thumb changes the picker's scrollOffset, and its notifier
 * calls placeColumn(). A click on a row closes the list and writes the name back through the
 * picker.
 */
#include "dialogs/coding_list_view.h"

#include <QPainter>

#include "console_output.h"
#include "decimal_text.h"
#include "dialogs/coding_pop_over_view.h"
#include "kit/fonts.h"
#include "kit/wheel_monitor.h"
#include "main/color_from_hex.h"
#include "main/custom_slider.h"

namespace pontabo::ui {

namespace {

// Leaves 600 - 234 = 366 points of the list's height free, the same span as the offsets from 183
// down to -183.
constexpr double kThumbHeight = 234;

}  // namespace

CodingRow::CodingRow(CodingPopOverView& picker, int index, QWidget* parent)
    : HoverButton({CodingPopOverView::kRowWidth, CodingPopOverView::kRowHeight}, {}, parent),
      picker_(picker), index_(index) {
  setObjectName(QStringLiteral("CodingRow"));
  setText(picker_.items.at(index));
  setFont(systemFont(13));
  // Entering and leaving both make this the highlighted row, so the highlight stays on the
  // last row the pointer crossed.
  crossed_ = hovering().addNotifier([this] { picker_.currentButInd = index_; });
  // Rows repaint whenever the index changes, so the row losing the highlight is redrawn along with
  // the one gaining it.
  highlight_ = picker_.currentButInd.addNotifier([this] { update(); });
  connect(this, &QAbstractButton::clicked, this, [this] {
    picker_.isListExpanded = false;
    picker_.tabButtonIndex.setValue(picker_.items.at(index_));
  });
}

void CodingRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool highlighted = picker_.currentButInd.value() == index_;
  painter.fillRect(rect(), colorFromHex(highlighted ? QStringLiteral("293141") : QStringLiteral("4f5a6e")));
  painter.setPen(colorFromHex(QStringLiteral("a0b0cd")));
  painter.drawText(rect(), Qt::AlignCenter, text());
}

CodingListView::CodingListView(CodingPopOverView& picker, QWidget* parent)
    : QWidget(parent), picker_(picker), column_(new QWidget(this)) {
  setObjectName(QStringLiteral("CodingListView"));
  setFixedSize(CodingPopOverView::kListWidth, CodingPopOverView::kListHeight);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, colorFromHex(QStringLiteral("4f5a6e")));
  setPalette(palette);
  setAutoFillBackground(true);

  column_->setObjectName(QStringLiteral("codingColumn"));
  const int rows = int(picker_.items.size());
  column_->resize(CodingPopOverView::kListWidth, rows * CodingPopOverView::kRowHeight);
  for (int i = 0; i < rows; ++i) {
    auto* row = new CodingRow(picker_, i, column_);
    // The rows start at the column's leading edge; the thumb takes the 10 points after them.
    row->move(0, i * CodingPopOverView::kRowHeight);
  }
  // The notifier below runs only on later changes, so the first placing is done directly.
  placeColumn();
  offsetWatch_ = picker_.scrollOffset.addNotifier([this] { placeColumn(); });

  auto* thumb = new CustomSlider(&picker_.scrollOffset, kThumbHeight,
                                 colorFromHex(QStringLiteral("4f5a6e")),
                                 colorFromHex(QStringLiteral("323c4f")), CodingPopOverView::kMaxOffset,
                                 -CodingPopOverView::kMaxOffset, &picker_.lastPosi, 1, this);
  thumb->setGeometry(width() - CustomSlider::kTrackWidth, 0, CustomSlider::kTrackWidth, height());
  // The column is as wide as the list and reaches under the thumb, so the thumb must lie on top.
  thumb->raise();
}

// Defined here because unique_ptr needs the complete WheelMonitor type to delete it.
CodingListView::~CodingListView() = default;

// With 42 rows the centred top is (600 - 966) / 2 = -183. Offset 183 moves it to 0, and offset
// -183 to -366, where the last row ends at 600.
void CodingListView::placeColumn() {
  // The column is centred on the list, then shifted down by the offset.
  const double top = (height() - column_->height()) / 2.0 + picker_.scrollOffset.value();
  column_->move(0, qRound(top));
}

void CodingListView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Keeps the installed monitor if another show event arrives before a hide.
  if (monitor_) return;
  const auto visibleHeight = [] { return double(CodingPopOverView::kListHeight); };
  monitor_ = std::make_unique<WheelMonitor>(visibleHeight, [this](double scrollingDeltaY) {
    // A positive delta lowers the offset, towards the list's end: 10 from 183 gives 143, while -10
    // gives 223 and is held at 183.
    const double offset = std::clamp(picker_.scrollOffset.value() - 4 * scrollingDeltaY,
                                     -CodingPopOverView::kMaxOffset, CodingPopOverView::kMaxOffset);
    picker_.scrollOffset = offset;
    picker_.lastPosi = offset;
    printLine(defaultDoubleText(offset));
  });
}

void CodingListView::hideEvent(QHideEvent* event) {
  monitor_.reset();
  QWidget::hideEvent(event);
}

}  // namespace pontabo::ui
