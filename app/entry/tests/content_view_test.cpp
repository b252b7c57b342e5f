// The window's content in the application's real window (offscreen), with the shared model
// and so the engine (under netns-run, with a private credential store): the layers and the
// title bar's geometry, both drop targets, the Add Server sheet by stored type, the ADD
// button by tab with its pop-overs and open panels, the hover colours as drawn, and the
// controls as assistive technologies find them.

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QToolButton>
#include <functional>

#include "add_type.h"
#include "captured_stdout.h"
#include "dialogs/setting_button.h"
#include "dialogs/url_alert_view_content.h"
#include "dialogs/web_smb_alert_view_content.h"
#include "kit/hover_button.h"
#include "kit/pop_over.h"
#include "kit/sheet.h"
#include "main/add_pop_over_view.h"
#include "main/color_from_hex.h"
#include "engine_registry_view.h"
#include "main/custom_text_field.h"
#include "main/list_row.h"
#include "main/list_view.h"
#include "main/open_panels.h"
#include "main/page_view.h"
#include "main/settings_view.h"
#include "main/title_view.h"
#include "main/toast_view.h"
#include "maker_web_pages.h"
#include "model_test_helpers.h"
#include "resource_adding.h"
#include "storage_manager.h"
#include "widget_test_main.h"
#include "window_fixture.h"

using namespace pontabo::ui;
using pontabo::test::blended;
using pontabo::test::commonestColor;
using pontabo::test::dropURLs;
using pontabo::test::farthestFrom;
using pontabo::test::namesOf;
using pontabo::test::near;

namespace {

// Folders and files to pick and drop. "Café" and "Cafe\u0301" are two folders whose names are
// canonically the same.
class Fixture {
 public:
  Fixture() {
    for (const char* folder : {"Alpha", "Beta", "Gamma", "Café"})
      dir_.mkdir(QString::fromUtf8(folder));
    dir_.mkdir(QStringLiteral("Cafe\u0301"));
    // Opening for writing is enough to create each file. Nothing is written to them, since the
    // tests go by name and extension.
    for (const char* file : {"clip.mp4", "notes.txt", "Film.MKV"}) {
      QFile f(path(QString::fromUtf8(file)));
      if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write the fixture");
    }
  }
  QString path(const QString& name) const { return dir_.path() + u'/' + name; }
  QUrl url(const QString& name) const {
    return name.contains(QStringLiteral("://")) ? QUrl(name) : QUrl::fromLocalFile(path(name));
  }
  // Keeps the order and the duplicates of `names`: the drop of "Alpha" twice depends on two equal
  // URLs arriving.
  QList<QUrl> urls(const QStringList& names) const {
    QList<QUrl> all;
    for (const QString& name : names) all.append(url(name));
    return all;
  }
  QString dir() const { return dir_.path(); }

 private:
  // Declared before dir_, whose initialiser reads this path, because members are initialised in
  // the order of their declaration. The directory is removed together with the fixture.
  QTemporaryDir scratch_;
  QDir dir_{scratch_.path()};
};

// The titles are read from the rows' object names, the same names by which row() finds a row. They
// come in the order of the child widgets, so a comparison with the expected list checks the order
// as well.
QStringList rowTitles(const QWidget* popOver) {
  QStringList titles;
  for (auto* row : popOver->findChildren<HoverFillButton*>()) titles.append(row->objectName());
  return titles;
}

// Read through a new StorageManager, so the answer is what was stored and not what a view
// remembers. The type comes first and the address prefix second; with nothing stored the list is
// empty.
QStringList storedWebType() {
  return StorageManager().userDefaults.value(StorageKey::kWebType).toStringList();
}

}  // namespace

// Runs against a real window that init builds anew for each test function and each data row, and
// that cleanup destroys again. The files on disk are shared by the whole run, so a test must not
// change them. The helpers reach into the window through `w` and may be called only between init
// and cleanup.
class ContentViewTest : public QObject {
  Q_OBJECT

 private:
  Fixture files;
  std::unique_ptr<pontabo::test::WindowFixture> w;

