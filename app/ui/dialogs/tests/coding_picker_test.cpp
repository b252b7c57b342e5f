// The text-encoding picker with real clicks, pointer moves, wheel events and thumb drags: the
// list's geometry, the wheel monitor that lives while the list is shown, the highlight and
// the pick.

#include <QAccessible>
#include <QTest>

#include "captured_stdout.h"
#include "dialog_test_support.h"
#include "dialogs/coding_list_view.h"
#include "dialogs/coding_pop_over_view.h"
#include "main/color_from_hex.h"
#include "main/custom_slider.h"
#include "widget_test_main.h"

using namespace pontabo::ui;
using pontabo::test::codingRows;
using pontabo::test::rollNotches;
using pontabo::test::swipePixels;

namespace {

// A window holding a picker as a server dialog holds it.
struct PickerOwner {
  QWidget window;
  QProperty<QString> coding{QStringLiteral("UTF-8")};
  QProperty<bool> showList{false};
  CodingPopOverView* picker = new CodingPopOverView(&coding, &showList, &window);

  PickerOwner() {
    window.resize(360, 370);
    picker->move(120, 160);
    window.show();
  }
  QDialog* open() {
    QTest::mouseClick(picker, Qt::LeftButton);
    QDialog* sheet = picker->listSheet();
    return sheet && QTest::qWaitForWindowExposed(sheet) ? sheet : nullptr;
  }
};

// The row's place in the 600-point list.
QRect inList(QWidget* row) { return {row->mapTo(row->window(), QPoint(0, 0)), row->size()}; }

QColor colourAt(QWidget* sheet, QPoint at) { return sheet->grab().toImage().pixelColor(at); }

}  // namespace

