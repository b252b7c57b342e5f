// The password rule on texts: which user-perceived characters pass, and the length limit.

#include <QTest>

#include "app_test_main.h"
#include "dialogs/password_filter.h"

using pontabo::ui::filteredPassword;

// Runs each row through filteredPassword and compares the result with the text expected to remain.
// Characters are judged as the user sees them, and the limit of 20 applies to what is left.
class PasswordFilterTest : public QObject {
  Q_OBJECT
 private slots:
  void keepsAsciiLettersAndDigits_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("kept");
    QTest::newRow("ten characters") << QString::fromUtf8("ab-c d_1\u00e92") << "abcd12";
    QTest::newRow("25 letters") << QString(25, u'x').replace(0, 1, u'a') << "a" + QString(19, u'x');
    QTest::newRow("exactly 20") << "abcdefghij0123456789" << "abcdefghij0123456789";
    // Dropping comes before cutting: cutting first would leave the hyphen and 19 sevens, hence
    // only 19 characters.
    QTest::newRow("21 after dropping") << "-" + QString(21, u'7') << QString(20, u'7');
    // The e and its accent form one character, so the plain e goes too.
    QTest::newRow("combining mark") << QString::fromUtf8("abe\u0301c") << "abc";
    QTest::newRow("mark on a digit") << QString::fromUtf8("1\u20dd2") << "2";
    QTest::newRow("non-ASCII digit and letter") << QString::fromUtf8("\u0663\uff41Z") << "Z";
    QTest::newRow("emoji pair") << QString::fromUtf8("a\U0001F44D\U0001F3FDb") << "ab";
    QTest::newRow("control characters") << "a\tb\nc\rd" << "abcd";
    QTest::newRow("empty") << "" << "";
  }
  void keepsAsciiLettersAndDigits() {
    QFETCH(QString, value);
    QFETCH(QString, kept);
    QCOMPARE(filteredPassword(value), kept);
    // Filtering twice must equal filtering once.
    QCOMPARE(filteredPassword(kept), kept);  // a value that passed stays
  }
};

PONTABO_QT_TEST_MAIN(PasswordFilterTest)
#include "password_filter_test.moc"
