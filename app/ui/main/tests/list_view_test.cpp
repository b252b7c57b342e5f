// The resource list in a real main window: the scroll figures, the wheel (real wheel events
// sent to the application's windows, a sheet's too), the thumb dragged with the mouse, the
// re-clamp after the list changes and after a resize, and rows made only for what is visible
// while each record keeps its row state. The shared model (and so the engine) runs, under
// netns-run and run-with-keyring.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>

#include "kit/sheet.h"
#include "list_fixture.h"
#include "main/custom_slider.h"
#include "main/list_row.h"
#include "wheel_events.h"
#include "widget_test_main.h"
#include "window_delegate.h"

using namespace pontabo;
using namespace pontabo::ui;
using pontabo::test::ListWindow;
using pontabo::test::records;
using pontabo::test::rollNotches;
using pontabo::test::swipePixels;

namespace {

void drag(CustomSlider* slider, int dy) {
  const QPoint from = slider->thumbRect().center().toPoint();
  QTest::mousePress(slider, Qt::LeftButton, {}, from);
  for (int moved = 5; moved <= dy; moved += 5) QTest::mouseMove(slider, from + QPoint(0, moved));
  QTest::mouseRelease(slider, Qt::LeftButton, {}, from + QPoint(0, dy));
}

}  // namespace

class ListViewTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ModelState> state;
  std::unique_ptr<ListWindow> shown;
  ListView* list() { return shown->host->list; }

 private slots:
  void initTestCase() { state = std::make_unique<ModelState>(PreViewModel::shared()); }

  void init() {
    state->modelArray = VideoList{};
    shown = std::make_unique<ListWindow>(*state);
    QVERIFY(QTest::qWaitForWindowExposed(&shown->window));
    QVERIFY(shown->resizeTo(620));
  }
  void cleanup() { shown.reset(); }

  void startsAt520UntilTheWindowReports() {
    shown.reset();
    ListView fresh(*state, &state->modelArray, &state->currentPageIndex);
    QCOMPARE(fresh.V(), 520.0);
    QCOMPARE(fresh.scrollOffset.value(), 0.0);
    QCOMPARE(fresh.lastPosi.value(), 0.0);
  }

  void figures_data() {
    QTest::addColumn<int>("windowHeight");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("overflow");
    QTest::addColumn<double>("H");
    QTest::addColumn<double>("thumb");
    QTest::addColumn<double>("ratio");
    QTest::newRow("5 fit") << 620 << 5 << false << 0.0 << 0.0 << 0.0;
    QTest::newRow("6 overflow") << 620 << 6 << true << 30.0 << 432.0 << 1.0;
    QTest::newRow("9 long thumb") << 620 << 9 << true << 168.0 << 200.0 << 336.0 / 292.0;
    QTest::newRow("R equals V") << 680 << 6 << false << 0.0 << 0.0 << 0.0;
  }
  void figures() {
    QFETCH(int, windowHeight);
    QFETCH(int, count);
    QFETCH(bool, overflow);
    QFETCH(double, H);
    QFETCH(double, thumb);
    QFETCH(double, ratio);
    QVERIFY(shown->resizeTo(windowHeight));
    state->modelArray = records(count);
    const double V = windowHeight - 128;
    QCOMPARE(list()->n(), count);
    QCOMPARE(list()->R(), 92.0 * count);
    QCOMPARE(list()->V(), V);
    QCOMPARE(list()->overflows(), overflow);
    QCOMPARE(list()->scrollOffset.value(), 0.0);
    const QList<ListRow*> rows = list()->rows();
    QCOMPARE(rows.size(), count);
    QCOMPARE(rows.first()->model.get(), state->modelArray.value().first().get());
    if (!overflow) {
      // The rows from the top, the slider gone, every clamp back at 0.
      QCOMPARE(list()->slider(), nullptr);
      QCOMPARE(rows.first()->geometry(), QRect(16, 8, list()->width() - 32, 76));
      QCOMPARE(rows.last()->y(), 8 + 92 * (count - 1));
      list()->adjustScroll(-40);
      QCOMPARE(list()->scrollOffset.value(), 0.0);
      QCOMPARE(list()->lastPosi.value(), 0.0);
      return;
    }
    QCOMPARE(list()->H(), H);
    QCOMPARE(list()->r(), ratio);
    CustomSlider* slider = list()->slider();
    QVERIFY(slider != nullptr && slider->isVisible());
    QCOMPARE(slider->geometry(), QRect(list()->width() - 10, 0, 10, int(V)));
    QCOMPARE(slider->thumbRect().height(), thumb);
    // The column centred on the list, 4 lower while it overflows.
    QCOMPARE(rows.first()->y(), int(-H + 4 + 8));
    // Offset range -H..H; the thumb at the top of its track at +H, at the bottom at -H.
    list()->adjustScroll(-1000);
    QCOMPARE(list()->scrollOffset.value(), H);
    QCOMPARE(list()->lastPosi.value(), H / ratio);
    QCOMPARE(slider->thumbRect().top(), 0.0);
    QCOMPARE(list()->rows().first()->y(), 4 + 8);
    list()->adjustScroll(1000);
    QCOMPARE(list()->scrollOffset.value(), -H);
    QCOMPARE(slider->thumbRect().bottom(), V);
  }

  // Offered more height than V, the list keeps its rows column on its bottom edge, the thumb
  // column as high as the list; a column taller than the list is centred on it.
  void columnStandsOnTheListsBottomEdge_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("listHeight");
    QTest::addColumn<int>("firstRowY");
    QTest::newRow("5 fit, 20 more") << 5 << 512 << 20 + 8;
    QTest::newRow("6 overflow, shorter than the list") << 6 << 600 << 600 - 552 + 4 + 8;
    QTest::newRow("6 overflow, taller than the list") << 6 << 512 << (512 - 552) / 2 + 4 + 8;
  }
  void columnStandsOnTheListsBottomEdge() {
    QFETCH(int, count);
    QFETCH(int, listHeight);
    QFETCH(int, firstRowY);
    state->modelArray = records(count);
    QCOMPARE(list()->V(), 492.0);
    list()->setGeometry(list()->x(), list()->y(), list()->width(), listHeight);
    QCOMPARE(list()->scrollOffset.value(), 0.0);
    QCOMPARE(list()->rows().first()->y(), firstRowY);
    if (CustomSlider* slider = list()->slider())
      QCOMPARE(slider->geometry(), QRect(list()->width() - 10, 0, 10, listHeight));
  }

  void wheelScrollsFromAnyWindowOfTheApplication() {
    state->modelArray = records(9);
    QVERIFY(list()->wheelMonitorInstalled());
    const int firstRowAt = list()->rows().first()->y();
    // A touchpad's 5 pixels: scrollingDeltaY 5 moves the rows up by 20.
    swipePixels(&shown->window, 5);
    QCOMPARE(list()->scrollOffset.value(), -20.0);
    QCOMPARE(list()->lastPosi.value(), -20.0 / list()->r());
    QCOMPARE(list()->rows().first()->y(), firstRowAt - 20);
    for (int i = 0; i < 20; ++i) swipePixels(&shown->window, 5);
    QCOMPARE(list()->scrollOffset.value(), -168.0);
    swipePixels(&shown->window, -5);
    QCOMPARE(list()->scrollOffset.value(), -148.0);

    // Over an open sheet the wheel still scrolls the list.
    QProperty<bool> sheetShown{false};
    SheetPresenter presenter(shown->host, &sheetShown, {360, 320}, [] { return nullptr; });
    sheetShown = true;
    QVERIFY(presenter.sheet() != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(presenter.sheet()));
    swipePixels(presenter.sheet(), -5);
    QCOMPARE(list()->scrollOffset.value(), -128.0);
    sheetShown = false;

    // Off screen the list no longer listens.
    list()->hide();
    QVERIFY(!list()->wheelMonitorInstalled());
    swipePixels(&shown->window, 5);
    QCOMPARE(list()->scrollOffset.value(), -128.0);
    list()->show();
    QVERIFY(list()->wheelMonitorInstalled());
  }

  // A notch of a mouse wheel (no pixels) moves the rows as far as the desktop's lists move,
  // V^(2/3) points: at least 40 and at most half the visible height, the same on the list as
  // over a sheet; a part of a notch moves that part, rolling away from the user moves the
  // rows back down, and a touchpad's pixels move 4 × the pixels at any height.
  void wheelNotchMovesTheRowsAsTheDesktopsListsDo_data() {
    QTest::addColumn<int>("windowHeight");
    QTest::addColumn<double>("notchStep");
    QTest::newRow("the smallest window, V 492") << 620 << 62.322;
    QTest::newRow("a tall window, V 1272") << 1400 << 117.397;
  }
  void wheelNotchMovesTheRowsAsTheDesktopsListsDo() {
    QFETCH(int, windowHeight);
    QFETCH(double, notchStep);
    QVERIFY(shown->resizeTo(windowHeight));
    state->modelArray = records(40);
    const double V = list()->V();
    const double top = list()->H();
    list()->adjustScroll(-1e9);
    const auto offset = [&] { return list()->scrollOffset.value(); };
    const auto near = [](double a, double b) { return qAbs(a - b) < 0.01; };
    QCOMPARE(offset(), top);
    const int firstRowAt = list()->rows().first()->y();

    rollNotches(&shown->window, 1);
    const double moved = top - offset();
    QVERIFY2(moved >= 40 && moved <= V / 2, qPrintable(QString::number(moved)));
    QVERIFY2(near(moved, notchStep), qPrintable(QString::number(moved)));
    QVERIFY(qAbs(firstRowAt - list()->rows().first()->y() - moved) <= 1);
    QVERIFY(near(list()->lastPosi.value(), offset() / list()->r()));

    rollNotches(&shown->window, 0.5);
    QVERIFY2(near(top - offset(), 1.5 * notchStep), qPrintable(QString::number(offset())));
    QProperty<bool> sheetShown{false};
    SheetPresenter presenter(shown->host, &sheetShown, {360, 320}, [] { return nullptr; });
    sheetShown = true;
    QVERIFY(presenter.sheet() != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(presenter.sheet()));
    rollNotches(presenter.sheet(), 1);
    QVERIFY2(near(top - offset(), 2.5 * notchStep), qPrintable(QString::number(offset())));
    rollNotches(&shown->window, -2.5);
    QVERIFY2(near(offset(), top), qPrintable(QString::number(offset())));
    swipePixels(&shown->window, 5);
    QVERIFY2(near(offset(), top - 20), qPrintable(QString::number(offset())));
  }

  void thumbDragContinuesWhereTheThumbRests() {
    state->modelArray = records(8);  // ratio 1, H 122
    QCOMPARE(list()->r(), 1.0);
    drag(list()->slider(), 50);
    QCOMPARE(list()->scrollOffset.value(), -50.0);
    QCOMPARE(list()->lastPosi.value(), -50.0);
    swipePixels(&shown->window, 5);
    QCOMPARE(list()->scrollOffset.value(), -70.0);
    drag(list()->slider(), 20);  // from the thumb's current place, no jump
    QCOMPARE(list()->scrollOffset.value(), -90.0);
    drag(list()->slider(), 100);  // stops at -H
    QCOMPARE(list()->scrollOffset.value(), -122.0);
  }

  void deletingUntilTheRowsFitResetsTheOffset() {
    state->modelArray = records(7);  // H 76
    for (int i = 0; i < 2; ++i) rollNotches(&shown->window, 1);
    QCOMPARE(list()->scrollOffset.value(), -76.0);
    for (int deleted = 0; deleted < 2; ++deleted) {
      ListRow* row = list()->rows().last();
      QTest::mouseMove(row, QPoint(300, 30 + deleted));  // the last row moved in under the pointer
      QTRY_VERIFY(row->hovering.value());
      auto* button = row->findChild<QAbstractButton*>(QStringLiteral("deleteButton"));
      QVERIFY(button != nullptr && button->isVisible());
      QTest::mouseClick(button, Qt::LeftButton);
    }
    QCOMPARE(list()->n(), 5);
    QCOMPARE(list()->scrollOffset.value(), 0.0);
    QCOMPARE(list()->lastPosi.value(), 0.0);
    QCOMPARE(list()->slider(), nullptr);
  }

  // At start the model's height is 520 and no resize has reached a delegate yet.
  void aListComingOnScreenTakesTheWindowsHeight() {
    list()->hide();
    state->windowHeight = 520;
    list()->vStackHeight = 520;
    list()->show();
    QCOMPARE(list()->V(), 492.0);
    QCOMPARE(list()->windowDele->currentHeight, 492.0);
    QCOMPARE(state->windowHeight.value(), 492.0);
    state->modelArray = records(3);
    QCOMPARE(list()->V(), 492.0);
  }

  void resizeSetsTheHeightAndClamps() {
    state->modelArray = records(12);  // R 1104
    list()->adjustScroll(1000);
    QCOMPARE(list()->scrollOffset.value(), -306.0);
    QVERIFY(shown->resizeTo(800));
    QCOMPARE(list()->V(), 672.0);
    QCOMPARE(list()->windowDele->currentHeight, 672.0);
    QCOMPARE(list()->scrollOffset.value(), -216.0);
    QCOMPARE(state->windowHeight.value(), 672.0);
    // A change of the list takes the model's height.
    state->windowHeight = 700;
    state->modelArray = records(13);
    QCOMPARE(list()->V(), 700.0);
  }

  void rowsOnlyForWhatIsVisibleAndStateByIdentity() {
    const VideoList all = records(10000);
    state->modelArray = all;
    QVERIFY(list()->rows().size() <= 6 + 4 + 2);

    // A row whose edit sheet is open stays while the wheel (over the sheet) scrolls it away,
    // and comes back as it was.
    list()->adjustScroll(-1e9);  // to the top
    ListRow* first = list()->rowOf(all.first().get());
    QVERIFY(first != nullptr);
    QTest::mouseMove(first, QPoint(300, 38));
    QTRY_VERIFY(first->hovering.value());
    QTest::mouseClick(first->findChild<QAbstractButton*>(QStringLiteral("editButton")), Qt::LeftButton);
    QVERIFY(first->showEditView.value());
    QWidget* sheet = shown->window.findChild<QDialog*>(QStringLiteral("Sheet"));
    QVERIFY(sheet != nullptr);
    ListRow* second = list()->rowOf(all[1].get());
    QPointer<ListRow> gone = second;
    for (int i = 0; i < 8; ++i) rollNotches(sheet, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(gone.isNull());
    QCOMPARE(list()->rowOf(all.first().get()), first);
    QVERIFY(!first->isVisible());
    list()->adjustScroll(-1e9);
    QCOMPARE(list()->rowOf(all.first().get()), first);
    QVERIFY(first->isVisible());
    QVERIFY(first->showEditView.value());
    // Closed, it goes once out of sight; a row made again starts with the record's kept state.
    first->showEditView = false;
    list()->adjustScroll(1e9);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(list()->rowOf(all.first().get()), nullptr);

    // The end of the list has its rows and only those.
    list()->adjustScroll(1e9);
    QVERIFY(list()->rowOf(all.last().get()) != nullptr);
    QCOMPARE(list()->rowOf(all.first().get()), nullptr);
    QCOMPARE(list()->rows().last()->y(), list()->height() - 76 - 8 + 4);
    QVERIFY(list()->rows().size() <= 12);
  }
};

PONTABO_WIDGET_TEST_MAIN(ListViewTest)
#include "list_view_test.moc"
