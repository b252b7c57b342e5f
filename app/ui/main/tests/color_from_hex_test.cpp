// Colour texts converted as the views give them.

#include <QTest>

#include "app_test_main.h"
#include "main/color_from_hex.h"

class ColorFromHexTest : public QObject {
  Q_OBJECT
 private slots:
  void converts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("opacity");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");
    // The plain case, two digits a channel: 0x2a is 42, 0x30 is 48 and 0x3b is 59.
    QTest::newRow("six digits") << "2a303b" << 1.0 << 42 << 48 << 59;
    QTest::newRow("hash and blanks") << " #1D232F " << 1.0 << 0x1D << 0x23 << 0x2F;
    QTest::newRow("line breaks at both ends") << "\n\t1d232f\r\n" << 1.0 << 0x1D << 0x23 << 0x2F;
    QTest::newRow("every hash removed") << "#1D#232F#" << 1.0 << 0x1D << 0x23 << 0x2F;
    // Short forms are not doubled as in CSS: "FFF" is read as 0x000FFF, so red is 0, green 0x0F
    // and blue 0xFF.
    QTest::newRow("three digits are a number") << "FFF" << 1.0 << 0 << 15 << 255;
    QTest::newRow("only the low 24 bits") << "FF2a303b" << 1.0 << 42 << 48 << 59;
    QTest::newRow("no digit is black") << "zz" << 1.0 << 0 << 0 << 0;
    QTest::newRow("empty is black") << "" << 0.7 << 0 << 0 << 0;
    // The scan keeps "2a3" and drops the rest, which gives 0x0002A3.
    QTest::newRow("stops at the first other character") << "2a3g3b" << 1.0 << 0 << 0x2 << 0xA3;
    QTest::newRow("0x prefix") << "0x707E97" << 1.0 << 0x70 << 0x7E << 0x97;
    // These 18 digits need more than 64 bits. The value sticks at all ones, so its low 24 bits are
    // white; a wrapped value would end in DEF012 instead.
    QTest::newRow("more digits than 64 bits saturate") << "123456789ABCDEF012" << 1.0 << 255 << 255 << 255;
    QTest::newRow("blank inside stops the scan") << "2a 303b" << 1.0 << 0 << 0 << 0x2A;
    QTest::newRow("hover opacity") << "707E97" << 0.7 << 0x70 << 0x7E << 0x97;
  }
  void converts() {
    QFETCH(QString, text);
    QFETCH(double, opacity);
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    const QColor color = colorFromHex(text, opacity);
    QCOMPARE(color.spec(), QColor::Rgb);  // sRGB
    QCOMPARE(color.red(), red);
    QCOMPARE(color.green(), green);
    QCOMPARE(color.blue(), blue);
    // QColor does not keep the alpha as a double, so 0.7 need not come back exactly; both sides
    // are compared in whole hundredths, here 70.
    QCOMPARE(qRound(color.alphaF() * 100), qRound(opacity * 100));
  }
  void opacityIsOneUnlessGiven() { QCOMPARE(colorFromHex(QStringLiteral("2a303b")).alphaF(), 1.0f); }
};

PONTABO_QT_TEST_MAIN(ColorFromHexTest)
#include "color_from_hex_test.moc"
