// The resource list at 100, 1,000 and 10,000 records, in a main window of the smallest size
// on the offscreen platform (QT_QPA_PLATFORM=xcb under Xvfb works too):
//   - choosing the Local tab (the records read from storage) until the list's first rows
//     are painted;
//   - one notch of a mouse wheel (about 62 points at this height) until the list is painted
//     again;
//   - resident memory grown from before the tab is chosen to after scrolling.
// The window holds the tab bar and, like the window content, the help page while the list is
// empty and the list otherwise. It starts the shared model, so the engine: run it inside the
// private namespaces, with a private HOME, D-Bus session and keyring:
//   engine/tests/support/netns-run app/platform/tests/run-with-keyring build/rel/bench/list_bench

#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>

#include "add_type.h"
#include "app_test_main.h"
#include "kit/model_state.h"
#include "main/empty_back_view.h"
#include "main/list_row.h"
#include "main/list_view.h"
#include "main/page_view.h"
#include "pontabo_window.h"
#include "pre_view_model.h"
#include "storage_manager.h"

using namespace pontabo::ui;

namespace {

double residentMiB() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Notes when any part of the list is painted.
class PaintWatch final : public QObject {
 public:
  bool painted = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint &&
        (qobject_cast<ListRow*>(watched) != nullptr || qobject_cast<ListView*>(watched) != nullptr))
      painted = true;
    return false;
  }
};

// The window content's part that matters here: the tab bar, then the help page or the list.
class Content final : public QWidget {
 public:
  explicit Content(ModelState& model) : state(model) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0x2a, 0x30, 0x3b));
    setPalette(palette);
    tabs = new PageView(&state.modelArray, &state.currentPageIndex, &imageName, &page1, &bpsize, {},
                        &webAlert, this);
    watch_ = state.modelArray.addNotifier([this] { showPage(); });
    showPage();
  }
  ModelState& state;
  PageView* tabs;
  QPointer<ListView> list;
  QPointer<EmptyBackView> help;

 protected:
  void resizeEvent(QResizeEvent*) override { placeChildren(); }

 private:
  void showPage() {
    const bool empty = state.modelArray.value().isEmpty();
    if (empty && list) list->deleteLater();
    if (!empty && help) help->deleteLater();
    if (empty && !help) help = new EmptyBackView(true, &state.currentPageIndex, this);
    if (!empty && !list) list = new ListView(state, &state.modelArray, &state.currentPageIndex, this);
    placeChildren();
    if (help) help->setVisible(empty);
    if (list) list->setVisible(!empty);
  }
  void placeChildren() {
    tabs->setGeometry(0, 40, width(), 60);
    if (help) help->setGeometry(0, 100, width(), height() - 100);
    if (list) list->setGeometry(0, 100, width(), height() - 100);
  }

  QProperty<QString> imageName{QStringLiteral("fileBackImageA")};
  QProperty<bool> page1{true};
  QProperty<double> bpsize{615};
  QProperty<bool> webAlert{false};
  QPropertyNotifier watch_;
};

bool waitForPaint(PaintWatch& watch) {
  QElapsedTimer limit;
  limit.start();
  while (!watch.painted && limit.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return watch.painted;
}

struct Figures {
  double tabMs = 0;
  double wheelMedianMs = 0;
  double wheelMaxMs = 0;
  double grownMiB = 0;
  int rows = 0;
};

Figures measure(ModelState& state, int count) {
  VideoList files;
  for (int i = 0; i < count; ++i) {
    const QString path = QStringLiteral("/srv/films/episode-%1.mkv").arg(i, 5, 10, QLatin1Char('0'));
    files << makeVideoListModel(path.section(u'/', -1), {}, QStringLiteral("defaultVideo"), path,
                                AddType::kFile, {}, {}, {}, -1);
  }
  StorageManager().saveResources(files, AddType::kFile);
  StorageManager().saveResources({}, AddType::kFolder);
  files.clear();

  state.currentPageIndex = 1;
  state.modelArray = VideoList{};
  PontaboWindow window;
  auto* content = new Content(state);
  window.setContent(content);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) std::fprintf(stderr, "the window was not shown\n");
  QTest::qWait(200);
  const double before = residentMiB();

  Figures figures;
  PaintWatch watch;
  qApp->installEventFilter(&watch);
  QElapsedTimer timer;
  timer.start();
  QTest::mouseClick(content->tabs->findChild<QAbstractButton*>(QStringLiteral("LocalTab")),
                    Qt::LeftButton);
  if (!waitForPaint(watch)) std::fprintf(stderr, "the list was not painted\n");
  figures.tabMs = double(timer.nsecsElapsed()) / 1e6;

  // The window reports its height as on any resize (V = 492).
  window.resize(900, 621);
  window.resize(900, 620);
  if (!QTest::qWaitFor([&] { return content->list && content->list->V() == 492; }))
    std::fprintf(stderr, "the list did not take the window's height\n");

  QList<double> steps;
  const QPointF at(450, 300);
  for (int i = 0; i < 300; ++i) {
    // 60 notches down from the middle, 60 back up, and again: within the shortest list's range.
    const int angle = i % 120 < 60 ? -120 : 120;
    QWheelEvent event(at, window.mapToGlobal(at), {}, QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    watch.painted = false;
    timer.restart();
    QCoreApplication::sendEvent(window.windowHandle(), &event);
    waitForPaint(watch);
    steps << double(timer.nsecsElapsed()) / 1e6;
  }
  qApp->removeEventFilter(&watch);
  std::sort(steps.begin(), steps.end());
  figures.wheelMedianMs = steps[steps.size() / 2];
  figures.wheelMaxMs = steps.last();
  figures.rows = content->list ? int(content->list->rows().size()) : 0;
  figures.grownMiB = residentMiB() - before;
  state.modelArray = VideoList{};
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("PONTABO_HEADSET_NETNS")) {
    std::fprintf(stderr, "run under engine/tests/support/netns-run (it starts the engine)\n");
    return 1;
  }
  pontabo::test::isolateUserDirectories();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ModelState state(PreViewModel::shared());
  std::printf("%8s %12s %14s %12s %12s %6s\n", "records", "tab->paint", "wheel median", "wheel max",
              "memory", "rows");
  for (const int count : {100, 1000, 10000}) {
    const Figures f = measure(state, count);
    std::printf("%8d %9.1f ms %11.2f ms %9.2f ms %8.1f MiB %6d\n", count, f.tabMs, f.wheelMedianMs,
                f.wheelMaxMs, f.grownMiB, f.rows);
  }
  return 0;
}
