// Not a check: writes pictures of the tab bar with the help pages and with resource lists in
// a main window of the smallest size (900 × 620), to look at, under
// PONTABO_SCREENSHOT_DIR: the empty Local, URL and Media Server tabs (both help pages), a
// Local list with a hovered folder row, a Media Server list and a list long enough for the
// thumb. The list needs the shared model, so this runs the engine (netns-run) with a private
// credential store (run-with-keyring).

#include <QDir>
#include <QTest>

#include "add_type.h"
#include "kit/model_state.h"
#include "main/color_from_hex.h"
#include "main/empty_back_view.h"
#include "main/list_row.h"
#include "main/list_view.h"
#include "main/page_view.h"
#include "pontabo_window.h"
#include "pre_view_model.h"
#include "widget_test_main.h"

using namespace pontabo::ui;

namespace {

QWidget* band(QWidget* parent, const QString& colour, const QRect& where) {
  auto* strip = new QWidget(parent);
  strip->setAutoFillBackground(true);
  QPalette palette = strip->palette();
  palette.setColor(QPalette::Window, colorFromHex(colour));
  strip->setPalette(palette);
  strip->setGeometry(where);
  return strip;
}

VideoListModelPtr record(const QString& name, const QString& address, const QString& type,
                         const QString& imageName, const QString& port = {}) {
  return makeVideoListModel(name, {}, imageName, address, type, {}, port, {}, -1);
}

}  // namespace

class ListScreenshots : public QObject {
  Q_OBJECT

  std::unique_ptr<ModelState> state;
  QProperty<QString> imageName{QStringLiteral("fileBackImageA")};
  QProperty<bool> page1{true};
  QProperty<double> width{615};
  QProperty<bool> webAlert{false};

  // The window as its content lays it out: the title bar's band, the tab bar, then the help
  // page or the list.
  struct Shot {
    PontaboWindow window;
    QWidget* content = new QWidget;
    PageView* tabs = nullptr;
  };
  std::unique_ptr<Shot> frame() {
    auto shot = std::make_unique<Shot>();
    shot->content->setAutoFillBackground(true);
    QPalette palette = shot->content->palette();
    palette.setColor(QPalette::Window, colorFromHex(QStringLiteral("2a303b")));
    shot->content->setPalette(palette);
    band(shot->content, QStringLiteral("0b121f"), {0, 0, 900, 40});
    QWidget* tabBand = band(shot->content, QStringLiteral("1D232F"), {0, 40, 900, 60});
    shot->tabs = new PageView(&state->modelArray, &state->currentPageIndex, &imageName, &page1,
                              &width, {}, &webAlert, tabBand);
    shot->tabs->setGeometry(0, 0, 900, 60);
    shot->window.setContent(shot->content);
    return shot;
  }

  void save(QWidget& window, const QString& name) {
    QDir().mkpath(QStringLiteral(PONTABO_SCREENSHOT_DIR));
    QVERIFY(window.grab().save(QStringLiteral(PONTABO_SCREENSHOT_DIR "/%1.png").arg(name)));
  }

 private slots:
  void initTestCase() { state = std::make_unique<ModelState>(PreViewModel::shared()); }

  void helpPages_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("onPage1");
    QTest::newRow("empty_local_page1") << 0 << true;
    QTest::newRow("empty_local_page2") << 0 << false;
    QTest::newRow("empty_url") << 1 << true;
    QTest::newRow("empty_media_server_page1") << 2 << true;
    QTest::newRow("empty_media_server_page2") << 2 << false;
  }
  void helpPages() {
    QFETCH(int, tab);
    QFETCH(bool, onPage1);
    state->modelArray = VideoList{};
    state->currentPageIndex = tab;
    auto shot = frame();
    auto* help = new EmptyBackView(true, &state->currentPageIndex, shot->content);
    help->setGeometry(0, 100, 900, 520);
    help->isButton1Clicked = onPage1;
    shot->window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shot->window));
    save(shot->window, QString::fromLatin1(QTest::currentDataTag()));
  }

  void lists_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<VideoList>("records");
    QTest::addColumn<bool>("hoverFirst");
    QTest::newRow("local_list_hovered_folder")
        << 0
        << VideoList{record("Holiday 2024", "/srv/films/Holiday 2024", AddType::kFolder, "defaultFolder"),
                     record("Concerts", "/srv/films/Concerts", AddType::kFolder, "defaultFolder"),
                     record("The Long Walk.mkv", "/srv/films/The Long Walk.mkv", AddType::kFile, "defaultVideo"),
                     record("Blu-ray rip.m2ts", "/srv/films/Blu-ray rip.m2ts", AddType::kFile, "bluray")}
        << true;
    QTest::newRow("media_server_list")
        << 2
        << VideoList{record("Living room NAS", "192.168.1.5", AddType::kServerSMB, "defaultSMB", "445"),
                     record("Archive", "10.0.0.2", AddType::kServerWebDAV, "defaultWebDAV", "80"),
                     record("Cloud", "dav.example.com", AddType::kServerWebDAVS, "defaultWebDAVS", "443"),
                     record("Old box", "ftp.example.com", AddType::kServerFTP, "defaultFTP", ""),
                     record("Media PC", "10.0.0.7", AddType::kServerSFTP, "defaultSFTP", "22")}
        << false;
    VideoList urls;
    for (int i = 1; i <= 12; ++i) {
      const QString url = QStringLiteral("https://example.com/videos/episode-%1.mkv").arg(i);
      urls << record(url, url, AddType::kURL, "defaultUrlVideo");
    }
    QTest::newRow("long_url_list_with_thumb") << 1 << urls << false;
  }
  void lists() {
    QFETCH(int, tab);
    QFETCH(VideoList, records);
    QFETCH(bool, hoverFirst);
    state->currentPageIndex = tab;
    state->modelArray = VideoList{};
    auto shot = frame();
    auto* list = new ListView(*state, &state->modelArray, &state->currentPageIndex, shot->content);
    list->setGeometry(0, 100, 900, 520);
    shot->window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shot->window));
    // The window reports its height as it does on every resize: V = 620 - 128.
    shot->window.resize(900, 621);
    shot->window.resize(900, 620);
    QTRY_COMPARE(list->V(), 492.0);
    state->modelArray = records;
    QTest::mouseMove(&shot->window, QPoint(450, 20));  // the pointer off the list
    QTest::mouseMove(&shot->window, QPoint(450, 10));
    if (list->overflows()) list->adjustScroll(-1e6);  // from the first row
    if (hoverFirst) {
      ListRow* row = list->rows().first();
      QTest::mouseMove(row, QPoint(400, 38));
      QTRY_VERIFY(row->hovering.value());
    }
    save(shot->window, QString::fromLatin1(QTest::currentDataTag()));
  }
};

PONTABO_WIDGET_TEST_MAIN(ListScreenshots)
#include "list_screenshots.moc"
