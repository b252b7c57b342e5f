#pragma once

// The resource list in a top-level window for the widget tests: the application's first
// window (so the list hooks its delegate), as small as the main window may be, with the list
// placed as the window content places it, under the 128 points of title bar, tab bar and
// margin, V points high.

#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "add_type.h"
#include "kit/model_state.h"
#include "main/list_view.h"
#include "main_window_frame.h"
#include "pre_view_model.h"
#include "video_list_model.h"

namespace pontabo::test {

// Lays the list over the window below the top 128 points.
class ListHost final : public QWidget {
 public:
  explicit ListHost(ui::ModelState& state) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0x2a, 0x30, 0x3b));
    setPalette(palette);
    list = new ui::ListView(state, &state.modelArray, &state.currentPageIndex, this);
  }
  ui::ListView* list;

 protected:
  void resizeEvent(QResizeEvent*) override { list->setGeometry(0, 128, width(), height() - 128); }
};

struct ListWindow {
  explicit ListWindow(ui::ModelState& state) : host(new ListHost(state)) {
    window.setMinimumSize(MainWindowFrame::kMinimumSize);
    window.resize(MainWindowFrame::kMinimumSize);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins({});
    layout->addWidget(host);
    claimApplicationFirstWindow(&window);
    window.show();
  }
  // Resizes the window to `height` and waits until the list has taken the new height.
  bool resizeTo(int height) {
    if (window.height() == height) {
      window.resize(window.width(), height + 1);
      if (!QTest::qWaitFor([&] { return host->list->V() == height + 1 - 128; })) return false;
    }
    window.resize(window.width(), height);
    return QTest::qWaitFor([&] { return host->list->V() == height - 128; });
  }
  QWidget window;
  ListHost* host;
};

// `count` distinct records of one kind that the engine does not know (lID -1).
inline VideoList records(int count, const QString& type = AddType::kURL) {
  VideoList list;
  for (int i = 0; i < count; ++i) {
    const QString name = QStringLiteral("http://example.com/clip-%1.mkv").arg(i);
    list << makeVideoListModel(name, {}, QStringLiteral("defaultUrlVideo"), name, type, {}, {}, {}, -1);
  }
  return list;
}

}  // namespace pontabo::test
