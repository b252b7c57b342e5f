// The tab bar and the help page on real widgets: each tab's action (what it loads from
// storage and what it writes through its bindings), the selected tab's colours read from the
// drawn pixels, every help page and the page buttons. No engine: nothing here registers.

#include <QAbstractButton>
#include <QTest>

#include "add_type.h"
#include "kit/hover_button.h"
#include "kit/localized.h"
#include "main/empty_back_view.h"
#include "main/help_text.h"
#include "main/page_view.h"
#include "storage_manager.h"
#include "widget_test_main.h"

using namespace pontabo::ui;

namespace {

// Builds a record whose path follows from its name, so "Films" gets /srv/Films. Only the name and
// the type differ between calls in a way the tests look at; the other arguments are fixed filler.
VideoListModelPtr stored(const QString& name, const QString& type) {
  return makeVideoListModel(name, {}, QStringLiteral("defaultFolder"), QStringLiteral("/srv/") + name,
                            type, {}, QStringLiteral("445"), {}, 7);
}

// Keeps the order of the list, so comparing two results checks the order of the records as well as
// their names.
QStringList namesOf(const VideoList& list) {
  QStringList names;
  for (const auto& r : list) names << r->name;
  return names;
}

// Sum of the absolute differences of red, green and blue: 0 for equal colours, 765 between black
// and white. Alpha is left out, so two colours that differ only in opacity count as equal.
int distance(const QColor& a, const QColor& b) {
  return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

// The pixel of `area` that differs most from `background`: the text's colour where a glyph
// covers a whole pixel.
QColor strongestInk(const QImage& image, const QRect& area, const QColor& background) {
  // An area without pixels returns the background itself. Otherwise the -1 lets the first pixel
  // win even at distance 0, and among equally distant pixels the first one found, row by row, is
  // kept.
  QColor best = background;
  int bestDistance = -1;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      // The area is read as image pixels, so a rectangle in widget coordinates fits only while the
      // grabbed picture has one pixel per widget unit.
      const QColor c = image.pixelColor(x, y);
      const int d = distance(c, background);
      if (d > bestDistance) {
        bestDistance = d;
        best = c;
      }
    }
  return best;
}

}  // namespace

// The properties stand in for the owner of the page: the views get pointers to them and write
// through those. They belong to the test object, so they outlive each view and also keep their
// values from one test or data row to the next. A test therefore sets the ones it depends on
// before it builds its view.
class PageViewTest : public QObject {
  Q_OBJECT

  QProperty<VideoList> modelArray;
  QProperty<int> tabButtonIndex{0};
  QProperty<QString> ImageNamge{QStringLiteral("fileBackImageA")};
  QProperty<bool> isButton1Clicked{true};
  QProperty<double> bpsize{615};
  QProperty<bool> isWebAlertPresented{false};

 private slots:
  void initTestCase() {
    // Saved once, before the first test; tabActions_data repeats these names in this order.
    // Folders and files are saved under separate types although the Local tab lists both, while
    // servers of different types go together under kServer.
    StorageManager storage;
    storage.saveResources({stored(QStringLiteral("Films"), AddType::kFolder),
                           stored(QStringLiteral("Series"), AddType::kFolder)},
                          AddType::kFolder);
    storage.saveResources({stored(QStringLiteral("a.mkv"), AddType::kFile)}, AddType::kFile);
    storage.saveResources({stored(QStringLiteral("http://example.com/a.m3u8"), AddType::kURL)},
                          AddType::kURL);
    storage.saveResources({stored(QStringLiteral("NAS"), AddType::kServerSMB),
                           stored(QStringLiteral("Cloud"), AddType::kServerWebDAVS)},
                          AddType::kServer);
  }

