#pragma once

// ListView: the records of the selected tab as rows, one ListRow per record, in list order.
//
// The list keeps its own vertical scroll offset instead of a scroll area. With
//   n = the number of records, R = 92 n (the rows' height), V = vStackHeight,
//   overflow while V < R, H = (R - V) / 2, r = 2H / (V - 200) when 2V - R < 200, else 1,
// the rows column is V high while R < V and R high otherwise, standing on the list's bottom
// edge (centred on the list when it is taller than the list) and shifted down by
// scrollOffset (+ 4 while the rows overflow); the offset stays within -H and H. While
// the rows overflow a CustomSlider at the right edge drives the offset (thumb max(2V - R, 200)
// high, ratio r). The wheel moves the offset by 4 × scrollingDeltaY wherever the pointer is
// in the application (a WheelMonitor while the list is shown; one notch of a wheel moves the
// rows wheelNotchStep(V) points). V follows the window: when the list is shown its
// WindowDelegate reports the first window's new heights (V = height - 128), and after every
// change of the record list the offset is clamped again and V set to the model's
// windowHeight.
//
// Only the records whose rows lie within the list's height and a margin of two rows have row
// widgets; each record's row state is kept by the record's identity while it stays in the
// list, and a row whose edit sheet is open stays as long as the sheet.

#include <QHash>
#include <QProperty>
#include <QWidget>
#include <memory>

#include "kit/model_state.h"
#include "video_list_model.h"

class WindowDelegate;

namespace pontabo::ui {

class CustomSlider;
class ListRow;
struct ListRowState;
class WheelMonitor;

class ListView final : public QWidget {
  Q_OBJECT
 public:
  // `viewM`: the window's ModelState; `modelArray` and `currentTab` its modelArray and
  // currentPageIndex.
  ListView(ModelState& viewM, QBindable<VideoList> modelArray, QBindable<int> currentTab,
           QWidget* parent = nullptr);
  ~ListView() override;

  ModelState& viewM;
  QBindable<VideoList> modelArray;
  QBindable<int> currentTab;
  QProperty<double> scrollOffset{0};
  QProperty<double> vStackHeight{520};
  QProperty<double> lastPosi{0};
  static constexpr double heightOFR = 92;
  const std::unique_ptr<WindowDelegate> windowDele;

  static constexpr int kRowMarginV = 8;
  static constexpr int kRowMarginH = 16;
  static constexpr int kThumbColumnWidth = 10;
  // Rows are made this far beyond the visible height, above and below.
  static constexpr double kMakeAhead = 2 * heightOFR;

  // The figures above.
  qsizetype n() const;
  double R() const;
  double V() const { return vStackHeight.value(); }
  bool overflows() const { return V() < R(); }
  double H() const;
  double r() const;

  // The only change of the scroll state: by the wheel (delta 4 × scrollingDeltaY), the
  // window's new height and every change of the record list (delta 0).
  void adjustScroll(double delta);

  // The rows column's top (the first row's space above it begins there), in list coordinates.
  double columnTop() const;
  // The row widgets that exist, in list order; the row of a record, if it has one.
  QList<ListRow*> rows() const;
  ListRow* rowOf(const VideoListModel* record) const;
  // The thumb while the rows overflow, else nullptr.
  CustomSlider* slider() const;
  bool wheelMonitorInstalled() const { return bool(monitor_); }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void listChanged();
  void layOutRows();
  void dropRow(const VideoListModel* record);

  std::unique_ptr<WheelMonitor> monitor_;
  CustomSlider* slider_;
  QHash<const VideoListModel*, ListRow*> rows_;
  // Kept per record (and holding it, so its address names only it) while it is listed.
  QHash<const VideoListModel*, std::pair<VideoListModelPtr, std::shared_ptr<ListRowState>>> states_;
  QPropertyNotifier listWatch_;
  QPropertyNotifier offsetWatch_;
  QPropertyNotifier heightWatch_;
};

}  // namespace pontabo::ui
