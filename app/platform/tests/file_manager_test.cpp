// Revealing a file: the file manager's ShowItems over the (private) session bus, and the
// containing folder opened as a URL when no file manager answers.

#include "file_manager.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QTest>
#include <QUrl>

#include "app_test_main.h"
#include "file_manager_recorder.h"

// Records the URLs the desktop is asked to open.
class OpenedUrls : public QObject {
  Q_OBJECT
 public:
  // Filled by the handler and never emptied here, so a test clears it before it reveals a path.
  QList<QUrl> urls;
 public slots:
  void open(const QUrl& url) { urls << url; }
};

// One recorder serves both tests. It is a member so that it outlives the handler that points at
// it.
class FileManagerTest : public QObject {
  Q_OBJECT
  OpenedUrls opened;

 private slots:
  void initTestCase() {
    // On the user's own session bus, the first test would compete with the real file manager for
    // the ShowItems call.
    QVERIFY2(qEnvironmentVariableIsSet("PONTABO_KEYRING_INSIDE"),
             "runs only on the private session bus of run-with-keyring");
    // From here on, QDesktopServices::openUrl with a file URL calls opened.open() instead of the
    // desktop. The slot is found by its name at run time, so renaming it still compiles.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
  }
  void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

  void fileManagerShowsTheItemSelected() {
    pontabo::test::FileManagerRecorder fileManager;
    QVERIFY(fileManager.registered());
    opened.urls.clear();
    pontabo::revealInFileManager(QStringLiteral("/srv/films/Holiday 2024/clip #1.mkv"));
    QTRY_COMPARE(fileManager.calls().size(), 1);
    // The blank must arrive as %20 and "#" as %23: a bare "#" would start the URL's fragment and
    // end the path at "clip ".
    QCOMPARE(fileManager.calls().first(),
             QStringList{QStringLiteral("file:///srv/films/Holiday%202024/clip%20%231.mkv")});
    // Leaves time for a late folder opening, which would otherwise go unnoticed.
    QTest::qWait(200);
    QVERIFY(opened.urls.isEmpty());
  }

  void withoutAFileManagerTheFolderOpens() {
    opened.urls.clear();
    pontabo::revealInFileManager(QStringLiteral("/srv/films/Holiday 2024/clip.mkv"));
    QTRY_COMPARE(opened.urls.size(), 1);
    QCOMPARE(opened.urls.first(), QUrl::fromLocalFile(QStringLiteral("/srv/films/Holiday 2024")));
  }
};

int main(int argc, char** argv) {
  pontabo::test::isolateUserDirectories();
  QGuiApplication app(argc, argv);
  FileManagerTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "file_manager_test.moc"
