#include "main/list_view.h"

#include <QSet>
#include <cmath>

#include "kit/wheel_monitor.h"
#include "main/color_from_hex.h"
#include "main/custom_slider.h"
#include "main/list_row.h"
#include "main_window_frame.h"
#include "window_delegate.h"

namespace pontabo::ui {

ListView::ListView(ModelState& model, QBindable<VideoList> list, QBindable<int> tab, QWidget* parent)
    : QWidget(parent), viewM(model), modelArray(list), currentTab(tab),
      windowDele(std::make_unique<WindowDelegate>()) {
  setObjectName(QStringLiteral("ListView"));
  slider_ = new CustomSlider(&scrollOffset, 200, colorFromHex(QStringLiteral("2a303b")),
                             colorFromHex(QStringLiteral("4f5a6e")), 0, 0, &lastPosi, 1, this);
  slider_->hide();
  listWatch_ = modelArray.addNotifier([this] { listChanged(); });
  offsetWatch_ = scrollOffset.addNotifier([this] { layOutRows(); });
  heightWatch_ = vStackHeight.addNotifier([this] { layOutRows(); });
  layOutRows();
}

ListView::~ListView() = default;

qsizetype ListView::n() const { return modelArray.value().size(); }
double ListView::R() const { return heightOFR * double(n()); }
double ListView::H() const { return (R() - V()) / 2; }
double ListView::r() const { return 2 * V() - R() < 200 ? 2 * H() / (V() - 200) : 1; }

void ListView::adjustScroll(double delta) {
  if (overflows()) {
    const double h = H();
    double v = scrollOffset.value() - delta;
    if (v <= -h) v = -h;
    if (v > h) v = h;
    scrollOffset = v;
    lastPosi = v / r();
  } else {
    scrollOffset = 0;
    lastPosi = 0;
  }
}

double ListView::columnTop() const {
  const double column = R() < V() ? V() : R();
  // The column stands on the list's bottom edge; one taller than the list is centred on it.
  const double top = column <= height() ? height() - column : (height() - column) / 2;
  return top + scrollOffset.value() + (overflows() ? 4 : 0);
}

QList<ListRow*> ListView::rows() const {
  QList<ListRow*> ordered;
  for (const VideoListModelPtr& record : modelArray.value())
    if (ListRow* row = rows_.value(record.get())) ordered << row;
  return ordered;
}

ListRow* ListView::rowOf(const VideoListModel* record) const { return rows_.value(record); }

CustomSlider* ListView::slider() const { return overflows() ? slider_ : nullptr; }

void ListView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!monitor_)
    monitor_ = std::make_unique<WheelMonitor>([this] { return V(); },
                                              [this](double dy) { adjustScroll(4 * dy); });
  QWidget* window = applicationFirstWindow();
  if (window == nullptr) return;
  setWindowDelegate(window, windowDele.get());
  windowDele->updateHeight = [this](double h) {
    vStackHeight = h - 128;
    windowDele->currentHeight = vStackHeight.value();
    adjustScroll(0);
  };
  // The window usually reached its size before this list hooked its delegate (at start, or
  // when a tab's list comes back), and no resize may follow for a long time: take the height
  // it has now, and give the model the same, so that the rows do not start under the tab bar
  // and the next change of the list does not bring back the height of 520.
  const double height = window->height();
  windowDele->updateHeight(height);
  viewM.windowHeight = height - 128;
}

void ListView::hideEvent(QHideEvent* event) {
  monitor_.reset();
  QWidget::hideEvent(event);
}

void ListView::resizeEvent(QResizeEvent*) { layOutRows(); }

void ListView::listChanged() {
  const VideoList list = modelArray.value();
  QSet<const VideoListModel*> listed;
  listed.reserve(list.size());
  for (const VideoListModelPtr& record : list) listed.insert(record.get());
  for (auto it = states_.begin(); it != states_.end();) {
    if (listed.contains(it.key())) {
      ++it;
    } else {
      dropRow(it.key());
      it = states_.erase(it);
    }
  }
  adjustScroll(0);
  vStackHeight = viewM.windowHeight.value();
  layOutRows();
}

void ListView::dropRow(const VideoListModel* record) {
  ListRow* row = rows_.take(record);
  if (row == nullptr) return;
  // The row may be running the action that changed the list.
  row->hide();
  row->deleteLater();
}

void ListView::layOutRows() {
  const VideoList list = modelArray.value();
  const qsizetype count = list.size();
  const double top = columnTop();
  const double from = std::floor((-kMakeAhead - top) / heightOFR);
  const double to = std::floor((height() + kMakeAhead - top) / heightOFR);
  const qsizetype first = qsizetype(qBound(0.0, from, double(count)));
  const qsizetype last = qsizetype(qBound(-1.0, to, double(count - 1)));

  QSet<const VideoListModel*> inRange;
  for (qsizetype i = first; i <= last; ++i) inRange.insert(list[i].get());
  const QList<const VideoListModel*> made = rows_.keys();
  for (const VideoListModel* record : made) {
    if (inRange.contains(record)) continue;
    ListRow* row = rows_.value(record);
    if (row->showEditView.value()) {
      row->hide();  // its sheet is open: kept until the sheet closes
      continue;
    }
    dropRow(record);
  }

  const int rowWidth = qMax(0, width() - 2 * kRowMarginH);
  for (qsizetype i = first; i <= last; ++i) {
    const VideoListModelPtr& record = list[i];
    ListRow* row = rows_.value(record.get());
    if (row == nullptr) {
      auto& kept = states_[record.get()];
      if (!kept.second) kept = {record, std::make_shared<ListRowState>()};
      kept.second->hovering = false;  // a row made anew is not under the pointer yet
      row = new ListRow(record, modelArray, false, currentTab, this, kept.second);
      rows_.insert(record.get(), row);
    }
    row->setGeometry(kRowMarginH, int(std::lround(top + heightOFR * double(i))) + kRowMarginV,
                     rowWidth, ListRow::kHeight);
    row->show();
  }

  if (overflows()) {
    slider_->setParameters(qMax(2 * V() - R(), 200.0), H(), -H(), r());
    slider_->setGeometry(width() - kThumbColumnWidth, 0, kThumbColumnWidth, height());
    slider_->show();
    slider_->raise();
  } else {
    slider_->hide();
  }
}

}  // namespace pontabo::ui
