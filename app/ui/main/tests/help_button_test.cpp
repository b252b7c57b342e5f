// The help button of a build that names a web host (this test's own copy of the web pages'
// source, with "faq.example.org"): it opens the FAQ page, or the page the translation table
// gives for it, and nothing when that text is no address.

#include <QDesktopServices>
#include <QTranslator>

#include "kit/hover_button.h"
#include "main/settings_view.h"
#include "widget_test_main.h"

using namespace pontabo::ui;

namespace {

// Receives what the help button asks the desktop to open.
class Browser : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened.append(url); }
};

// A translation table with one entry, in the context of the window's texts.
class OneEntry : public QTranslator {
 public:
  OneEntry(QString source, QString translation)
      : source_(std::move(source)), translation_(std::move(translation)) {}
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* sourceText, const char*, int) const override {
    if (QLatin1String(context) == QLatin1String("Localizable") &&
        QString::fromUtf8(sourceText) == source_)
      return translation_;
    return {};
  }

 private:
  QString source_;
  QString translation_;
};

}  // namespace

class HelpButtonTest : public QObject {
  Q_OBJECT
 private slots:
  void opensTheFAQPage_data() {
    QTest::addColumn<QString>("translation");  // empty: none installed
    QTest::addColumn<QUrl>("opened");          // empty: nothing opens
    QTest::newRow("English") << QString()
                             << QUrl(QStringLiteral("https://faq.example.org/en/faq/"));
    QTest::newRow("translated page") << QStringLiteral("https://faq.example.org/zh/faq/")
                                     << QUrl(QStringLiteral("https://faq.example.org/zh/faq/"));
    QTest::newRow("translation is no address") << QStringLiteral("常见问题") << QUrl();
  }

  void opensTheFAQPage() {
    QFETCH(QString, translation);
    QFETCH(QUrl, opened);
    Browser browser;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    OneEntry table(QStringLiteral("https://faq.example.org/en/faq/"), translation);
    if (!translation.isEmpty()) QCoreApplication::installTranslator(&table);

    SettingsView view(false);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTest::mouseClick(view.helpButton(), Qt::LeftButton);
    QCOMPARE(browser.opened, opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{opened});

    QCoreApplication::removeTranslator(&table);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  }
};

PONTABO_WIDGET_TEST_MAIN(HelpButtonTest)
#include "help_button_test.moc"
