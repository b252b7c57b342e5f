// The resource row on real widgets with the real engine (netns-run) and a private session bus
// and credential store (run-with-keyring): the hover look and buttons by kind, the lines, the
// thumbnail, delete by identity with what each kind stores and the engine forgetting it (seen
// in a test headset's catalogue), refresh making the engine scan again, reveal and double
// click through a stand-in file manager, and the edit sheet's size and dialog arguments.

#include <QAbstractButton>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <optional>

#include "CppWrapper.h"
#include "catalogue_decoder.h"
#include "dialogs/url_edit_view.h"
#include "dialogs/web_smb_edit_view.h"
#include "engine_registry_view.h"
#include "file_manager_recorder.h"
#include "list_fixture.h"
#include "main/list_row.h"
#include "records.h"
#include "resource_adding.h"
#include "storage_manager.h"
#include "support/test_headset.h"
#include "widget_test_main.h"

using namespace pontabo;
using namespace pontabo::ui;
using pontabo::test::ListWindow;

namespace {

// The defaults describe a folder, and the lID of -1 marks a record the engine does not know. Each
// call makes a new object, so two calls with equal arguments give records that differ only in
// identity, which the delete test depends on.
VideoListModelPtr record(const QString& type, const QString& name = QStringLiteral("Films"),
                         const QString& address = QStringLiteral("/srv/films"),
                         const QString& port = {}, QByteArray image = {},
                         const QString& imageName = QStringLiteral("defaultFolder"), qint64 lID = -1) {
  return makeVideoListModel(name, std::move(image), imageName, address, type, {}, port, {}, lID);
}

// isVisible() is true only when the ancestors are shown too, so the row must be in a shown window.
// The result is a set: it tells which buttons are there, not their order.
QSet<QString> visibleButtons(const ListRow& row) {
  QSet<QString> names;
  for (const auto* button : row.findChildren<QAbstractButton*>())
    if (button->isVisible()) names << button->objectName();
  return names;
}

// Moves the pointer onto `widget` at `at`, from elsewhere first so the move is one.
void pointAt(QWidget* widget, QPoint at) {
  QTest::mouseMove(widget->window(), QPoint(1, 1));
  QTest::mouseMove(widget, at);
}

// A double click as the pointer makes it: QTest's ends on the second press, so the release
// follows.
void doubleClick(QWidget* widget, QPoint at) {
  QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
  QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

// The first entry of a block is the folder itself and is matched by path; the entries after it are
// compared by name. The found names are sorted here, so `names` must be passed in sorted order:
// files listed as second.mkv, first.mkv match {first.mkv, second.mkv}. An extra or a missing file
// makes the answer false.
bool catalogueHolds(const test::DecodedCatalogue& catalogue, const QString& folder,
                    const QStringList& names) {
  for (const auto& block : catalogue.folders) {
    if (block.empty() || QString::fromStdString(block.front().path) != folder) continue;
    QStringList listed;
    for (size_t i = 1; i < block.size(); ++i) listed << QString::fromStdString(block[i].name);
    listed.sort();
    return listed == names;
  }
  // A folder without a block counts as holding nothing, so an empty `names` is also satisfied by a
  // folder that is absent.
  return names.isEmpty();
}

// Reads catalogues until one satisfies `wanted` (about 15 s at most).
bool awaitCatalogue(test::TestHeadset& headset,
                    const std::function<bool(const test::DecodedCatalogue&)>& wanted) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  // The time is checked only between reads, so the last read may run a little past the deadline.
  while (std::chrono::steady_clock::now() < deadline) {
    const auto frame = headset.readFrame(500);
    if (!frame || frame->type != kMessageCatalogue) continue;
    const auto catalogue = test::decodeCatalogue(test::wholeFrame(*frame));
    // A catalogue that does not match is passed over rather than failed, because a later one may
    // show the state that is awaited.
    if (catalogue.exact && wanted(catalogue)) return true;
  }
  return false;
}

// Only the name matters to the tests, so the content need not be a film. The function returns void
// because QVERIFY leaves with a bare return, and the QFile destructor closes the file before the
// caller goes on.
void writeFile(const QString& path) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("not really a film");
}

}  // namespace

class ListRowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ModelState> state;
  // Declared after `state` so that it is destroyed first: the list in the window holds bindings
  // into that state.
  std::unique_ptr<ListWindow> shown;

  // Finds the row by the record's address in memory, not by its fields, so records with equal
  // fields still lead to their own rows.
  ListRow* rowFor(const VideoListModelPtr& r) { return shown->host->list->rowOf(r.get()); }
  // The buttons show only while the row is hovered, so the pointer has to come first and the hover
  // state has to arrive before the button can be clicked. The point (300, 38) lies at half the
  // row's height of 76.
  void clickButton(ListRow* row, const char* name) {
    pointAt(row, QPoint(300, 38));
    QTRY_VERIFY(row->hovering.value());
    auto* button = row->findChild<QAbstractButton*>(QString::fromLatin1(name));
    QVERIFY(button != nullptr && button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
  }

 private slots:
  void initTestCase() {
    state = std::make_unique<ModelState>(PreViewModel::shared());
    shown = std::make_unique<ListWindow>(*state);
    QVERIFY(QTest::qWaitForWindowExposed(&shown->window));
    // Leaves the list 620 - 128 = 492 points high, and returns only when the list has taken that
    // height.
    QVERIFY(shown->resizeTo(620));
  }
  // Runs before each test function and each of its data rows, so a tab chosen by one case does not
  // leak into the next.
  void init() { state->currentPageIndex = 0; }

  void hoverShowsTheButtonsOfTheKind_data() {
    // The buttons are listed from left to right, since the test also walks them in this order to
    // check their places. The unknown type in the last row gets the same buttons as a URL or a
    // server.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("folder") << AddType::kFolder
                            << QStringList{"refreshButton", "revealButton", "deleteButton"};
    QTest::newRow("file") << AddType::kFile << QStringList{"revealButton", "deleteButton"};
    QTest::newRow("URL") << AddType::kURL << QStringList{"editButton", "deleteButton"};
    QTest::newRow("SMB") << AddType::kServerSMB << QStringList{"editButton", "deleteButton"};
    QTest::newRow("other") << QStringLiteral("addTypeSomething")
                           << QStringList{"editButton", "deleteButton"};
  }
  void hoverShowsTheButtonsOfTheKind() {
    QFETCH(QString, type);
    QFETCH(QStringList, buttons);
    const auto r = record(type);
    state->modelArray = VideoList{r};
    ListRow* row = rowFor(r);
    QVERIFY(row != nullptr);
    QVERIFY(visibleButtons(*row).isEmpty());
    // Reads one pixel at (104, 4) in the row, just left of the name at 108, where no text or
    // thumbnail covers the fill. It is grabbed through the window so that the half-opaque fill is
    // seen blended with the colour beneath.
    const auto background = [&] {
      return shown->window.grab(QRect(row->mapTo(&shown->window, QPoint(104, 4)), QSize(1, 1)))
          .toImage()
          .pixelColor(0, 0);
    };
    // "3b475d" at half opacity over the window's "2a303b".
    const QColor dim = background();
    // Half of each colour: red (59 + 42) / 2 = 50.5, green (71 + 48) / 2 = 59.5 and blue (93 + 59)
    // / 2 = 76. The halves may round either way, hence the tolerance of 1.
    QVERIFY2(qAbs(dim.red() - 0x32) <= 1 && qAbs(dim.green() - 0x3b) <= 1 &&
                 qAbs(dim.blue() - 0x4c) <= 1,
             qPrintable(dim.name()));

    pointAt(row, QPoint(300, 38));
    QTRY_VERIFY(row->hovering.value());
    QCOMPARE(visibleButtons(*row), QSet<QString>(buttons.begin(), buttons.end()));
    QCOMPARE(background(), QColor(0x3b, 0x47, 0x5d));
    // The buttons sit in order, after the name, inside the row.
    int lastX = row->findChild<QLabel*>(QStringLiteral("nameLine"))->geometry().right();
    for (const QString& name : buttons) {
      auto* button = row->findChild<QAbstractButton*>(name);
      QVERIFY(button->x() > lastX);
      QCOMPARE(button->size(), QSize(24, 24));
      // Centred in the row: (76 - 24) / 2 = 26.
      QCOMPARE(button->y(), 26);
      lastX = button->x();
    }
    QVERIFY(lastX + 24 <= row->width());
    // The flexible spaces of the group share the room equally: one before refresh (two before
    // the edit or reveal button of the other kinds), one after each button, which the next
    // space enters by 20 points except after delete.
    const int share = row->width() - (lastX + 24);
    // The next button starts share - 20 points after the end of the one before, so this bound
    // keeps at least 10 points between them.
    QVERIFY(share >= 30);
    // QRect::right() is the last column inside the label, so 1 is added to reach its edge, then 8
    // for the gap before the group.
    const int groupLeft = row->findChild<QLabel*>(QStringLiteral("nameLine"))->geometry().right() + 1 + 8;
    int from = groupLeft;
    int spaces = type == AddType::kFolder ? 1 : 2;
    for (const QString& name : buttons) {
      const int x = row->findChild<QAbstractButton*>(name)->x();
      QVERIFY2(qAbs(x - from - spaces * share) <= 1, qPrintable(name));
      // A button is 24 wide and the next space enters it by 20, so that space starts 4 points into
      // it. With a folder, groupLeft 400 and a share of 30, the buttons stand at 430, 464 and 498,
      // and the row ends at 498 + 24 + 30 = 552.
      from = x + 4;
      spaces = 1;
    }

    QTest::mouseMove(&shown->window, QPoint(450, 60));  // the tab bar's place, off the row
    QTRY_VERIFY(!row->hovering.value());
    QVERIFY(visibleButtons(*row).isEmpty());
    // The pointer is now off the row, which also lets the next data row start without hover.
    QCOMPARE(background(), dim);
  }

  void lines_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("second");  // empty: no second line
    QTest::newRow("SMB") << AddType::kServerSMB << "192.168.1.5" << "445" << "smb://192.168.1.5:445";
    QTest::newRow("WebDAV") << AddType::kServerWebDAV << "10.0.0.2" << "80"
                            << "(WebDAV)http://10.0.0.2:80";
    QTest::newRow("WebDAVS") << AddType::kServerWebDAVS << "dav.example.com" << "443"
                             << "(WebDAVS)https://dav.example.com:443";
    // An empty port still leaves its colon at the end of the line.
    QTest::newRow("FTP, no port") << AddType::kServerFTP << "ftp.example.com" << ""
                                  << "ftp://ftp.example.com:";
    QTest::newRow("SFTP") << AddType::kServerSFTP << "10.1.1.1" << "22" << "sftp://10.1.1.1:22";
    QTest::newRow("URL") << AddType::kURL << "http://example.com/a.mkv" << "" << "";
    QTest::newRow("folder") << AddType::kFolder << "/srv/films" << "" << "";
  }
  void lines() {
    QFETCH(QString, type);
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(QString, second);
    const auto r = record(type, QStringLiteral("Living room"), address, port);
    state->modelArray = VideoList{r};
    ListRow* row = rowFor(r);
    auto* name = row->findChild<QLabel*>(QStringLiteral("nameLine"));
    auto* line = row->findChild<QLabel*>(QStringLiteral("addressLine"));
    QCOMPARE(name->text(), QStringLiteral("Living room"));
    QCOMPARE(name->height(), 18);
    QCOMPARE(name->x(), 108);
    if (second.isEmpty()) {
      // With nothing to show, the label is not created at all, rather than left empty, and the
      // name alone is centred at (76 - 18) / 2 = 29.
      QCOMPARE(line, nullptr);
      QCOMPARE(name->y(), (76 - 18) / 2);
      return;
    }
    QVERIFY(line != nullptr);
    QCOMPARE(line->text(), second);
    // The second line starts 8 points below the name, which is 18 high.
    QCOMPARE(line->y(), name->y() + 18 + 8);
  }

  void thumbnail_data() {
    QTest::addColumn<bool>("withBytes");
    QTest::addColumn<QString>("imageName");
    QTest::addColumn<QColor>("centre");  // invalid: not checked
    // The image name matches nothing here, so a red centre can only come from the record's own
    // bytes.
    QTest::newRow("bytes, no named image") << true << "noSuchImage" << QColor(Qt::red);
    QTest::newRow("named image") << false << "defaultFolder" << QColor();
    QTest::newRow("neither") << false << "noSuchImage" << QColor();
  }
  void thumbnail() {
    QFETCH(bool, withBytes);
    QFETCH(QString, imageName);
    QFETCH(QColor, centre);
    QByteArray bytes;
    // One flat colour, so the sampled pixel stays red whatever scaling the row applies. Without
    // this step `bytes` stays empty and the row has only the image name to go by.
    if (withBytes) {
      QImage red(180, 112, QImage::Format_RGB32);
      red.fill(Qt::red);
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      red.save(&buffer, "PNG");
    }
    const auto r = record(AddType::kFile, QStringLiteral("clip.mkv"), QStringLiteral("/srv/clip.mkv"),
                          {}, bytes, imageName);
    state->modelArray = VideoList{r};
    ListRow* row = rowFor(r);
    const bool none = !withBytes && imageName == QStringLiteral("noSuchImage");
    QCOMPARE(row->thumbnail().isNull(), none);
    // Height and name position are checked in all three cases: a row without a thumbnail keeps the
    // space for it.
    QCOMPARE(row->height(), 76);
    QCOMPARE(row->findChild<QLabel*>(QStringLiteral("nameLine"))->x(), 108);
    const QColor atCentre = row->grab(QRect(55, 38, 1, 1)).toImage().pixelColor(0, 0);
    if (centre.isValid()) QCOMPARE(atCentre, centre);
    // With no image, the middle of the thumbnail's place must look like the bare strip at 104, so
    // nothing is drawn there, not even a placeholder.
    if (none) QCOMPARE(atCentre, row->grab(QRect(104, 38, 1, 1)).toImage().pixelColor(0, 0));
  }

  void deleteRemovesByIdentityAndStoresTheKind_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("tab");
    QTest::newRow("folder") << AddType::kFolder << 0;
    QTest::newRow("file") << AddType::kFile << 0;
    QTest::newRow("URL") << AddType::kURL << 1;
    QTest::newRow("server") << AddType::kServerWebDAV << 2;
  }
  void deleteRemovesByIdentityAndStoresTheKind() {
    QFETCH(QString, type);
    QFETCH(int, tab);
    state->currentPageIndex = tab;
    // Two records with equal fields: the one whose row is used goes.
    const auto kept = record(type);
    const auto doomed = record(type);
    // On tab 0 the third record is of the other kind, so deleting a folder leaves a folder and a
    // file, and both stored lists are tested. On the other tabs it has the same type as the
    // deleted one.
    const auto other = record(tab == 0 ? (type == AddType::kFile ? AddType::kFolder : AddType::kFile) : type,
                              QStringLiteral("Other"), QStringLiteral("/srv/other"));
    state->modelArray = VideoList{kept, doomed, other};
    clickButton(rowFor(doomed), "deleteButton");
    // The elements are pointers, so this tells `kept` from `doomed` although their fields are
    // equal.
    QCOMPARE(state->modelArray.value(), (VideoList{kept, other}));

    StorageManager storage;
    QStringList stored;
    // Tab 0 shows folders and files together but they are stored under two tags, so both lists are
    // read and joined. Servers of each protocol share the one tag kServer.
    if (tab == 0) {
      for (const auto& r : storage.loadResources(AddType::kFolder)) stored << r->type + u' ' + r->name;
      for (const auto& r : storage.loadResources(AddType::kFile)) stored << r->type + u' ' + r->name;
    } else {
      for (const auto& r : storage.loadResources(tab == 1 ? AddType::kURL : AddType::kServer))
        stored << r->type + u' ' + r->name;
    }
    QStringList expected;
    for (const auto& r : state->modelArray.value()) expected << r->type + u' ' + r->name;
    stored.sort();
    expected.sort();
    // Both sides are sorted because the joined lists need not follow the visible order. `kept` and
    // `doomed` give the same text, so what counts here is that one such entry is left, not two.
    QCOMPARE(stored, expected);

    // A record no longer in the list: delete does nothing.
    ListRow* row = rowFor(kept);
    state->modelArray = VideoList{other};
    row->deleteAction();
    QCOMPARE(state->modelArray.value(), VideoList{other});
  }

  // A visible list that holds a record of another kind is no list of either kind: a row of
  // it still leaves the list, but no stored list is written from it.
  void listOfMixedKindsIsNeverStored_data() {
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QString>("stray");
    QTest::newRow("URL row beside a file") << AddType::kURL << AddType::kFile;
    QTest::newRow("file row beside a URL") << AddType::kFile << AddType::kURL;
    QTest::newRow("server row beside a folder") << AddType::kServerSMB << AddType::kFolder;
    QTest::newRow("folder row beside a server") << AddType::kFolder << AddType::kServerFTP;
  }
  void listOfMixedKindsIsNeverStored() {
    QFETCH(QString, deleted);
    QFETCH(QString, stray);
    // The two lists run in parallel: a tag names a stored list, a type goes into a record. They
    // differ only for servers, where the list is kServer and the record needs a protocol such as
    // kServerSMB.
    const QStringList tags{AddType::kFile, AddType::kFolder, AddType::kURL, AddType::kServer};
    const QStringList types{AddType::kFile, AddType::kFolder, AddType::kURL, AddType::kServerSMB};
    // The tag is put before each name, so a record that turned up in the wrong list would change
    // the result as well as a lost one.
    const auto stored = [&tags] {
      QStringList names;
      for (const QString& tag : tags)
        for (const auto& r : StorageManager().loadResources(tag)) names << tag + u' ' + r->name;
      return names;
    };
    // Each list starts with one known record; a write from the mixed list would replace or drop a
    // "Kept" and show against `before`.
    for (qsizetype i = 0; i < tags.size(); ++i)
      StorageManager().saveResources({record(types[i], QStringLiteral("Kept"))}, tags[i]);
    const QStringList before = stored();
    const auto doomed = record(deleted, QStringLiteral("Doomed"));
    const auto other = record(stray, QStringLiteral("Stray"));
    state->modelArray = VideoList{doomed, other};
    clickButton(rowFor(doomed), "deleteButton");
    QCOMPARE(state->modelArray.value(), VideoList{other});
    // All four lists are compared, not only the one of the deleted kind, so a write for the stray
    // record's kind would be caught too.
    QCOMPARE(stored(), before);
  }

  void engineForgetsDeletedAndRescansRefreshed() {
    QTemporaryDir dir;
    const QString films = dir.filePath(QStringLiteral("Films"));
    const QString more = dir.filePath(QStringLiteral("More"));
    QVERIFY(QDir().mkpath(films) && QDir().mkpath(more));
    writeFile(films + QStringLiteral("/first.mkv"));
    writeFile(more + QStringLiteral("/other.mkv"));
    // Adding through the real path gives the records ids from the engine, which refresh and delete
    // need; records from record() carry -1 by default.
    const VideoList added = addFolderResources({films, more});
    QCOMPARE(added.size(), 2);
    state->modelArray = added;

    test::TestHeadset headset(uint16_t{20330});
    headset.hello("quest-row");
    // Both folders must be seen with their first files before anything changes, so that a later
    // catalogue can be put down to the button that was clicked.
    QVERIFY(awaitCatalogue(headset, [&](const auto& c) {
      return catalogueHolds(c, films, {QStringLiteral("first.mkv")}) &&
             catalogueHolds(c, more, {QStringLiteral("other.mkv")});
    }));

    // A file made now is seen only after the folder's refresh.
    writeFile(films + QStringLiteral("/second.mkv"));
    clickButton(rowFor(added[0]), "refreshButton");
    QVERIFY(awaitCatalogue(headset, [&](const auto& c) {
      return catalogueHolds(c, films, {QStringLiteral("first.mkv"), QStringLiteral("second.mkv")});
    }));

    // Deleted, the folder leaves the catalogue.
    clickButton(rowFor(added[1]), "deleteButton");
    QVERIFY(awaitCatalogue(headset, [&](const auto& c) {
      // The block count shows that "More" is gone; the second check shows that "Films" stayed
      // whole.
      return c.folders.size() == 1 && catalogueHolds(c, films, {QStringLiteral("first.mkv"),
                                                               QStringLiteral("second.mkv")});
    }));

    // An id beyond 32 bits never reaches the engine (cut short it would name "Films"): refresh
    // does nothing, delete still takes the record out of the list and storage, and the engine
    // keeps the folder.
    const qint64 filmsId = added[0]->lID;
    // Adding 2^32 keeps the low 32 bits: if "Films" had id 5, this record would have 4294967301,
    // which cut to 32 bits is 5 again.
    const auto foreign = record(AddType::kFolder, QStringLiteral("Foreign"), QStringLiteral("/srv/x"),
                                {}, {}, QStringLiteral("defaultFolder"), filmsId + (qint64{1} << 32));
    state->modelArray = VideoList{added[0], foreign};
    writeFile(films + QStringLiteral("/third.mkv"));  // a rescan of "Films" would show it
    clickButton(rowFor(foreign), "refreshButton");
    clickButton(rowFor(foreign), "deleteButton");
    QCOMPARE(state->modelArray.value(), VideoList{added[0]});
    QCOMPARE(StorageManager().loadResources(AddType::kFolder).size(), 1);
    // Asked only after both clicks: a rescan would have added third.mkv to the catalogue and a
    // removal would have dropped "Films", so either mistake would break the silence.
    QVERIFY(headset.quietFor(1500));  // no catalogue change
    // The path is still registered under its old id, so it was not removed and added again under a
    // new one.
    QCOMPARE(test::registeredPathId(films), filmsId);
  }

  void revealAndDoubleClickAskTheFileManager() {
    test::FileManagerRecorder fileManager;
    QVERIFY(fileManager.registered());
    const auto folder = record(AddType::kFolder, QStringLiteral("Films"), QStringLiteral("/srv/my films"));
    const auto file = record(AddType::kFile, QStringLiteral("a.mkv"), QStringLiteral("/srv/a.mkv"));
    const auto url = record(AddType::kURL, QStringLiteral("http://example.com/a.mkv"),
                            QStringLiteral("http://example.com/a.mkv"));
    const auto server = record(AddType::kServerSMB, QStringLiteral("NAS"), QStringLiteral("10.0.0.9"));
    state->modelArray = VideoList{folder, file, url, server};

    doubleClick(rowFor(folder), QPoint(300, 38));
    QTRY_COMPARE(fileManager.calls().size(), 1);
    // The path goes out as a file URL, so the blank in "my films" is encoded as %20.
    QCOMPARE(fileManager.calls()[0], QStringList{QStringLiteral("file:///srv/my%20films")});
    clickButton(rowFor(file), "revealButton");
    QTRY_COMPARE(fileManager.calls().size(), 2);
    QCOMPARE(fileManager.calls()[1], QStringList{QStringLiteral("file:///srv/a.mkv")});

    doubleClick(rowFor(url), QPoint(300, 38));
    doubleClick(rowFor(server), QPoint(300, 38));
    // A call that should not come cannot be waited for, so the test allows half a second and then
    // checks that the count is still 2.
    QTest::qWait(500);
    QCOMPARE(fileManager.calls().size(), 2);
  }

  void editOpensTheDialogOfTheKind_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("isURL");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("size");
    QTest::newRow("URL tab") << 1 << AddType::kURL << true << 0 << "" << "" << QSize(360, 360);
    QTest::newRow("SMB") << 2 << AddType::kServerSMB << false << 1 << "smb://" << "SMB" << QSize(360, 360);
    QTest::newRow("FTP") << 2 << AddType::kServerFTP << false << 2 << "ftp://" << "FTP" << QSize(360, 360);
    QTest::newRow("SFTP") << 2 << AddType::kServerSFTP << false << 3 << "sftp://" << "SFTP" << QSize(360, 320);
    QTest::newRow("WebDAV") << 2 << AddType::kServerWebDAV << false << 4 << "http://" << "WebDAV"
                            << QSize(360, 320);
    QTest::newRow("WebDAVS") << 2 << AddType::kServerWebDAVS << false << 5 << "https://" << "WebDAVS"
                             << QSize(360, 320);
    QTest::newRow("other") << 2 << QStringLiteral("addTypeSomething") << false << 5 << "https://"
                           << "WebDAVS" << QSize(360, 320);
  }
  void editOpensTheDialogOfTheKind() {
    QFETCH(int, tab);
    QFETCH(QString, type);
    QFETCH(bool, isURL);
    QFETCH(int, code);
    QFETCH(QString, prefix);
    QFETCH(QString, title);
    QFETCH(QSize, size);
    // The choice is checked first on its own, then again through the dialog that the row really
    // opens, so a mismatch between the two shows.
    const EditSheet sheet = editSheetFor(type, tab);
    QCOMPARE(sheet.isURL, isURL);
    if (!isURL) {
      QCOMPARE(sheet.protocolCode, code);
      QCOMPARE(sheet.prefix, prefix);
      QCOMPARE(sheet.title, title);
    }
    // Set before the click, because the choice of sheet depends on the tab as well as on the type.
    state->currentPageIndex = tab;
    const auto r = record(type, QStringLiteral("NAS"), QStringLiteral("10.0.0.9"), QStringLiteral("445"));
    state->modelArray = VideoList{r};
    ListRow* row = rowFor(r);
    clickButton(row, "editButton");
    QVERIFY(row->showEditView.value());
    auto* dialog = shown->window.findChild<QDialog*>(QStringLiteral("Sheet"));
    QVERIFY(dialog != nullptr);
    QTRY_VERIFY(dialog->isVisible());
    QCOMPARE(dialog->size(), size);
    if (isURL) {
      auto* edit = dialog->findChild<URLEditView*>();
      QVERIFY(edit != nullptr);
      // The dialog must hold the row's own record, not a copy, as the edit is expected to reach
      // this very row.
      QCOMPARE(edit->model.get(), r.get());
      QCOMPARE(edit->urlStr.value(), r->address);
      // What the dialog writes shows in the row at once.
      edit->urlStr = QStringLiteral("http://example.com/renamed.mkv");
      edit->modify();
      QTRY_VERIFY(!row->showEditView.value());
      QCOMPARE(row->findChild<QLabel*>(QStringLiteral("nameLine"))->text(),
               QStringLiteral("http://example.com/renamed.mkv"));
      // modify() has already closed the sheet, so the Escape step below is for the server dialogs
      // only.
      return;
    } else {
      auto* edit = dialog->findChild<WebSMBEditView*>();
      QVERIFY(edit != nullptr);
      QCOMPARE(edit->model.get(), r.get());
      QCOMPARE(edit->iProtocolType, code);
      QCOMPARE(edit->prefix.value(), prefix);
      QCOMPARE(edit->title.value(), title);
    }
    QTest::keyClick(dialog, Qt::Key_Escape);
    // Dismissing the sheet must also clear the flag. Waiting for it keeps the sheet from still
    // being open over the shared window when the next data row starts.
    QTRY_VERIFY(!row->showEditView.value());
  }
};

PONTABO_WIDGET_TEST_MAIN(ListRowTest)
#include "list_row_test.moc"
