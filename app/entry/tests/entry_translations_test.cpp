// The program entry loads the translation table of the system's locale: under zh_CN a
// localisable text shows its Chinese form, under any other locale its English key. The
// locale comes from the environment that CTest gives each entry (LANG, with LC_ALL,
// LC_MESSAGES and LANGUAGE empty).

#include <QApplication>
#include <QTest>

#include "kit/localized.h"
#include "pontabo_app.h"
#include "widget_test_main.h"

class EntryTranslationsTest : public QObject {
  Q_OBJECT

 private slots:
  void theSystemLocalesTableIsLoaded() {
    PontaboApp::prepare(*qApp);
    const QString expected = qEnvironmentVariable("PONTABO_EXPECTED_TEXT");
    QVERIFY(!expected.isEmpty());
    QCOMPARE(pontabo::ui::localized("File or folder with the same name already exists"), expected);
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("pontabo"));
    QVERIFY(!QApplication::windowIcon().isNull());
  }
};

PONTABO_WIDGET_TEST_MAIN(EntryTranslationsTest)

#include "entry_translations_test.moc"