class CodingPickerTest : public QObject {
  Q_OBJECT
 private slots:
  void namesAreKeptAsWritten() {
    const QStringList& names = codingNames();
    QCOMPARE(names.size(), 42);
    QCOMPARE(names.first(), QStringLiteral("UTF-8"));
    QCOMPARE(names.last(), QStringLiteral("Windows-1258"));
    QCOMPARE(names.at(3), QStringLiteral("UTF-16LB"));
    QCOMPARE(names.at(34), QStringLiteral("Shift_JIS"));
    QCOMPARE(names.at(38), QStringLiteral("ISO-2002-TW"));
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 42);
  }

  void listOpensWithTheFirstRowAtTheTop() {
    PickerOwner owner;
    QCOMPARE(owner.picker->size(), QSize(220, 36));
    QCOMPARE(owner.picker->text(), QStringLiteral("UTF-8"));
    QCOMPARE(QAccessible::queryAccessibleInterface(owner.picker)->role(), QAccessible::Button);
    QCOMPARE(QAccessible::queryAccessibleInterface(owner.picker)->text(QAccessible::Name),
             QStringLiteral("UTF-8"));

    QDialog* sheet = owner.open();
    QVERIFY(sheet);
    QVERIFY(owner.picker->isListExpanded);
    QVERIFY(!owner.showList);  // held for the owner, never written
    QCOMPARE(sheet->size(), QSize(160, 600));
    const QList<CodingRow*> rows = codingRows(owner.picker);
    QCOMPARE(rows.size(), 42);
    QCOMPARE(rows.first()->text(), QStringLiteral("UTF-8"));
    // The rows stand at the column's leading edge and end where the thumb's track begins.
    QCOMPARE(inList(rows.first()), QRect(0, 0, 150, 23));
    QCOMPARE(inList(rows.last()).left(), 0);
    // Rows 1 to 26 are wholly in view, the 27th only in part.
    for (int i = 0; i < 26; ++i) QVERIFY(sheet->rect().contains(inList(rows.at(i))));
    QVERIFY(!sheet->rect().contains(inList(rows.at(26))));
    QVERIFY(sheet->rect().intersects(inList(rows.at(26))));
    // The thumb rests at the top of its track at the trailing edge.
    auto* thumb = sheet->findChild<CustomSlider*>();
    QVERIFY(thumb);
    QCOMPARE(thumb->geometry(), QRect(150, 0, 10, 600));
    QCOMPARE(thumb->thumbRect(), QRectF(2, 0, 6, 234));
    // No row is highlighted: every row on "4f5a6e", the thumb "323c4f" on its track.
    QCOMPARE(owner.picker->currentButInd.value(), -1);
    QCOMPARE(colourAt(sheet, {8, 3}), colorFromHex(QStringLiteral("4f5a6e")));
    QCOMPARE(colourAt(sheet, {155, 100}), colorFromHex(QStringLiteral("323c4f")));
    QCOMPARE(colourAt(sheet, {155, 300}), colorFromHex(QStringLiteral("4f5a6e")));
  }

  // A touchpad's pixels: scrollingDeltaY 10 moves the list 40 points.
  void wheelMovesTheListAndPrintsEachOffset() {
    PickerOwner owner;
    QDialog* sheet = owner.open();
    QVERIFY(sheet);
    const QList<CodingRow*> rows = codingRows(owner.picker);

    pontabo::test::CapturedStdout first;
    swipePixels(sheet, 10);
    first.restore();
    QCOMPARE(first.text(), QByteArray("143.0\n"));
    QCOMPARE(owner.picker->scrollOffset.value(), 143.0);
    QCOMPARE(owner.picker->lastPosi.value(), 143.0);
    QCOMPARE(inList(rows.first()).top(), -40);

    // The wheel anywhere in the application scrolls the open list; it stops at -183.
    pontabo::test::CapturedStdout out;
    swipePixels(&owner.window, 5);
    for (int i = 0; i < 12; ++i) swipePixels(sheet, 10);
    out.restore();
    QCOMPARE(owner.picker->scrollOffset.value(), -183.0);
    QCOMPARE(inList(rows.last()).bottom() + 1, 600);
    QCOMPARE(rows.last()->text(), QStringLiteral("Windows-1258"));
    const QList<QByteArray> lines = out.text().split('\n');
    QCOMPARE(lines.size(), 14);  // 13 lines and what follows the last line end
    QCOMPARE(lines.at(0), QByteArray("123.0"));
    QCOMPARE(lines.at(1), QByteArray("83.0"));
    QCOMPARE(lines.at(7), QByteArray("-157.0"));
    QCOMPARE(lines.at(8), QByteArray("-183.0"));
    QCOMPARE(lines.at(12), QByteArray("-183.0"));
    QCOMPARE(lines.at(13), QByteArray());

    // The thumb followed to the bottom; a drag starts from there without a jump.
    auto* thumb = sheet->findChild<CustomSlider*>();
    QCOMPARE(thumb->thumbRect().bottom(), 600.0);
    const QPoint from = thumb->thumbRect().center().toPoint();
    QTest::mousePress(thumb, Qt::LeftButton, {}, from);
    for (int dy = -2; dy >= -50; dy -= 2) QTest::mouseMove(thumb, from + QPoint(0, dy));
    QTest::mouseRelease(thumb, Qt::LeftButton, {}, from + QPoint(0, -50));
    QCOMPARE(owner.picker->scrollOffset.value(), -133.0);
    QCOMPARE(owner.picker->lastPosi.value(), -133.0);
    QCOMPARE(inList(rows.last()).bottom() + 1, 650);

    // Back up: the first row stops at the top.
    for (int i = 0; i < 10; ++i) swipePixels(sheet, -10);
    QCOMPARE(owner.picker->scrollOffset.value(), 183.0);
    QCOMPARE(inList(rows.first()).top(), 0);
  }

  // A mouse wheel reports no pixels: a notch moves the 600-point list as far as the desktop's
  // lists move (600^(2/3), about 71 points), wherever the pointer is; parts of a notch from a
  // high-resolution wheel move that part; rolling away from the user moves it back.
  void wheelNotchMovesTheListAsTheDesktopsListsDo() {
    PickerOwner owner;
    QDialog* sheet = owner.open();
    QVERIFY(sheet);
    const QList<CodingRow*> rows = codingRows(owner.picker);
    const double step = 71.138;  // 600^(2/3)
    const auto offset = [&] { return owner.picker->scrollOffset.value(); };

    pontabo::test::CapturedStdout printed;
    rollNotches(sheet, 1);
    printed.restore();
    const double moved = 183 - offset();
    QVERIFY2(moved >= 40 && moved <= 300, qPrintable(QString::number(moved)));
    QVERIFY2(qAbs(moved - step) < 0.01, qPrintable(QString::number(moved)));
    QCOMPARE(printed.text().chopped(1).toDouble(), offset());
    QCOMPARE(owner.picker->lastPosi.value(), offset());
    QCOMPARE(inList(rows.first()).top(), qRound(offset() - 183));

    for (int i = 0; i < 4; ++i) rollNotches(&owner.window, 0.25);
    QVERIFY2(qAbs(183 - offset() - 2 * step) < 0.01, qPrintable(QString::number(offset())));
    rollNotches(sheet, -1);
    QVERIFY2(qAbs(183 - offset() - step) < 0.01, qPrintable(QString::number(offset())));

    // Six notches from the top reach the last row; the list stops at either end.
    for (int i = 0; i < 5; ++i) rollNotches(sheet, 1);
    QCOMPARE(offset(), -183.0);
    QCOMPARE(inList(rows.last()).bottom() + 1, 600);
    for (int i = 0; i < 6; ++i) rollNotches(sheet, -1);
    QCOMPARE(offset(), 183.0);
  }

  void highlightStaysOnTheLastRowCrossed() {
    PickerOwner owner;
    QDialog* sheet = owner.open();
    QVERIFY(sheet);
    const QList<CodingRow*> rows = codingRows(owner.picker);
    QTest::mouseMove(rows.at(2), QPoint(75, 11));
    QTRY_COMPARE(owner.picker->currentButInd.value(), 2);
    QTest::mouseMove(rows.at(3), QPoint(75, 11));
    QTRY_COMPARE(owner.picker->currentButInd.value(), 3);
    QTest::mouseMove(&owner.window, QPoint(10, 10));
    QTest::qWait(50);
    QCOMPARE(owner.picker->currentButInd.value(), 3);
    QCOMPARE(colourAt(sheet, inList(rows.at(3)).topLeft() + QPoint(3, 3)),
             colorFromHex(QStringLiteral("293141")));
    QCOMPARE(colourAt(sheet, inList(rows.at(2)).topLeft() + QPoint(3, 3)),
             colorFromHex(QStringLiteral("4f5a6e")));
    // The highlight spans the list from its leading edge up to the thumb's track.
    const int middle = inList(rows.at(3)).center().y();
    QCOMPARE(colourAt(sheet, {0, middle}), colorFromHex(QStringLiteral("293141")));
    QCOMPARE(colourAt(sheet, {149, middle}), colorFromHex(QStringLiteral("293141")));
    QCOMPARE(colourAt(sheet, {151, middle}), colorFromHex(QStringLiteral("4f5a6e")));
  }

  void reopeningKeepsPositionAndHighlightWithOneMonitor() {
    PickerOwner owner;
    QDialog* sheet = owner.open();
    QVERIFY(sheet);
    swipePixels(sheet, 10);
    swipePixels(sheet, 10);
    QTest::mouseMove(codingRows(owner.picker).at(5), QPoint(75, 11));
    QTRY_COMPARE(owner.picker->currentButInd.value(), 5);
    QTest::mouseMove(&owner.window, QPoint(5, 5));  // off the list, which moves under a still pointer

    // Dismissed: nothing chosen, and the wheel no longer moves the list.
    QTest::keyClick(sheet, Qt::Key_Escape);
    QTRY_VERIFY(!owner.picker->listSheet());
    QVERIFY(!owner.picker->isListExpanded);
    QCOMPARE(owner.coding.value(), QStringLiteral("UTF-8"));
    {
      pontabo::test::CapturedStdout quiet;
      swipePixels(&owner.window, 10);
      quiet.restore();
      QCOMPARE(quiet.text(), QByteArray());
    }
    QCOMPARE(owner.picker->scrollOffset.value(), 103.0);

    for (int opening = 0; opening < 2; ++opening) {
      sheet = owner.open();
      QVERIFY(sheet);
      const QList<CodingRow*> rows = codingRows(owner.picker);
      QCOMPARE(inList(rows.first()).top(), -80 - 40 * opening);
      QCOMPARE(owner.picker->currentButInd.value(), 5);
      const QRect highlighted = inList(rows.at(5));
      QCOMPARE(colourAt(sheet, {highlighted.left() + 3, highlighted.center().y()}),
               colorFromHex(QStringLiteral("293141")));
      pontabo::test::CapturedStdout once;
      swipePixels(sheet, 10);
      once.restore();
      QCOMPARE(once.text(), opening == 0 ? QByteArray("63.0\n") : QByteArray("23.0\n"));
      QTest::keyClick(sheet, Qt::Key_Escape);
      QTRY_VERIFY(!owner.picker->listSheet());
    }

    // Another picker (another dialog) starts afresh.
    CodingPopOverView fresh(&owner.coding, &owner.showList);
    QCOMPARE(fresh.scrollOffset.value(), 183.0);
    QCOMPARE(fresh.lastPosi.value(), 183.0);
    QCOMPARE(fresh.currentButInd.value(), -1);
  }

  void pickingWritesTheNameAndClosesTheList() {
    PickerOwner owner;
    QVERIFY(pontabo::test::pickCoding(owner.picker, QStringLiteral("Shift_JIS")));
    QTRY_VERIFY(!owner.picker->listSheet());
    QVERIFY(!owner.picker->isListExpanded);
    QCOMPARE(owner.coding.value(), QStringLiteral("Shift_JIS"));
    QCOMPARE(owner.picker->text(), QStringLiteral("Shift_JIS"));
    QVERIFY(owner.picker->scrollOffset.value() < 0);  // it had to scroll to reach the row
    // The owner's text reaches the button too.
    owner.coding = QStringLiteral("GBK");
    QCOMPARE(owner.picker->text(), QStringLiteral("GBK"));
  }
};

PONTABO_WIDGET_TEST_MAIN(CodingPickerTest)
#include "coding_picker_test.moc"