  void tabActions_data() {
    QTest::addColumn<QString>("tab");
    QTest::addColumn<int>("selectedBefore");
    QTest::addColumn<bool>("page1");
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("image");
    QTest::addColumn<double>("width");
    // The page flag expected after the click. Local and Media Server keep the page they find, and
    // it picks their A or B picture; URL goes back to page 1, so a false before the click becomes
    // true.
    QTest::addColumn<bool>("page1After");
    const QStringList local{"Films", "Series", "a.mkv"};  // folders first
    const QStringList urls{"http://example.com/a.m3u8"};
    const QStringList servers{"NAS", "Cloud"};
    // The widths are those of the same pictures in helpPages_data, for example 615 for
    // fileBackImageA and 411 for webBackImageB; a new picture size has to be changed in both
    // tables.
    QTest::newRow("Local, page 1, again") << "LocalTab" << 0 << true << 0 << local << "fileBackImageA" << 615.0 << true;
    QTest::newRow("Local, page 2") << "LocalTab" << 2 << false << 0 << local << "fileBackImageB" << 153.0 << false;
    QTest::newRow("URL from page 2") << "URLTab" << 0 << false << 1 << urls << "urlBackImage" << 181.0 << true;
    QTest::newRow("URL, page 1") << "URLTab" << 1 << true << 1 << urls << "urlBackImage" << 181.0 << true;
    QTest::newRow("Media Server, page 1") << "MediaServerTab" << 0 << true << 2 << servers << "webBackImageA" << 153.0 << true;
    QTest::newRow("Media Server, page 2") << "MediaServerTab" << 1 << false << 2 << servers << "webBackImageB" << 411.0 << false;
  }
  void tabActions() {
    QFETCH(QString, tab);
    QFETCH(int, selectedBefore);
    QFETCH(bool, page1);
    QFETCH(int, index);
    QFETCH(QStringList, names);
    QFETCH(QString, image);
    QFETCH(double, width);
    QFETCH(bool, page1After);
    tabButtonIndex = selectedBefore;
    isButton1Clicked = page1;
    // A record that storage does not hold. If a click on the tab already selected skipped the
    // load, "stale" would remain in the list and the comparison of names would fail.
    const VideoList before{stored(QStringLiteral("stale"), AddType::kURL)};
    modelArray = before;
    PageView view(&modelArray, &tabButtonIndex, &ImageNamge, &isButton1Clicked, &bpsize,
                  QStringLiteral("seed"), &isWebAlertPresented);
    view.resize(900, 60);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The click is delivered synchronously, so the bound properties can be read on the next line
    // without waiting.
    QTest::mouseClick(view.findChild<QAbstractButton*>(tab), Qt::LeftButton);
    QCOMPARE(tabButtonIndex.value(), index);
    QCOMPARE(namesOf(modelArray.value()), names);  // read from storage, also for the same tab
    QCOMPARE(ImageNamge.value(), image);
    QCOMPARE(bpsize.value(), width);
    QCOMPARE(isButton1Clicked.value(), page1After);
    // Switching tabs leaves the text given to the constructor alone and does not raise the alert.
    QCOMPARE(view.textStr.value(), QStringLiteral("seed"));
    QCOMPARE(isWebAlertPresented.value(), false);
  }