  ContentView* content() const { return w->content; }
  ADDPopOverView* addPopOver() const { return content()->titleView()->addView()->addPopOver(); }
  // Null when no pop-over exists. One that was closed may still be found while hidden, which is
  // why the tests that wait for closing accept either a null result or an invisible pop-over.
  PopOver* openPopOver() const { return w->find<PopOver>(QStringLiteral("PopOver")); }
  // Works as a toggle on the tabs with a pop-over: the first click opens it and a second one
  // closes it.
  void clickAdd() { QTest::mouseClick(addPopOver()->button(), Qt::LeftButton); }
  // Finds a row by its title in the open pop-over. The result is null without a pop-over as well
  // as without such a row, so callers check it before clicking.
  HoverFillButton* row(const QString& title) const {
    return openPopOver() ? openPopOver()->findChild<HoverFillButton*>(title) : nullptr;
  }
  void clickRow(const QString& title) {
    // A failed check inside a helper leaves the helper alone; the test that called it goes on and
    // is reported as failed.
    QVERIFY(row(title));
    QTest::mouseClick(row(title), Qt::LeftButton);
  }
  // What `action` prints (the test's own output goes to standard output too, so no checks
  // run while it is captured).
  static QByteArray printedBy(const std::function<void()>& action) {
    pontabo::test::CapturedStdout out;
    action();
    // Runs the events that the action posted while the output is still captured, so that what they
    // print counts too.
    QCoreApplication::processEvents();
    QByteArray printed;
    for (const QByteArray& line : out.text().split('\n')) {
      // Drops empty lines and the test framework's own warning and debug lines, and ends each kept
      // line with a newline. Output of "a", an empty line, "QWARN x" and "b" thus comes back as
      // "a\nb\n", and the expected texts have to end in a newline.
      if (!line.isEmpty() && !line.startsWith("QWARN") && !line.startsWith("QDEBUG"))
        printed += line + '\n';
    }
    return printed;
  }
  // The Local tab listing the folders, then the files, as stored records.
  void listLocal(const QStringList& folders, const QStringList& files_) {
    // Replaces the whole list, whatever it held. The records are made by the application's own
    // addResources, so they carry what a picked or dropped item would carry.
    content()->viewModel.modelArray = addResources(files.urls(folders), AddType::kFolder) +
                                      addResources(files.urls(files_), AddType::kFile);
  }
  void waitForToastGone() { QTRY_VERIFY_WITH_TIMEOUT(!content()->showingSubAlert.value(), 4000); }
  // Types `name` into the open panel's name field; what confirming it then prints.
  QByteArray confirmPanel(const QString& name) {
    // The failures come back as texts such as "no panel", so that a comparison with the expected
    // output shows the reason in the test log. The texts are not empty, which keeps them apart
    // from a confirmation that printed nothing.
    QFileDialog* panel = addPopOver()->panel();
    if (!panel || !panel->isVisible()) return "no panel";
    // Makes a bare name such as "clip.mp4" resolve inside the fixture's folder.
    panel->setDirectory(files.dir());
    // This is the object name of the name field in Qt's own file dialog. A native desktop dialog
    // has no such child widget, so the helper depends on the Qt one being used.
    auto* field = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!field) return "no name field";
    QTest::keyClicks(field, name);
    return printedBy([&] { QTest::keyClick(field, Qt::Key_Return); });
  }
  // Opens a panel from its row; what that prints.
  QByteArray openPanelFromRow(const QString& title) {
    // Expects the pop-over to be closed on entry, as the click would otherwise close it and leave
    // no row to press.
    clickAdd();
    if (!row(title)) return "no row";
    return printedBy([&] { QTest::mouseClick(row(title), Qt::LeftButton); });
  }

 private slots:
  void init() {
    // Has to come before the window is made, so that the window does not start from settings that
    // an earlier test stored.
    pontabo::test::clearSettings();
    w = std::make_unique<pontabo::test::WindowFixture>();
    // The model is shared and outlives the window, so the tab and the list left by the previous
    // test are put back by hand.
    content()->viewModel.currentPageIndex = 0;
    content()->viewModel.modelArray = VideoList{};
  }
  // The test framework calls this after a failed test too, so a window never reaches the next one.
  void cleanup() { w.reset(); }

  void layersAndTitleBar() {
    // The title view covers y 0 to 67 and the page bar follows at once with y 68 to 127. What lies
    // below, from y 128 on, belongs to the help page or the list.
    QCOMPARE(w->rectOf(content()->titleView()), QRect(0, 0, 900, 68));
    QCOMPARE(w->rectOf(content()->pageView()), QRect(0, 68, 900, 60));
    QWidget* help = content()->emptyBackView();
    QVERIFY(help);
    QVERIFY(help->isVisible());
    // Two single pixels near the top and the bottom of the title view, at y 2 and y 64, show that
    // one colour fills it from the window's upper edge down. The third pixel, at y 100, lies in
    // the page bar, which has a colour of its own.
    QCOMPARE(w->picture(QRect(600, 2, 1, 1)).pixelColor(0, 0),
             colorFromHex(QStringLiteral("0b121f")));
    QCOMPARE(w->picture(QRect(600, 64, 1, 1)).pixelColor(0, 0),
             colorFromHex(QStringLiteral("0b121f")));
    QCOMPARE(w->picture(QRect(3, 100, 1, 1)).pixelColor(0, 0),
             colorFromHex(QStringLiteral("1D232F")));

    // The ADD button stays clear of the window buttons (x 8 to 60, y 8 to 20).
    const QRect add = w->rectOf(addPopOver()->button());
    // A QRect of width 53 starting at 8 ends at 60, and one of height 13 ends at 20. ADD reaches
    // from x 10 to 97 and so shares columns with the buttons; it stays clear of them only by lying
    // lower.
    QVERIFY2(!add.intersects(QRect(8, 8, 53, 13)),
             qPrintable(QStringLiteral("ADD at %1,%2").arg(add.x()).arg(add.y())));
    QCOMPARE(add.size(), QSize(88, 30));
    QCOMPARE(add.left(), 10);

    // The title stays in the middle whatever the width.
    for (int width : {900, 1317}) {
      w->window->resize(width, 620);
      // The content follows the window's resize through events, so its width is awaited before
      // anything is measured.
      QTRY_COMPARE(content()->width(), width);
      const QRect title = w->rectOf(content()->titleView()->title());
      // One pixel of play absorbs integer rounding. At width 1317 the half is 658, and a centre
      // from 657 to 659 passes.
      QVERIFY2(std::abs(title.center().x() - width / 2) <= 1,
               qPrintable(QString::number(title.x())));
    }

    // With records the front layer covers only the bars: the list takes the pointer.
    listLocal({QStringLiteral("Alpha")}, {});
    // The two pages replace each other: with a record in the model the list exists and the help
    // page is gone, the reverse of the state checked at the start.
    QVERIFY(content()->listView());
    QVERIFY(!content()->emptyBackView());
    // The point lies 42 pixels below the bars. childAt returns the deepest widget there, which may
    // be a part of the list, hence the check for an ancestor. A front layer reaching down this far
    // would be found in its place.
    QWidget* under = w->window->childAt(450, 170);
    QVERIFY(under &&
            (under == content()->listView() || content()->listView()->isAncestorOf(under)));
  }

  // An empty `listed` also selects the target, because the help page takes the drop when the list
  // has no records. The rows on tab 1 check that both targets refuse there.
  void drops_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("listed");  // folders listed first (on the URL tab: URLs)
    QTest::addColumn<QStringList>("dropped");
    // Whether the drop was accepted, not whether it added something: a text file is taken and then
    // leaves the list as it was.
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("toast");
    const QStringList alpha{QStringLiteral("Alpha")};
    QTest::newRow("list: folder to the top")
        << 0 << alpha << QStringList{QStringLiteral("Beta")} << true
        << QStringList{QStringLiteral("Beta"), QStringLiteral("Alpha")} << false;
    QTest::newRow("list: video file to the bottom")
        << 0 << alpha << QStringList{QStringLiteral("clip.mp4")} << true
        << QStringList{QStringLiteral("Alpha"), QStringLiteral("clip.mp4")} << false;
    QTest::newRow("list: upper-case extension is a video file")
        << 0 << alpha << QStringList{QStringLiteral("Film.MKV")} << true
        << QStringList{QStringLiteral("Alpha"), QStringLiteral("Film.MKV")} << false;
    QTest::newRow("list: text file ignored")
        << 0 << alpha << QStringList{QStringLiteral("notes.txt")} << true << alpha << false;
    QTest::newRow("list: listed name, toast and nothing added")
        << 0 << alpha << alpha << true << alpha << true;
    // The two spellings differ in their characters, one with a single accented letter and one with
    // a combining accent, yet they count as the same name. The drop adds nothing and raises the
    // toast.
    QTest::newRow("list: canonically equal name")
        << 0 << QStringList{QStringLiteral("Café")} << QStringList{QStringLiteral("Cafe\u0301")}
        << true << QStringList{QStringLiteral("Café")} << true;
    QTest::newRow("list: not a local file refused")
        << 0 << alpha << QStringList{QStringLiteral("https://example.com/clip.mp4")} << false
        << alpha << false;
    QTest::newRow("list: URL tab refuses")
        << 1 << QStringList{QStringLiteral("https://example.com/a.mp4")}
        << QStringList{QStringLiteral("Beta")} << false
        << QStringList{QStringLiteral("https://example.com/a.mp4")} << false;
    // A folder goes to the top of the list when it is completed. Beta lands above Alpha, then
    // Gamma above Beta, then Café above Gamma, which reverses the order of the drop.
    QTest::newRow("list: three folders end in completion order")
        << 0 << alpha
        << QStringList{QStringLiteral("Beta"), QStringLiteral("Gamma"), QStringLiteral("Café")}
        << true
        << QStringList{QStringLiteral("Café"), QStringLiteral("Gamma"), QStringLiteral("Beta"),
                       QStringLiteral("Alpha")}
        << false;
    QTest::newRow("help page: folder") << 0 << QStringList{} << alpha << true << alpha << false;
    QTest::newRow("help page: video file")
        << 0 << QStringList{} << QStringList{QStringLiteral("clip.mp4")} << true
        << QStringList{QStringLiteral("clip.mp4")} << false;
    // The second Alpha is dropped silently here, whereas a folder that was listed before the drop
    // brings up the toast.
    QTest::newRow("help page: same folder twice, added once and no toast")
        << 0 << QStringList{} << QStringList{QStringLiteral("Alpha"), QStringLiteral("Alpha")}
        << true << alpha << false;
    QTest::newRow("help page: three folders, last completed on top")
        << 0 << QStringList{}
        << QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}
        << true
        << QStringList{QStringLiteral("Gamma"), QStringLiteral("Beta"), QStringLiteral("Alpha")}
        << false;
    QTest::newRow("help page: text file ignored")
        << 0 << QStringList{} << QStringList{QStringLiteral("notes.txt")} << true << QStringList{}
        << false;
    QTest::newRow("help page: URL tab refuses")
        << 1 << QStringList{} << alpha << false << QStringList{} << false;
  }

  void drops() {
    QFETCH(int, tab);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, dropped);
    QFETCH(bool, taken);
    QFETCH(QStringList, expected);
    QFETCH(bool, toast);
    content()->viewModel.currentPageIndex = tab;
    // Records for the URL tab are built by hand, since listLocal makes files and folders. The tab
    // is chosen before the list is filled.
    if (tab == 1) {
      VideoList urls;
      for (const QString& url : listed) {
        urls.append(makeVideoListModel(url, {}, QStringLiteral("defaultUrlVideo"), url,
                                       AddType::kURL, {}, {}, {}, -1));
      }
      content()->viewModel.modelArray = urls;
    } else {
      listLocal(listed, {});
    }
    // Fetched after the model was set, because which of the two views exists depends on whether
    // the list is empty.
    QWidget* target = listed.isEmpty() ? static_cast<QWidget*>(content()->emptyBackView())
                                       : static_cast<QWidget*>(content()->listView());
    QVERIFY(target);

    QCOMPARE(dropURLs(target, files.urls(dropped)), taken);
    // The drop has to lower the drag flag as well; listTargetFollowsTheDrag covers the drag that
    // leaves without dropping.
    QVERIFY(!content()->dragOver.value());
    QTRY_COMPARE(namesOf(content()->viewModel.modelArray.value()), expected);
    // Where nothing should be added, the wait above succeeds at once and proves little. Running
    // the pending events and comparing again catches a record that arrives late.
    QCoreApplication::processEvents();
    QCOMPARE(namesOf(content()->viewModel.modelArray.value()), expected);
    QCOMPARE(content()->showingSubAlert.value(), toast);
    if (toast) {
      // The bubble exists while the toast is shown, so it is inspected before the wait for its
      // end.
      TWToastView* bubble = content()->sameNameToast()->bubble();
      QVERIFY(bubble);
      QCOMPARE(bubble->duration, 1.0);
      QCOMPARE(bubble->info.value(),
               QStringLiteral("File or folder with the same name already exists"));
      // Also checks that the toast goes away by itself and lowers its flag, as nothing here
      // dismisses it.
      waitForToastGone();
    }
  }

  void listTargetFollowsTheDrag() {
    listLocal({QStringLiteral("Alpha")}, {});
    // The event keeps just a pointer to the mime data, so the data must outlive it.
    QMimeData data;
    data.setUrls({files.url(QStringLiteral("Beta"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers before it returns, so acceptance and flag can be checked on the next
    // lines without waiting.
    QCoreApplication::sendEvent(content()->listView(), &enter);
    QVERIFY(enter.isAccepted());
    QVERIFY(content()->dragOver.value());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(content()->listView(), &leave);
    QVERIFY(!content()->dragOver.value());
  }

  void addServerSheetByStoredType_data() {
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QSize>("size");
    for (const char* title : {"SMB", "FTP"}) {
      QTest::newRow(title) << QStringList{QString::fromLatin1(title), QStringLiteral("x://")}
                           << QSize(360, 370);
    }
    for (const char* title : {"SFTP", "WebDAV", "WebDAVS", "smb"}) {
      QTest::newRow(title) << QStringList{QString::fromLatin1(title), QStringLiteral("x://")}
                           << QSize(360, 330);
    }
    // With no stored type the sheet still opens, at the smaller size, but without a form in it.
    QTest::newRow("nothing stored") << QStringList{} << QSize(360, 330);
  }

  void addServerSheetByStoredType() {
    QFETCH(QStringList, stored);
    QFETCH(QSize, size);
    // The type has to be stored before the flag goes up, since raising the flag builds the sheet
    // from it. The sheet is there as soon as the assignment returns, so nothing waits for it.
    if (!stored.isEmpty()) StorageManager().saveWebType(stored.first(), stored.last());
    content()->isWebAlertPresented = true;
    QDialog* sheet = content()->addServerSheet()->sheet();
    QVERIFY(sheet);
    QCOMPARE(sheet->size(), size);
    auto* form = sheet->findChild<WebSMBAlertViewContent*>();
    // Holds in both directions: a form when a type was stored, and none when nothing was.
    QCOMPARE(form != nullptr, !stored.isEmpty());
    if (form) {
      QCOMPARE(form->title.value(), stored.first());
      QCOMPARE(form->prefix.value(), stored.last());
      QCOMPARE(form->coding.value(), QStringLiteral("UTF-8"));
      // Every field of the form can be typed into: none is squeezed to nothing.
      QTest::qWait(50);
      // The limit of 150 pixels leaves room in a sheet 360 wide for a label or a second field
      // beside it. It is checked after a short wait, which gives the layout time to settle.
      for (auto* field : form->findChildren<CustomTextField*>()) {
        QVERIFY2(field->width() >= 150, qPrintable(field->objectName()));
      }
    }
    // Dismissing the sheet lowers the window's flag.
    QTest::keyClick(sheet, Qt::Key_Escape);
    QTRY_VERIFY(!content()->isWebAlertPresented.value());
    // Asked for again and not read from the old pointer, since the owner must have let go of the
    // closed sheet.
    QVERIFY(!content()->addServerSheet()->sheet());
  }

  // The rows are listed in the order in which the pop-over must show them. The keyboard test
  // relies on the same order.
  void addByTab_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("rows");  // empty: the ADD URL sheet
    QTest::newRow("Local") << 0 << QStringList{QStringLiteral("FILE"), QStringLiteral("FOLDER")};
    QTest::newRow("URL") << 1 << QStringList{};
    QTest::newRow("Media Server") << 2
                                  << QStringList{QStringLiteral("SMB"), QStringLiteral("WebDAV"),
                                                 QStringLiteral("WebDAVS"), QStringLiteral("FTP"),
                                                 QStringLiteral("SFTP")};
  }

  void addByTab() {
    QFETCH(int, tab);
    QFETCH(QStringList, rows);
    content()->viewModel.currentPageIndex = tab;
    clickAdd();
    if (rows.isEmpty()) {
      auto* sheet = w->find<QDialog>(QStringLiteral("Sheet"));
      QVERIFY(sheet && sheet->isVisible());
      QCOMPARE(sheet->size(), QSize(360, 360));
      QVERIFY(sheet->findChild<URLAlertViewContent*>());
      // The flag follows the sheet both ways: up while it is open, and down again after Escape.
      QVERIFY(addPopOver()->showingAlert.value());
      QTest::keyClick(sheet, Qt::Key_Escape);
      QTRY_VERIFY(!addPopOver()->showingAlert.value());
      return;
    }
    PopOver* popOver = openPopOver();
    QVERIFY(popOver && popOver->isVisible());
    QCOMPARE(rowTitles(popOver), rows);
    // The height comes from the number of rows, two on Local and five on Media Server, plus the
    // arrow that points at the button.
    QCOMPARE(popOver->size(), rowPopOverSize(rows.size()) + QSize(0, PopOver::kArrowHeight));
    // Below the button.
    QVERIFY(popOver->geometry().top() >=
            addPopOver()->button()->mapToGlobal(QPoint(0, 30)).y() - 1);
    clickAdd();
    QTRY_VERIFY(!openPopOver() || !openPopOver()->isVisible());
    // Both flags are checked whichever tab opened the pop-over, so neither of them can stay up
    // behind a closed one.
    QVERIFY(!addPopOver()->showingPopupA.value());
    QVERIFY(!addPopOver()->showingPopupC.value());
    // A tab that is none of the three does nothing.
    content()->viewModel.currentPageIndex = 3;
    // Both the pop-over and the sheet are looked for afterwards, because ADD opens one or the
    // other depending on the tab.
    clickAdd();
    QVERIFY(!openPopOver() || !openPopOver()->isVisible());
    QVERIFY(!w->find<QDialog>(QStringLiteral("Sheet")));
  }

  void webDAVSStoresItsTypeAndOpensItsDialog() {
    // Another type is stored first, so that the WebDAVS found after the click can only have come
    // from it.
    StorageManager().saveWebType(QStringLiteral("SMB"), QStringLiteral("smb://"));
    content()->viewModel.currentPageIndex = 2;
    clickAdd();
    clickRow(QStringLiteral("WebDAVS"));
    // The row stores title and prefix together, and the dialog then reads both back: the checks
    // below find the same pair in the form.
    QCOMPARE(storedWebType(), (QStringList{QStringLiteral("WebDAVS"), QStringLiteral("https://")}));
    QTRY_VERIFY(!openPopOver() || !openPopOver()->isVisible());
    QVERIFY(content()->isWebAlertPresented.value());
    QDialog* sheet = content()->addServerSheet()->sheet();
    QVERIFY(sheet);
    QCOMPARE(sheet->size(), QSize(360, 330));
    auto* form = sheet->findChild<WebSMBAlertViewContent*>();
    QVERIFY(form);
    QCOMPARE(form->title.value(), QStringLiteral("WebDAVS"));
    QCOMPARE(form->prefix.value(), QStringLiteral("https://"));
    // The dialog's own Cancel lowers the window's flag.
    auto* cancel = form->findChild<QAbstractButton*>(QStringLiteral("cancelButton"));
    QVERIFY(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // The form's own button has to reach the flag just as Escape does in
    // addServerSheetByStoredType; with the flag left up, assigning true again would be no change
    // and could not open the sheet.
    QTRY_VERIFY(!content()->isWebAlertPresented.value());
  }

  // Each row starts from the first entry, which has the focus when the pop-over opens, and follows
  // `moves` from there. The focus wraps at both ends: one step back from SMB is SFTP, and a second
  // one is FTP.
  void rowsFromTheKeyboard_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QStringList>("moves");  // keys that move the focus
    QTest::addColumn<int>("press");          // the key that presses the row
    QTest::addColumn<QString>("target");
    const int space = Qt::Key_Space;
    const int enter = Qt::Key_Return;
    const QString file = QStringLiteral("FILE");
    const QString smb = QStringLiteral("SMB");
    const QStringList none;
    QTest::newRow("FILE, Return") << 0 << file << none << enter << file;
    QTest::newRow("FOLDER, Down, Space") << 0 << file << QStringList{QStringLiteral("Down")}
                                         << space << QStringLiteral("FOLDER");
    // With two rows, one step back from FILE wraps round to FOLDER.
    QTest::newRow("FOLDER, Shift+Tab, Return") << 0 << file
                                               << QStringList{QStringLiteral("Backtab")} << enter
                                               << QStringLiteral("FOLDER");
    QTest::newRow("SMB, Space") << 2 << smb << none << space << smb;
    QTest::newRow("WebDAV, Tab, Return") << 2 << smb << QStringList{QStringLiteral("Tab")}
                                         << enter << QStringLiteral("WebDAV");
    // From SMB the first Down reaches WebDAV and the second WebDAVS.
    QTest::newRow("WebDAVS, Down Down, Space")
        << 2 << smb << QStringList{QStringLiteral("Down"), QStringLiteral("Down")} << space
        << QStringLiteral("WebDAVS");
    QTest::newRow("FTP, Shift+Tab Shift+Tab, Return")
        << 2 << smb << QStringList{QStringLiteral("Backtab"), QStringLiteral("Backtab")} << enter
        << QStringLiteral("FTP");
    QTest::newRow("SFTP, Up, Space") << 2 << smb << QStringList{QStringLiteral("Up")} << space
                                     << QStringLiteral("SFTP");
  }

  // ADD opened with Space, its rows reached and pressed with keys alone: a row does what its
  // click does.
  void rowsFromTheKeyboard() {
    QFETCH(int, tab);
    QFETCH(QString, first);
    QFETCH(QStringList, moves);
    QFETCH(int, press);
    QFETCH(QString, target);
    StorageManager().saveWebType(QStringLiteral("SMB"), QStringLiteral("smb://"));
    content()->viewModel.currentPageIndex = tab;
    // Sends the key to whatever has the focus at that moment, as a real keyboard would, so a focus
    // that went astray shows up in the next comparison.
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
      QWidget* focused = QApplication::focusWidget();
      QVERIFY(focused);
      QTest::keyClick(focused, k, modifiers);
    };
    addPopOver()->button()->setFocus();
    QTRY_VERIFY(addPopOver()->button()->hasFocus());
    key(Qt::Key_Space);
    PopOver* popOver = openPopOver();
    QVERIFY(popOver && popOver->isVisible());
    // The pop-over is a window of its own, and the focus can be relied on only once that window is
    // active.
    QVERIFY(QTest::qWaitForWindowActive(popOver));
    QTRY_COMPARE(QApplication::focusWidget(), row(first));
    // Opened from the keyboard, the first row is marked straight away. After a mouse click it has
    // the focus but no mark, as escapeClosesAndGivesTheFocusBackToADD checks.
    QCOMPARE(popOver->markedItem(), row(first));
    for (const QString& move : moves) {
      if (move == QLatin1String("Down")) key(Qt::Key_Down);
      if (move == QLatin1String("Up")) key(Qt::Key_Up);
      if (move == QLatin1String("Tab")) key(Qt::Key_Tab);
      // Shift+Tab arrives in Qt as the key Backtab with the Shift modifier, not as Tab.
      if (move == QLatin1String("Backtab")) key(Qt::Key_Backtab, Qt::ShiftModifier);
    }
    QCOMPARE(QApplication::focusWidget(), row(target));
    QCOMPARE(popOver->markedItem(), row(target));

    key(static_cast<Qt::Key>(press));
    QTRY_VERIFY(!openPopOver() || !openPopOver()->isVisible());
    QVERIFY(!addPopOver()->showingPopupA.value());
    QVERIFY(!addPopOver()->showingPopupC.value());
    // On Local the row opens a file panel and stores no server type, so this branch checks the
    // panel and ends here.
    if (tab == 0) {
      QFileDialog* panel = addPopOver()->panel();
      QVERIFY(panel && panel->isVisible());
      QCOMPARE(panel->objectName(), target == QLatin1String("FILE") ? QStringLiteral("FilePanel")
                                                                  : QStringLiteral("FolderPanel"));
      // The panel is closed before the test ends, and its owner must forget it.
      QTest::keyClick(panel, Qt::Key_Escape);
      QTRY_VERIFY(!addPopOver()->panel());
      return;
    }
    // value(0) gives an empty string for an empty list, so a type that was not stored fails the
    // comparison and does not stop the program.
    QCOMPARE(storedWebType().value(0), target);
    QVERIFY(content()->isWebAlertPresented.value());
    QDialog* sheet = content()->addServerSheet()->sheet();
    QVERIFY(sheet && sheet->isVisible());
    QCOMPARE(sheet->findChild<WebSMBAlertViewContent*>()->title.value(), target);
  }

  void escapeClosesAndGivesTheFocusBackToADD() {
    // Both kinds of pop-over are tried, two rows on Local and five on Media Server, as each has a
    // flag of its own.
    for (int tab : {0, 2}) {
      content()->viewModel.currentPageIndex = tab;
      HoverFillButton* add = addPopOver()->button();
      QTest::mouseClick(add, Qt::LeftButton);
      PopOver* popOver = openPopOver();
      QVERIFY(popOver);
      QVERIFY(QTest::qWaitForWindowActive(popOver));
      // It is enough that the focus lies somewhere inside the pop-over. With no focus widget at
      // all the call returns false and the wait goes on.
      QTRY_VERIFY(popOver->isAncestorOf(QApplication::focusWidget()));
      // The main window stays active with it (its window buttons keep their colours).
      auto* closeButton = w->find<QWidget>(QStringLiteral("WindowButtonClose"));
      QVERIFY(closeButton);
      const QImage closePicture = w->picture(closeButton);
      // The commonest colour of the picture is the button's fill, so its rim and any symbol on it
      // do not disturb the comparison.
      QVERIFY(near(commonestColor(closePicture), QColor(0xFF, 0x5F, 0x57)));
      // Opened with the mouse: focused, not marked, until a key is pressed.
      QVERIFY(!popOver->markedItem());
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
      // The key press both moves the focus and turns the mark on, so the two must name the same
      // row.
      QCOMPARE(popOver->markedItem(), QApplication::focusWidget());
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      QTRY_VERIFY(!openPopOver() || !openPopOver()->isVisible());
      QVERIFY(!addPopOver()->showingPopupA.value());
      QVERIFY(!addPopOver()->showingPopupC.value());
      QTRY_VERIFY(w->window->isActiveWindow());
      // The window has to be active again before its button can hold the focus, so the two waits
      // stand in this order.
      QTRY_COMPARE(QApplication::focusWidget(), add);
    }
  }

  void filePanel() {
    listLocal({QStringLiteral("Alpha")}, {});
    // FILE and FOLDER print the same line when pressed; folderPanel expects it too.
    QCOMPARE(openPanelFromRow(QStringLiteral("FILE")), QByteArray("进入addfolder\n"));
    QVERIFY(!addPopOver()->showingPopupA.value());
    QFileDialog* panel = addPopOver()->panel();
    QVERIFY(panel && panel->isVisible());
    // Not being modal is what lets the user change the tab while the panel is open, the case that
    // pickAfterTheTabChanged goes through.
    QVERIFY(!panel->isModal());
    QCOMPARE(panel->objectName(), QStringLiteral("FilePanel"));
    QCOMPARE(panel->fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(panel->labelText(QFileDialog::Accept), QStringLiteral("Open"));
    QStringList patterns;
    for (const QString& extension : acceptedVideoExtensions())
      patterns.append(QStringLiteral("*.") + extension);
    QCOMPARE(patterns.size(), 36);
    // The extensions form one filter of patterns joined by spaces, not one filter for each, so the
    // panel shows them together.
    QCOMPARE(panel->nameFilters(), QStringList{patterns.join(u' ')});
    // What it lists: folders to go through and the video files, never the text file.
    panel->setDirectory(files.dir());
    auto* listing = panel->findChild<QListView*>(QStringLiteral("listView"));
    QVERIFY(listing);
    // Reads the names below the view's root index, that is, in the folder the panel shows at the
    // moment.
    const auto shown = [&] {
      QStringList names;
      for (int r = 0; r < listing->model()->rowCount(listing->rootIndex()); ++r)
        names.append(listing->model()->index(r, 0, listing->rootIndex()).data().toString());
      return names;
    };
    // The dialog reads the folder in the background, so the first name is awaited. Checking after
    // that also gives the absence of "notes.txt" a meaning, since an empty listing would pass it
    // too.
    QTRY_VERIFY(shown().contains(QStringLiteral("clip.mp4")));
    // The filter patterns have to match an upper-case extension as well.
    QVERIFY(shown().contains(QStringLiteral("Film.MKV")));
    QVERIFY(shown().contains(QStringLiteral("Alpha")));
    QVERIFY(!shown().contains(QStringLiteral("notes.txt")));

    QCOMPARE(confirmPanel(QStringLiteral("clip.mp4")),
             files.path(QStringLiteral("clip.mp4")).toUtf8() + '\n');
    QTRY_VERIFY(!addPopOver()->panel());
    // A file goes below the folders already listed, as it does when dropped.
    QTRY_COMPARE(namesOf(content()->viewModel.modelArray.value()),
                 (QStringList{QStringLiteral("Alpha"), QStringLiteral("clip.mp4")}));

    // The same file again: the toast, nothing added.
    openPanelFromRow(QStringLiteral("FILE"));
    // The result is ignored here; the toast and the unchanged list are what count.
    confirmPanel(QStringLiteral("clip.mp4"));
    QTRY_VERIFY(content()->showingSubAlert.value());
    QCOMPARE(namesOf(content()->viewModel.modelArray.value()),
             (QStringList{QStringLiteral("Alpha"), QStringLiteral("clip.mp4")}));
    waitForToastGone();

    // Cancelled: nothing printed, nothing added.
    openPanelFromRow(QStringLiteral("FILE"));
    QVERIFY(addPopOver()->panel());
    // An empty array means that nothing was printed after the framework's own lines were taken
    // out.
    QCOMPARE(printedBy([&] { QTest::keyClick(addPopOver()->panel(), Qt::Key_Escape); }),
             QByteArray());
    QTRY_VERIFY(!addPopOver()->panel());
    QCOMPARE(content()->viewModel.modelArray.value().size(), 2);
  }

  void folderPanel() {
    // One folder and one file are listed, so that the position of a new folder can be told from
    // that of a file.
    listLocal({QStringLiteral("Alpha")}, {QStringLiteral("clip.mp4")});
    QCOMPARE(openPanelFromRow(QStringLiteral("FOLDER")), QByteArray("进入addfolder\n"));
    QFileDialog* panel = addPopOver()->panel();
    QVERIFY(panel && panel->isVisible());
    QCOMPARE(panel->objectName(), QStringLiteral("FolderPanel"));
    QCOMPARE(panel->fileMode(), QFileDialog::Directory);
    QVERIFY(panel->testOption(QFileDialog::ShowDirsOnly));
    // Creating folders needs a panel that is not read-only, and the button checked below depends
    // on it.
    QVERIFY(!panel->testOption(QFileDialog::ReadOnly));
    QCOMPARE(panel->labelText(QFileDialog::Accept), QStringLiteral("Open"));
    auto* newFolder = panel->findChild<QToolButton*>(QStringLiteral("newFolderButton"));
    QVERIFY(newFolder && newFolder->isEnabled());

    const QByteArray printed = confirmPanel(QStringLiteral("Beta"));
    // Two lines are expected: the list with the one picked URL, then the name of the list's type.
    QCOMPARE(printed,
             "addfolder:[" +
                 QUrl::fromLocalFile(files.path(QStringLiteral("Beta"))).toString().toUtf8() +
                 "]\nQList<QUrl>\n");
    // The folder goes above both Alpha and the file.
    QTRY_COMPARE(
        namesOf(content()->viewModel.modelArray.value()),
        (QStringList{QStringLiteral("Beta"), QStringLiteral("Alpha"), QStringLiteral("clip.mp4")}));
    QCOMPARE(addPopOver()->pathUrls.value(), QList<QUrl>{files.url(QStringLiteral("Beta"))});

    // A listed folder: the toast, nothing added, nothing printed.
    openPanelFromRow(QStringLiteral("FOLDER"));
    // A missing panel would give a text, so an empty result also shows that the panel was there
    // and took the name.
    QCOMPARE(confirmPanel(QStringLiteral("Alpha")), QByteArray());
    QTRY_VERIFY(content()->showingSubAlert.value());
    QCOMPARE(namesOf(content()->viewModel.modelArray.value()).size(), 3);
    waitForToastGone();
  }

  // A panel stays open while the user changes the tab (it does not block the window). What it
  // picks is a Local record all the same: checked against the Local records, registered and
  // stored with them, listed once Local is selected again; the other tab's list shows none of
  // it, and deleting that tab's row stores neither a Local record nor over the Local lists.
  void pickAfterTheTabChanged_data() {
    // `panel` is the title of the pop-over row, `tab` the object name of the tab's button and
    // `kind` the type under which the other tab's records are stored.
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("kind");  // the other tab's stored list
    QTest::newRow("file, URL tab") << "FILE" << "URLTab" << "clip.mp4" << AddType::kURL;
    // The server's name is the folder's: the check is on the Local records, not what shows.
    QTest::newRow("folder, Media Server tab")
        << "FOLDER" << "MediaServerTab" << "Beta" << AddType::kServer;
  }
  void pickAfterTheTabChanged() {
    QFETCH(QString, panel);
    QFETCH(QString, tab);
    QFETCH(QString, picked);
    QFETCH(QString, kind);
    const bool servers = kind == AddType::kServer;
    const VideoListModelPtr other =
        servers ? makeServerModel(QStringLiteral("Beta"), QStringLiteral("192.0.2.7"),
                                  AddType::kServerSMB, {}, QStringLiteral("445"),
                                  QStringLiteral("UTF-8"), 7)
                : makeURLModel(QStringLiteral("http://192.0.2.9/v.mp4"));
    // Stored before the tab is clicked, because the click loads that tab's list from storage.
    StorageManager().saveResources({other}, kind);
    listLocal({QStringLiteral("Alpha")}, {});
    // Each call reads the storage anew, so the results show what a restart would find.
    const auto storedNames = [](const QString& type) {
      return namesOf(StorageManager().loadResources(type));
    };
    const auto clickTab = [&](const QString& name) {
      auto* button = w->find<QAbstractButton>(name);
      QVERIFY(button);
      QTest::mouseClick(button, Qt::LeftButton);
    };

    // The panel is opened while Local is selected, and the tab changes under it. The order
    // matters: opened on another tab, ADD would offer no FILE or FOLDER row.
    QCOMPARE(openPanelFromRow(panel), QByteArray("进入addfolder\n"));
    clickTab(tab);
    const QFileDialog* open = addPopOver()->panel();
    QVERIFY(open);
    QVERIFY(open->isVisible());
    QCOMPARE(namesOf(content()->viewModel.modelArray.value()), QStringList{other->name});
    QVERIFY(!confirmPanel(picked).isEmpty());
    QTRY_VERIFY(!addPopOver()->panel());
    // In the folder case the list on screen already shows a server named Beta, yet no toast may
    // appear.
    QVERIFY(!content()->showingSubAlert.value());
    const VideoList shown = content()->viewModel.modelArray.value();
    QCOMPARE(namesOf(shown), QStringList{other->name});
    // The names alone would not tell the server Beta from the folder Beta, so the type is compared
    // too.
    QCOMPARE(shown.first()->type, other->type);
    const bool file = panel == QLatin1String("FILE");
    // A picked file is the sole entry of the file list, while a picked folder is stored after
    // Alpha.
    QCOMPARE(storedNames(file ? AddType::kFile : AddType::kFolder),
             file ? QStringList{picked} : (QStringList{QStringLiteral("Alpha"), picked}));
    // Ties the three places together: the path registered for the picked item must lead to the
    // same id as the record stored last.
    QCOMPARE(pontabo::test::registeredPathId(files.path(picked)),
             StorageManager().loadResources(file ? AddType::kFile : AddType::kFolder).last()->lID);
    QCOMPARE(storedNames(kind), QStringList{other->name});

    // That tab's only row deleted: its list is stored empty, the Local lists stay.
    ListRow* row = content()->listView()->rowOf(shown.first().get());
    QVERIFY(row);
    // The pointer is put in a corner first, so that the next move really enters the row and raises
    // its hover flag.
    QTest::mouseMove(w->window.get(), QPoint(1, 1));
    QTest::mouseMove(row, QPoint(300, 38));
    QTRY_VERIFY(row->hovering.value());
    // The button is looked up once the row is hovered, and it has to be visible then to take the
    // click.
    auto* remove = row->findChild<QAbstractButton*>(QStringLiteral("deleteButton"));
    QVERIFY(remove);
    QVERIFY(remove->isVisible());
    QTest::mouseClick(remove, Qt::LeftButton);
    QTRY_VERIFY(content()->viewModel.modelArray.value().isEmpty());
    QCOMPARE(storedNames(kind), QStringList{});
    QCOMPARE(storedNames(AddType::kFolder).first(), QStringLiteral("Alpha"));
    // In the file case this is one folder and one file, in the folder case two folders and no
    // file; the sum is 2 in both.
    QCOMPARE(storedNames(AddType::kFolder).size() + storedNames(AddType::kFile).size(), 2);

    // Local lists what was picked.
    clickTab(QStringLiteral("LocalTab"));
    // The list is loaded from storage here, folders before files, so the picked item stands after
    // Alpha in both cases.
    QCOMPARE(namesOf(content()->viewModel.modelArray.value()),
             (QStringList{QStringLiteral("Alpha"), picked}));

    // The same name picked again after the tab changed: the toast, nothing added.
    openPanelFromRow(panel);
    clickTab(tab);
    confirmPanel(picked);
    QTRY_VERIFY(content()->showingSubAlert.value());
    // This tab's only row was deleted above, so its list has to stay empty and not take in the
    // refused item.
    QVERIFY(content()->viewModel.modelArray.value().isEmpty());
    QCOMPARE(storedNames(AddType::kFolder).size() + storedNames(AddType::kFile).size(), 2);
    QCOMPARE(storedNames(kind), QStringList{});
    waitForToastGone();
  }

  void hoverColours() {
    const QColor band = colorFromHex(QStringLiteral("0b121f"));
    const QColor blue = colorFromHex(QStringLiteral("2273FB"));
    // Moves the pointer away from the controls, since a hover left over from before would change
    // the first picture.
    QTest::mouseMove(w->window.get(), QPoint(450, 400));
    HoverFillButton* add = addPopOver()->button();
    QImage picture = w->picture(add);
    // The button is 88 wide, so x 44 is its middle, and y 3 lies above the text. When not hovered
    // its blue is drawn at 0.8 over the band, and the expected colour is mixed in the same way.
    QVERIFY(near(picture.pixelColor(44, 3), blended(blue, 0.8, band)));
    // The text, away from the rounded ends.
    const QRect middle(20, 4, 48, 22);
    // Taking the colour farthest from the background finds the text without knowing where its
    // letters lie. The tolerance of 8 allows for smoothed edges that do not quite reach the full
    // colour.
    QVERIFY(near(farthestFrom(picture.copy(middle), picture.pixelColor(44, 3)),
                 colorFromHex(QStringLiteral("AAAAAA")), 8));
    QTest::mouseMove(add, QPoint(44, 15));
    QTRY_VERIFY(addPopOver()->isHovering.value());
    picture = w->picture(add);
    QVERIFY(near(picture.pixelColor(44, 3), blue));
    QVERIFY(near(farthestFrom(picture.copy(middle), blue), Qt::white, 8));

    // DEVICES: the text white while hovered, "BBBBBB" otherwise.
    DevicesPopOverButton* devices = content()->titleView()->addView()->devicesButton();
    const auto textPart = [&] {
      // The rightmost 20 pixels of the button are left out, so that just the part with the text is
      // judged.
      const QRect button = w->rectOf(devices->button());
      return w->picture(QRect(button.topLeft(), QSize(button.width() - 20, button.height())));
    };
    QTest::mouseMove(w->window.get(), QPoint(450, 400));
    QTRY_VERIFY(!devices->isHovering.value());
    // This button is compared against the band itself, because its text stands directly on the
    // title view's colour.
    QVERIFY(near(farthestFrom(textPart(), band), colorFromHex(QStringLiteral("BBBBBB")), 8));
    QTest::mouseMove(devices->button(), devices->button()->rect().center());
    QTRY_VERIFY(devices->isHovering.value());
    QVERIFY(near(farthestFrom(textPart(), band), Qt::white, 8));

    // Pop-over rows: "232331" on "e6e6e6" while hovered, "636381" on clear otherwise.
    clickAdd();
    PopOver* popOver = openPopOver();
    QVERIFY(popOver);
    auto* file = popOver->findChild<HoverFillButton*>(QStringLiteral("FILE"));
    auto* folder = popOver->findChild<HoverFillButton*>(QStringLiteral("FOLDER"));
    // The pointer moves in the pop-over's own window: the offscreen platform hands a moved
    // cursor to the first window under it, the main window, where X hands it to the top one.
    const auto pointAt = [&](QWidget* row) {
      // Maps the row's centre into the coordinates of the pop-over, since the event goes to that
      // window and not to the row.
      QTest::mouseMove(popOver->windowHandle(), row->mapTo(popOver, row->rect().center()));
    };
    pointAt(file);
    QTRY_VERIFY(addPopOver()->hoverOndetailButton1.value());
    QVERIFY(!addPopOver()->hoverOndetailButton2.value());
    const auto rowPicture = [&](QWidget* row) {
      // Away from the pop-over's rounded corners.
      const QRect inner =
          QRect(row->mapTo(popOver, QPoint(0, 0)), row->size()).adjusted(10, 4, -10, -4);
      // Ten pixels are cut off at the sides and four above and below.
      return popOver->grab(inner).toImage();
    };
    const QImage hovered = rowPicture(file);
    QCOMPARE(commonestColor(hovered), colorFromHex(QStringLiteral("e6e6e6")));
    QVERIFY(near(farthestFrom(hovered, colorFromHex(QStringLiteral("e6e6e6"))),
                 colorFromHex(QStringLiteral("232331")), 8));
    const QImage plain = rowPicture(folder);
    // The row that is not hovered is clear, so the colour found here is the ground of the pop-over
    // showing through.
    QCOMPARE(commonestColor(plain), QColor(0xEC, 0xEC, 0xEC));
    QVERIFY(near(farthestFrom(plain, QColor(0xEC, 0xEC, 0xEC)),
                 colorFromHex(QStringLiteral("636381")), 8));
    // Moving from one row to the other must raise the second flag and lower the first; the picture
    // that follows confirms that the first row was drawn again without its fill.
    pointAt(folder);
    QTRY_VERIFY(addPopOver()->hoverOndetailButton2.value());
    QTRY_VERIFY(!addPopOver()->hoverOndetailButton1.value());
    QCOMPARE(commonestColor(rowPicture(file)), QColor(0xEC, 0xEC, 0xEC));
    // Closes the pop-over, so that the pointer can go on to the help button in the main window.
    clickAdd();

    // The help button changes its picture.
    SettingsView* settings = content()->titleView()->settingsView();
    const QImage helpPlain = w->picture(settings->helpButton());
    QTest::mouseMove(settings->helpButton(), QPoint(12, 12));
    QTRY_VERIFY(settings->isHelpHovering.value());
    // The pictures are merely required to differ, so a new icon does not break the test.
    QVERIFY(w->picture(settings->helpButton()) != helpPlain);
  }

  void helpLeadsNowhereWithoutAWebHost() {
    // This build names no web host: there is no page, and pressing the button opens nothing.
    if (!makerWebPage(QStringLiteral("/en/faq/")).isEmpty()) QSKIP("the build names a web host");
    QCOMPARE(helpPageAddress(), QUrl());
    content()->titleView()->settingsView()->openHelp();
  }

  // Not a check: pictures of every view of the window (pop-overs and sheets drawn over it)
  // under PONTABO_SCREENSHOT_DIR, to look at and to keep under docs/screenshots.
  void screenshots() {
    const auto shoot = [&](const char* name) {
      QVERIFY(w->saveScreenshot(QString::fromLatin1(name)));
    };
    const auto hover = [&](QWidget* widget) {
      QTest::mouseMove(widget, widget->rect().center());
      QCoreApplication::processEvents();
    };
    // The open ADD pop-over with a row hovered (drawn so through its owner's hover field: the
    // offscreen platform hands a moved cursor to the main window under it, see hoverColours);
    // then closed, opened again with Space on ADD and Down: the focus mark on the second row.
    const auto shootPopOver = [&](QProperty<bool>& hovered, const QString& name) {
      // Expects the pop-over to be open on entry and leaves it closed, so the callers click ADD
      // first.
      hovered = true;
      QVERIFY(w->saveScreenshot(name));
      hovered = false;
      // This click closes the pop-over; the Space below opens it again from the keyboard.
      clickAdd();
      addPopOver()->button()->setFocus();
      QTest::keyClick(addPopOver()->button(), Qt::Key_Space);
      QVERIFY(openPopOver() && QTest::qWaitForWindowActive(openPopOver()));
      QTRY_VERIFY(openPopOver()->isAncestorOf(QApplication::focusWidget()));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
      // Without a marked row the second picture would show the same as an unhovered pop-over.
      QVERIFY(openPopOver()->markedItem());
      QVERIFY(w->saveScreenshot(name + QStringLiteral("-keyboard")));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      QTRY_VERIFY(!openPopOver());
    };
    // The pointer away from every control (over the help button first, so that it leaves it).
    hover(content()->titleView()->settingsView()->helpButton());
    // The point lies low in the window, away from the title and page bars whose controls change
    // colour under the pointer.
    QTest::mouseMove(w->window.get(), QPoint(450, 600));
    QTRY_VERIFY(!content()->titleView()->settingsView()->isHelpHovering.value());
    shoot("local-help");
    QTest::mouseClick(
        content()->emptyBackView()->findChild<QWidget*>(QStringLiteral("Page2Button")),
        Qt::LeftButton);
    shoot("local-help-page-2");
    clickAdd();
    shootPopOver(addPopOver()->hoverOndetailButton1, QStringLiteral("local-add-pop-over"));  // FILE
    listLocal({QStringLiteral("Alpha"), QStringLiteral("Beta")}, {QStringLiteral("clip.mp4")});
    QTest::mouseMove(w->window.get(), QPoint(450, 600));
    shoot("local-list");
    // Raising the flag directly shows the toast without the drop of a duplicate.
    content()->showingSubAlert = true;
    shoot("local-same-name-toast");
    waitForToastGone();
    openPanelFromRow(QStringLiteral("FILE"));
    QFileDialog* panel = addPopOver()->panel();
    QVERIFY(panel);
    panel->setDirectory(files.dir());
    // Gives the panel time to read the folder, so that the picture shows its files.
    QTest::qWait(300);
    // The panel is a window of its own and is grabbed directly, so its target folder has to be
    // made here; saving an image does not create missing folders.
    QDir().mkpath(QStringLiteral(PONTABO_SCREENSHOT_DIR));
    QVERIFY(panel->grab().save(QStringLiteral(PONTABO_SCREENSHOT_DIR "/local-file-panel.png")));
    panel->reject();
    QTRY_VERIFY(!addPopOver()->panel());

    // From here on each tab is shown empty first, for its help page, and then filled for its list.
    content()->viewModel.currentPageIndex = 1;
    content()->viewModel.modelArray = VideoList{};
    shoot("url-help");
    clickAdd();
    shoot("url-add-sheet");
    QTest::keyClick(w->find<QDialog>(QStringLiteral("Sheet")), Qt::Key_Escape);
    // The sheet must be gone before the list is filled, or the next picture would still show it.
    QTRY_VERIFY(!addPopOver()->showingAlert.value());
    content()->viewModel.modelArray = VideoList{makeVideoListModel(
        QStringLiteral("https://media.example.com/show.mp4"), {}, QStringLiteral("defaultUrlVideo"),
        QStringLiteral("https://media.example.com/show.mp4"), AddType::kURL, {}, {}, {}, -1)};
    shoot("url-list");

    content()->viewModel.currentPageIndex = 2;
    content()->viewModel.modelArray = VideoList{};
    shoot("media-server-help");
    clickAdd();
    shootPopOver(addPopOver()->hoverOndetailButton2,  // WebDAV
                 QStringLiteral("media-server-types-pop-over"));
    clickAdd();
    clickRow(QStringLiteral("SMB"));
    QTRY_VERIFY(content()->addServerSheet()->sheet());
    shoot("media-server-add-smb");
    QTest::keyClick(content()->addServerSheet()->sheet(), Qt::Key_Escape);
    QTRY_VERIFY(!content()->isWebAlertPresented.value());
    // The other server form is reached by storing its type and raising the flag, the way
    // addServerSheetByStoredType does it, without the pop-over.
    StorageManager().saveWebType(QStringLiteral("WebDAVS"), QStringLiteral("https://"));
    content()->isWebAlertPresented = true;
    shoot("media-server-add-webdavs");
    // Lowering the flag from code closes the sheet, just as closing the sheet lowers the flag.
    content()->isWebAlertPresented = false;
    content()->viewModel.modelArray = VideoList{
        makeServerModel(QStringLiteral("Attic"), QStringLiteral("192.0.2.50"), AddType::kServerSMB,
                        {}, QStringLiteral("445"), QStringLiteral("UTF-8"), -1)};
    shoot("media-server-list");

    QTest::mouseClick(content()->titleView()->addView()->devicesButton()->button(), Qt::LeftButton);
    shoot("devices-none");
    // The second click closes the device pop-over, so that it does not lie over the settings
    // sheet.
    QTest::mouseClick(content()->titleView()->addView()->devicesButton()->button(), Qt::LeftButton);
    QTest::mouseClick(content()->titleView()->settingsView()->settingButton(), Qt::LeftButton);
    QTRY_VERIFY(w->find<QDialog>(QStringLiteral("Sheet")));
    shoot("settings-sheet");
  }

  void everyControlHasAName() {
    // With one record listed, so that a row's controls are there too.
    listLocal({QStringLiteral("Alpha")}, {});
    QTRY_VERIFY(content()->listView());
    // Switches Qt's accessibility support on by hand, as no assistive technology is connected to
    // do so during the test.
    QAccessible::setActive(true);
    // The names of the controls under `top`; the object names of those without one.
    const auto controls = [](QWidget* top, QStringList& named, QStringList& unnamed) {
      // Held in a std::function because the lambda calls itself by name to go down the tree.
      std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        // An invisible node ends the walk for its whole branch, so controls on hidden pages are
        // not asked for a name.
        if (!node || node->state().invisible) return;
        const QAccessible::Role role = node->role();
        // Buttons, check boxes, tabs and text fields count as controls. Labels and containers may
        // go without a name, but the walk still goes on into their children.
        const bool control = role == QAccessible::Button || role == QAccessible::CheckBox ||
                             role == QAccessible::PageTab || role == QAccessible::EditableText;
        const QString name = node->text(QAccessible::Name);
        if (control) {
          if (name.isEmpty())
            unnamed.append(node->object()->objectName());
          else
            named.append(name);
        }
        for (int i = 0; i < node->childCount(); ++i) walk(node->child(i));
      };
      walk(QAccessible::queryAccessibleInterface(top));
    };
    QStringList named, unnamed;
    controls(w->window.get(), named, unnamed);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u", ")));
    for (const char* name : {"ADD", "DEVICES", "Help", "Settings", "Local", "URL", "Media Server"})
      QVERIFY2(named.contains(QString::fromUtf8(name)), qPrintable(named.join(u", ")));

    // The sheets the title bar opens: ADD URL, Add Server, settings.
    const auto sheetControls = [&](const std::function<void()>& open) {
      // Opens a sheet, collects its controls and closes it again, so that the next call finds a
      // single sheet on screen.
      open();
      QDialog* sheet = nullptr;
      for (auto* top : QApplication::topLevelWidgets()) {
        // The sheet is found among the top-level windows by name and visibility, because the three
        // kinds are opened by different owners.
        if (top->objectName() == QLatin1String("Sheet") && top->isVisible())
          sheet = qobject_cast<QDialog*>(top);
      }
      QStringList sheetNamed, sheetUnnamed;
      if (sheet) {
        controls(sheet, sheetNamed, sheetUnnamed);
        QTest::keyClick(sheet, Qt::Key_Escape);
        // A sheet that stays open is reported through the list of unnamed controls, as is a sheet
        // that did not open. Callers therefore need one check, that this list is empty, and its
        // text names the cause.
        if (!QTest::qWaitFor([&] { return !sheet->isVisible(); }))
          sheetUnnamed.append(QStringLiteral("sheet stays"));
      }
      return std::make_pair(sheetNamed,
                            sheet ? sheetUnnamed : QStringList{QStringLiteral("no sheet")});
    };
    content()->viewModel.currentPageIndex = 1;
    // On the URL tab ADD opens the sheet directly, without a pop-over in between.
    auto [urlNamed, urlUnnamed] = sheetControls([&] { clickAdd(); });
    QVERIFY2(urlUnnamed.isEmpty(), qPrintable(urlUnnamed.join(u", ")));
    QVERIFY2(urlNamed.contains(QStringLiteral("Add")), qPrintable(urlNamed.join(u", ")));
    auto [serverNamed, serverUnnamed] = sheetControls([&] {
      // The type is stored first, since the sheet has no form and so no fields to check without
      // one.
      StorageManager().saveWebType(QStringLiteral("SMB"), QStringLiteral("smb://"));
      content()->isWebAlertPresented = true;
    });
    QVERIFY2(serverUnnamed.isEmpty(), qPrintable(serverUnnamed.join(u", ")));
    QVERIFY2(serverNamed.contains(QStringLiteral("Server Name")),
             qPrintable(serverNamed.join(u", ")));
    auto [settingsNamed, settingsUnnamed] = sheetControls([&] {
      QTest::mouseClick(content()->titleView()->settingsView()->settingButton(), Qt::LeftButton);
    });
    QVERIFY2(settingsUnnamed.isEmpty(), qPrintable(settingsUnnamed.join(u", ")));
    QVERIFY2(settingsNamed.contains(QStringLiteral("Launch on startup.")),
             qPrintable(settingsNamed.join(u", ")));

    // And the device pop-over's message.
    QTest::mouseClick(content()->titleView()->addView()->devicesButton()->button(), Qt::LeftButton);
    PopOver* popOver = openPopOver();
    QVERIFY(popOver);
    QStringList texts;
    // Unlike the walk above, this one collects the text of each node whatever its role, because
    // the message is plain text and not a control.
    std::function<void(QAccessibleInterface*)> read = [&](QAccessibleInterface* node) {
      if (!node) return;
      texts.append(node->text(QAccessible::Name));
      for (int i = 0; i < node->childCount(); ++i) read(node->child(i));
    };
    read(QAccessible::queryAccessibleInterface(popOver));
    QVERIFY2(texts.contains(QStringLiteral("No connected devices")), qPrintable(texts.join(u", ")));
  }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in this source file
// and not in a header.
PONTABO_WIDGET_TEST_MAIN(ContentViewTest)
#include "content_view_test.moc"
