// The text field (size, placeholder, two-way text) and the scroll thumb driven by real mouse
// drags: the minimum distance, the clamps and the drag origin.

#include <QAccessible>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "main/color_from_hex.h"
#include "main/custom_slider.h"
#include "main/custom_text_field.h"
#include "widget_test_main.h"

using namespace pontabo::ui;

namespace {

// An owner of a thumb as the resource list has it: 492 points of list, 6 rows of 92 (R = 552),
// so H = 30 and the ratio is 1 unless a test sets another.
struct ThumbOwner {
  QWidget window;
  QProperty<double> scrollOffset{0};
  QProperty<double> lastPosi{0};
  CustomSlider* slider;
  explicit ThumbOwner(double sliderHeight = 432, double half = 30, double ratio = 1) {
    slider = new CustomSlider(&scrollOffset, sliderHeight, colorFromHex(QStringLiteral("2a303b")),
                              colorFromHex(QStringLiteral("4f5a6e")), half, -half, &lastPosi,
                              ratio, &window);
    slider->setGeometry(0, 0, 10, 492);
    window.resize(10, 492);
    window.show();
  }
  // Presses at the thumb's centre, moves by dy in small steps, releases.
  void drag(int dy) {
    const QPoint from = slider->thumbRect().center().toPoint();
    QTest::mousePress(slider, Qt::LeftButton, {}, from);
    const int step = dy >= 0 ? 2 : -2;
    for (int moved = step; std::abs(moved) <= std::abs(dy); moved += step)
      QTest::mouseMove(slider, from + QPoint(0, moved));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, from + QPoint(0, dy));
  }
};

}  // namespace

class TextFieldAndSliderTest : public QObject {
  Q_OBJECT
 private slots:
  void textFieldIs40HighWithItsPlaceholder() {
    QWidget dialog;
    QProperty<QString> serverAddress;
    auto* field = new CustomTextField(&serverAddress, QStringLiteral("IPv4 or server address."), &dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(field);
    dialog.resize(300, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QCOMPARE(field->height(), 40);
    QLineEdit* edit = field->lineEdit();
    QCOMPARE(edit->height(), 30);
    QCOMPARE(edit->geometry().topLeft(), QPoint(5, 5));
    QCOMPARE(edit->placeholderText(), QStringLiteral("IPv4 or server address."));
    QVERIFY(edit->text().isEmpty());
    QCOMPARE(QAccessible::queryAccessibleInterface(edit)->text(QAccessible::Name),
             QStringLiteral("IPv4 or server address."));
    // Background "707E97" inside, corners clipped.
    const QImage picture = field->grab().toImage();
    QCOMPARE(picture.pixelColor(2, 20), colorFromHex(QStringLiteral("707E97")));

    // Typing reaches the dialog's value; the dialog's value reaches the field.
    QTest::keyClicks(edit, QStringLiteral("10.0.0.2"));
    QCOMPARE(serverAddress.value(), QStringLiteral("10.0.0.2"));
    serverAddress = QStringLiteral("nas.local");
    QCOMPARE(edit->text(), QStringLiteral("nas.local"));
  }

  void thumbDragsWithinItsClampsFromWhereItRests() {
    ThumbOwner owner;
    QVERIFY(QTest::qWaitForWindowExposed(&owner.window));
    QCOMPARE(owner.slider->thumbRect().height(), 432.0);
    QCOMPARE(owner.slider->thumbRect().center().y(), 246.0);

    owner.drag(8);  // below the 10-point minimum: no drag
    QCOMPARE(owner.scrollOffset.value(), 0.0);
    QCOMPARE(owner.lastPosi.value(), 0.0);

    owner.drag(20);  // down 20: offset -20, the release keeps the origin
    QCOMPARE(owner.scrollOffset.value(), -20.0);
    QCOMPARE(owner.lastPosi.value(), -20.0);
    QCOMPARE(owner.slider->thumbRect().center().y(), 266.0);

    owner.drag(50);  // from where it rests, stopping at -H
    QCOMPARE(owner.scrollOffset.value(), -30.0);
    QCOMPARE(owner.lastPosi.value(), -30.0);

    owner.drag(-100);  // up, stopping at +H
    QCOMPARE(owner.scrollOffset.value(), 30.0);
    QCOMPARE(owner.lastPosi.value(), 30.0);

    // After a scroll by the wheel (the owner moves both), a drag starts without a jump.
    owner.scrollOffset = 5;
    owner.lastPosi = 5;
    owner.drag(-12);
    QCOMPARE(owner.scrollOffset.value(), 17.0);
  }

  void ratioScalesTheThumbsTravel() {
    // 9 rows: thumb 200 high, H = 168, ratio 336 / 292; the thumb travels 146 each way.
    const double ratio = 336.0 / 292.0;
    ThumbOwner owner(200, 168, ratio);
    QVERIFY(QTest::qWaitForWindowExposed(&owner.window));
    owner.drag(40);
    QCOMPARE(owner.scrollOffset.value(), -ratio * 40);
    QCOMPARE(owner.lastPosi.value(), -40.0);
    owner.drag(200);
    QCOMPARE(owner.scrollOffset.value(), -168.0);
    QCOMPARE(owner.slider->thumbRect().center().y(), 246.0 + 146.0);
    QCOMPARE(owner.slider->thumbRect().bottom(), 492.0);
  }

  void pressOutsideTheThumbDoesNothing() {
    ThumbOwner owner(200, 168, 336.0 / 292.0);
    QVERIFY(QTest::qWaitForWindowExposed(&owner.window));
    QTest::mousePress(owner.slider, Qt::LeftButton, {}, QPoint(5, 20));
    QTest::mouseMove(owner.slider, QPoint(5, 80));
    QTest::mouseRelease(owner.slider, Qt::LeftButton, {}, QPoint(5, 80));
    QCOMPARE(owner.scrollOffset.value(), 0.0);
  }
};

PONTABO_WIDGET_TEST_MAIN(TextFieldAndSliderTest)
#include "text_field_and_slider_test.moc"