  void selectedTabColours() {
    tabButtonIndex = 1;
    PageView view(&modelArray, &tabButtonIndex, &ImageNamge, &isButton1Clicked, &bpsize, {},
                  &isWebAlertPresented);
    view.resize(900, 72);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The row is inset by 20 at each side, 900 - 2 * 20 = 860, and its 40 points are centred in
    // the height, (72 - 40) / 2 = 16.
    QCOMPARE(view.rowRect(), QRect(20, 16, 860, 40));
    const QStringList tabs{"LocalTab", "URLTab", "MediaServerTab"};
    const QStringList titles{"Local", "URL", "Media Server"};
    for (int selected = 0; selected < 3; ++selected) {
      // The selection is changed through the property, without a click, so this also checks that
      // the tabs follow a change made outside the view. The picture has to be grabbed after it,
      // once for each selection.
      tabButtonIndex = selected;
      const QImage image = view.grab().toImage();
      for (int i = 0; i < 3; ++i) {
        auto* tab = view.findChild<QAbstractButton*>(tabs[i]);
        QCOMPARE(tab->height(), 40);
        QCOMPARE(tab->text(), localized(qPrintable(titles[i])));
        // Bold belongs to the URL tab in the middle, whichever tab is selected.
        QCOMPARE(tab->font().bold(), i == 1);
        const QColor background(i == selected ? 0x3B : 0x2A, i == selected ? 0x47 : 0x30,
                                i == selected ? 0x5D : 0x3B);
        const QColor ink = i == selected ? QColor(0xFE, 0xFE, 0xFE) : QColor(0x89, 0x97, 0xb0);
        // This is in the coordinates of the tab's parent and is used directly on the view's
        // picture, which works only while that parent shares the view's origin.
        const QRect area = tab->geometry();
        // Four pixels in from the left edge lies before the title, and half way down is clear of
        // the rounded corners, so this pixel shows the plain fill.
        QCOMPARE(image.pixelColor(area.left() + 4, area.center().y()), background);
        // The most covered text pixel: the text's colour, not the other state's.
        const QColor other = i == selected ? QColor(0x89, 0x97, 0xb0) : QColor(0xFE, 0xFE, 0xFE);
        // The inset keeps the corners and the neighbouring tabs out of the search; their colours
        // could differ from this background more than the text does and be taken for ink.
        const QColor drawn = strongestInk(image, area.adjusted(24, 4, -24, -4), background);
        // The two text colours are 117 + 103 + 78 = 298 apart, so a pixel within 40 of one is at
        // least 258 from the other. The 40 leaves room for glyphs that cover no pixel completely.
        QVERIFY2(distance(drawn, ink) < distance(drawn, other) && distance(drawn, ink) <= 40,
                 qPrintable(titles[i] + u' ' + drawn.name()));
      }
    }
    // The row's ends are rounded: the outermost corner pixel stays clear.
    const QImage image = view.grab().toImage();
    // The loop ends with Media Server selected, so the Local tab at this corner has the unselected
    // fill; a square corner would show exactly this colour.
    QVERIFY(image.pixelColor(20, 16) != QColor(0x2A, 0x30, 0x3B));
  }

  void helpPages_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("page1");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QSize>("frame");
    // An empty size means the page has no gap block. Where there is one, its height fills the
    // picture up to the common 260: 246 + 14 for Local 2 and 233 + 27 for Media Server 1.
    QTest::addColumn<QSize>("gap");
    QTest::addColumn<int>("lineSpacing");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("pageButtons");
    QTest::newRow("Local 1") << 0 << true << "fileBackImageA" << QSize(615, 260) << QSize() << 0 << 1 << true;
    QTest::newRow("Local 2") << 0 << false << "fileBackImageB" << QSize(153, 246) << QSize(20, 14) << 0 << 1 << true;
    QTest::newRow("URL") << 1 << true << "urlBackImage" << QSize(181, 260) << QSize() << 8 << 3 << false;
    // The URL tab has a single page, so the flag for page 2 gives the same expectations as the row
    // above and no page buttons.
    QTest::newRow("URL, page 2 kept") << 1 << false << "urlBackImage" << QSize(181, 260) << QSize() << 8 << 3 << false;
    QTest::newRow("Media Server 1") << 2 << true << "webBackImageA" << QSize(153, 233) << QSize(20, 27) << 8 << 2 << true;
    QTest::newRow("Media Server 2") << 2 << false << "webBackImageB" << QSize(411, 260) << QSize() << 8 << 2 << true;
  }
  void helpPages() {
    QFETCH(int, tab);
    QFETCH(bool, page1);
    QFETCH(QString, image);
    QFETCH(QSize, frame);
    QFETCH(QSize, gap);
    QFETCH(int, lineSpacing);
    QFETCH(int, lines);
    QFETCH(bool, pageButtons);
    tabButtonIndex = tab;
    // The page is handed over as a starting value, the tab as a pointer the view goes on
    // following.
    EmptyBackView view(page1, &tabButtonIndex);
    view.resize(900, 520);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.illustrationName(), image);
    QCOMPARE(view.findChild<QWidget*>(QStringLiteral("Illustration"))->size(), frame);
    auto* gapBlock = view.findChild<QWidget*>(QStringLiteral("GapBlock"));
    // isVisible() is true only when the parents are shown too, so this check needs the view on
    // screen first.
    QCOMPARE(gapBlock->isVisible(), !gap.isEmpty());
    if (!gap.isEmpty()) QCOMPARE(gapBlock->size(), gap);
    auto* text = view.findChild<HelpText*>(QStringLiteral("HelpText"));
    QCOMPARE(text->lineSpacing(), lineSpacing);
    QCOMPARE(text->lines().size(), lines);
    QCOMPARE(text->isEnabled(), tab != 1);
    QCOMPARE(text->font().pixelSize(), 18);
    QCOMPARE(view.findChild<QWidget*>(QStringLiteral("PageSwitchRow"))->isVisible(), pageButtons);
    // Centred: illustration and text share the view's centre line.
    const int centre = view.width() / 2;
    // One pixel of tolerance for integer rounding: a picture 153 wide in a view of 900 starts at
    // 373 and ends at 525, so its centre is 449 against 450.
    QVERIFY(qAbs(view.findChild<QWidget*>(QStringLiteral("Illustration"))->geometry().center().x() - centre) <= 1);
    QVERIFY(qAbs(text->geometry().center().x() - centre) <= 1);
  }

  void urlHelpTextBreaksItsExamples() {
    const QStringList lines = QString::fromUtf8(helpPageFor(1, true).text).split(u'\n');
    // A wrong count ends the test here, before lines[2] is read out of range.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[2], QStringLiteral("https:/ /example.com/video.mkv     http:/ /example.com/live.m3u8"));
  }

  void pageButtonsSwitchAndThePageStaysAcrossTabs() {
    tabButtonIndex = 0;
    EmptyBackView view(true, &tabButtonIndex);
    view.resize(900, 520);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto* one = view.findChild<HoverImageButton*>(QStringLiteral("Page1Button"));
    auto* two = view.findChild<HoverImageButton*>(QStringLiteral("Page2Button"));
    QCOMPARE(one->size(), QSize(32, 32));
    QCOMPARE(one->shownImage(), QStringLiteral("page1_highlight"));
    QCOMPARE(two->shownImage(), QStringLiteral("page2"));
    // QRect::right() is the last column inside the rectangle, x + 31 for a button 32 wide, hence
    // the extra 1: the second button starts at x + 82, and 82 - 31 - 1 = 50.
    QCOMPARE(two->x() - one->geometry().right() - 1, 50);
    QTest::mouseClick(two, Qt::LeftButton);
    QCOMPARE(view.isButton1Clicked.value(), false);
    QCOMPARE(view.illustrationName(), QStringLiteral("fileBackImageB"));
    QCOMPARE(one->shownImage(), QStringLiteral("page1"));
    QCOMPARE(two->shownImage(), QStringLiteral("page2_highlight"));
    // Only the tab changes here; page 2, chosen on the Local tab, carries over and gives the B
    // picture of Media Server.
    tabButtonIndex = 2;
    QCOMPARE(view.illustrationName(), QStringLiteral("webBackImageB"));
    QTest::mouseClick(one, Qt::LeftButton);
    QCOMPARE(view.illustrationName(), QStringLiteral("webBackImageA"));
  }
};

PONTABO_WIDGET_TEST_MAIN(PageViewTest)
#include "page_view_test.moc"
