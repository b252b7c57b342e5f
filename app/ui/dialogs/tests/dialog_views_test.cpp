// The dialogs' looks and what assistive technologies see: sizes, colours, the order of the
// rows, every control found by its name, the URL editor's placeholder, and the Chinese texts.
// Nothing here commits, so no engine runs.

#include <QAccessible>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include "add_type.h"
#include "dialog_test_support.h"
#include "dialogs/coding_pop_over_view.h"
#include "dialogs/server_types.h"
#include "dialogs/url_alert_view_content.h"
#include "dialogs/url_edit_view.h"
#include "dialogs/url_text_editor.h"
#include "dialogs/web_smb_alert_view_content.h"
#include "dialogs/web_smb_edit_view.h"
#include "kit/localized.h"
#include "main/color_from_hex.h"
#include "resource_adding.h"
#include "widget_test_main.h"

using namespace pontabo::ui;
using pontabo::test::AddServerHost;
using pontabo::test::AddURLHost;
using pontabo::test::EditURLHost;
using pontabo::test::ModifyServerHost;
using pontabo::test::typeInto;

namespace {

// Role and name of every control under `root`.
QList<QPair<QAccessible::Role, QString>> controlsOf(QWidget* root) {
  // Filled in the order of a depth-first walk, a parent ahead of its children.
  QList<QPair<QAccessible::Role, QString>> found;
  // The lambda calls itself, so it sits in a std::function captured by reference; an auto variable
  // could not be used inside its own initialiser.
  std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
    // Qt answers null for an object that has no accessible interface, so both the root and a child
    // may arrive here as null.
    if (!node) return;
    const QAccessible::Role role = node->role();
    // Three roles are recorded, but the walk goes on below every node, so a button inside a plain
    // container is still found. A label has another role and is left out, whatever its text.
    if (role == QAccessible::Button || role == QAccessible::CheckBox ||
        role == QAccessible::EditableText)
      found.append({role, node->text(QAccessible::Name)});
    for (int i = 0; i < node->childCount(); ++i) walk(node->child(i));
  };
  walk(QAccessible::queryAccessibleInterface(root));
  return found;
}

// Compares the whole name, case included, and accepts it from whichever recorded role carries it.
bool hasControl(QWidget* root, const QString& name) {
  for (const auto& control : controlsOf(root)) {
    if (control.second == name) return true;
  }
  return false;
}

// The child's top edge in the dialog's coordinates, however deep the child is nested, or -1 when
// no child has that object name.
int topIn(QWidget* dialog, const char* objectName) {
  auto* child = dialog->findChild<QWidget*>(QLatin1String(objectName));
  return child ? child->mapTo(dialog, QPoint(0, 0)).y() : -1;
}

// Renders the widget afresh on each call. `at` counts pixels of the rendered image, which equal
// the widget's own coordinates at a device pixel ratio of 1.
QColor pixel(QWidget* widget, QPoint at) { return widget->grab().toImage().pixelColor(at); }

// `type` is the full record type, such as addTypeServerSMB, not the bare title. The values differ
// from one another so that a form showing one in the wrong field is noticed.
VideoListModelPtr serverRecord(const QString& type) {
  return makeServerModel(QStringLiteral("Films"), QStringLiteral("192.0.2.5"), type,
                         QStringLiteral("HOME"), QStringLiteral("445"), QStringLiteral("GBK"), 3);
}

}  // namespace

// Each dialog test builds a host, opens its sheet through the flag and then examines the real
// widgets by object name, accessible name, geometry or rendered colour. Only serverTypeTable works
// without a window, on the lookup functions alone. Qt Test runs the slots in the order they are
// declared, and that order matters here: chineseTexts changes the texts of the whole application
// and so stands last.
class DialogViewsTest : public QObject {
  Q_OBJECT
 private slots:
  // The lookups match case exactly and answer for an unknown key too, so both a hit and the
  // fallback are pinned down for the port, the sheet size and the record type.
  void serverTypeTable() {
    QCOMPARE(defaultPort(QStringLiteral("SMB")), QStringLiteral("445"));
    QCOMPARE(defaultPort(QStringLiteral("FTP")), QStringLiteral("21"));
    QCOMPARE(defaultPort(QStringLiteral("SFTP")), QStringLiteral("22"));
    QCOMPARE(defaultPort(QStringLiteral("WebDAV")), QStringLiteral("80"));
    QCOMPARE(defaultPort(QStringLiteral("WebDAVS")), QStringLiteral("443"));
    // Lower case is not the WebDAVS key, so the answer is the fallback 445 and not 443.
    QCOMPARE(defaultPort(QStringLiteral("webdavs")), QStringLiteral("445"));
    QCOMPARE(addServerSheetSize(QStringLiteral("FTP")), QSize(360, 370));
    // The size falls back as well: 330 high for the unknown key, against 370 for FTP.
    QCOMPARE(addServerSheetSize(QStringLiteral("ftp")), QSize(360, 330));
    QCOMPARE(serverTypeOfRecord(QStringLiteral("addTypeServerSFTP")).protocolCode, 3);
    QCOMPARE(serverTypeOfRecord(QStringLiteral("addTypeServerSFTP")).modifySheetSize, QSize(360, 320));
    // A record type with no title after the prefix gets the WebDAVS entry, whereas an unknown
    // title gets port 445 above; the two fallbacks differ.
    const ServerType& other = serverTypeOfRecord(QStringLiteral("addTypeServer"));
    QCOMPARE(other.title, QStringLiteral("WebDAVS"));
    QCOMPARE(other.prefix, QStringLiteral("https://"));
    QCOMPARE(other.protocolCode, 5);
    QCOMPARE(parsePortNumber(QStringLiteral("-0")), std::optional<qint64>(0));
    // The largest signed 64-bit value still parses; one more gives no value instead of wrapping
    // round to a negative number.
    QCOMPARE(parsePortNumber(QStringLiteral("9223372036854775807")),
             std::optional<qint64>(9223372036854775807));
    QCOMPARE(parsePortNumber(QStringLiteral("9223372036854775808")), std::nullopt);
    QCOMPARE(parsePortNumber(QString::fromUtf8("２１")), std::nullopt);  // not ASCII digits
    QCOMPARE(parsePortNumber(QStringLiteral("21 ")), std::nullopt);
  }

  // `extra` holds the accessible names expected on top of the common ones. The encoding picker
  // goes by its current choice, hence UTF-8 for FTP; WebDAV adds nothing.
  void addServerLooksAndNames_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("extra");
    QTest::newRow("SMB") << "SMB" << QStringList{QStringLiteral("Domain(Optional)")};
    QTest::newRow("FTP") << "FTP" << QStringList{QStringLiteral("UTF-8")};
    QTest::newRow("WebDAV") << "WebDAV" << QStringList{};
  }

  void addServerLooksAndNames() {
    QFETCH(QString, title);
    QFETCH(QStringList, extra);
    // Declared before the host because the dialog keeps a pointer to it: locals are destroyed in
    // reverse order, so the list outlives the form.
    QProperty<VideoList> list;
    AddServerHost host(title, list);
    auto* dialog = host.open<WebSMBAlertViewContent>(QStringLiteral("WebSMBAlertViewContent"));
    QVERIFY(dialog);
    QCOMPARE(dialog->size(), addServerSheetSize(title));

    auto* band = dialog->findChild<QLabel*>(QStringLiteral("titleBand"));
    QCOMPARE(band->text(), QStringLiteral("Add Server(") + title + u')');
    QCOMPARE(band->geometry(), QRect(0, 0, 360, 42));
    // The first point lies inside the 42-pixel title band, the second 18 pixels below it near the
    // left edge, where the dialog's own background shows.
    QCOMPARE(pixel(dialog, {5, 5}), colorFromHex(QStringLiteral("707E97")));
    QCOMPARE(pixel(dialog, {3, 60}), colorFromHex(QStringLiteral("3B475D")));
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("prefix"))->text(),
             serverTypeOfRecord(AddType::kServer + title).prefix);

    // Top to bottom: name, address, the extra row, port, buttons, 20 from the bottom.
    QList<int> tops{topIn(dialog, "serverName"), topIn(dialog, "serverAddress")};
    if (title == QStringLiteral("SMB")) tops << topIn(dialog, "domain");
    if (title == QStringLiteral("FTP")) tops << topIn(dialog, "CodingPopOverView");
    tops << topIn(dialog, "port") << topIn(dialog, "cancelButton");
    // Sorting a copy and comparing tests the order in one step. A missing widget counts as -1 and
    // breaks the order, except for the server name in first place, which the minimum of 64 below
    // catches.
    QList<int> sorted = tops;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(tops, sorted);
    QVERIFY(topIn(dialog, "serverName") >= 42 + 22);  // 32 below the band, less the overflow
    auto* cancel = dialog->findChild<QWidget*>(QStringLiteral("cancelButton"));
    auto* add = dialog->findChild<QWidget*>(QStringLiteral("confirmButton"));
    QCOMPARE(cancel->size(), QSize(136, 35));
    // QRect::right() is x + width - 1, hence the extra 1. With two buttons of 136 and the gap of
    // 20, the left margin is (360 - 292) / 2 = 34: cancel ends at 169, add starts at 190, and 190
    // - 169 - 1 = 20.
    QCOMPARE(add->x() - cancel->geometry().right() - 1, 20);
    QCOMPARE(cancel->x() + add->geometry().right() + 1, 360);  // centred
    // bottom() is the last row inside the button, so 1 is added to get its edge; on the FTP sheet,
    // 370 high, that edge may be at 350 at the lowest.
    QVERIFY(cancel->geometry().bottom() + 1 <= dialog->height() - 20);
    QCOMPARE(dialog->findChild<QWidget*>(QStringLiteral("serverName"))->width(), 320);

    // Every control by its name.
    QStringList names{QStringLiteral("Server Name"), QStringLiteral("IPv4 or server address."),
                      QStringLiteral("Default Port"), QStringLiteral("Port"),
                      QStringLiteral("Cancel"), QStringLiteral("Add")};
    names += extra;
    for (const QString& name : names) QVERIFY2(hasControl(dialog, name), qPrintable(name));
    // Also covers controls missing from the list above: a button, check box or field that a screen
    // reader would announce without a name fails here.
    for (const auto& control : controlsOf(dialog)) QVERIFY(!control.second.isEmpty());
  }

  void modifyServerShowsTheRecord() {
    QProperty<VideoList> list;
    const VideoListModelPtr record = serverRecord(QStringLiteral("addTypeServerSMB"));
    // The list holds the same shared record that the form edits, as it does when a server row
    // opens the form.
    list = VideoList{record};
    ModifyServerHost host(record, list);
    auto* dialog = host.open<WebSMBEditView>(QStringLiteral("WebSMBEditView"));
    QVERIFY(dialog);
    QCOMPARE(dialog->size(), QSize(360, 360));
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("titleBand"))->text(),
             QStringLiteral("Modify Server(SMB)"));
    QCOMPARE(dialog->serverName.value(), QStringLiteral("Films"));
    QCOMPARE(dialog->domain.value(), QStringLiteral("HOME"));
    QCOMPARE(dialog->coding.value(), QStringLiteral("GBK"));
    QCOMPARE(dialog->findChild<CustomTextField*>(QStringLiteral("port"))->lineEdit()->text(),
             QStringLiteral("445"));
    QVERIFY(!dialog->isTicking);
    // The port field's frame is at most 320 by 20 in its row.
    QVERIFY(topIn(dialog, "port") < topIn(dialog, "cancelButton") - 20);
    QVERIFY(hasControl(dialog, QStringLiteral("Modify")));
    QVERIFY(hasControl(dialog, QStringLiteral("Domain(Optional)")));
  }

  void urlEditorPlaceholderAndNames() {
    QProperty<VideoList> list;
    AddURLHost host(list);
    auto* dialog = host.open<URLAlertViewContent>(QStringLiteral("URLAlertViewContent"));
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("titleBand"))->text(),
             QStringLiteral("ADD URL"));
    auto* editor = dialog->findChild<URLTextEditor*>();
    QTextEdit* edit = editor->editor();
    QCOMPARE(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(edit->font().pixelSize(), 16);
    QCOMPARE(edit->palette().color(QPalette::Text), colorFromHex(QStringLiteral("DDDDDD")));
    QLabel* placeholder = editor->placeholder();
    QVERIFY(placeholder->isVisible());
    QCOMPARE(placeholder->text(), QStringLiteral("Paste the video URL here."));
    QCOMPARE(placeholder->palette().color(QPalette::WindowText), colorFromHex(QStringLiteral("707E97")));
    // Near the editor's top edge, not in its middle.
    QVERIFY(placeholder->y() < edit->y() + 20);
    // controlsOf leaves labels out, so finding the placeholder's words here means that a control
    // carries them as its accessible name, not just the label drawn over the editor.
    for (const char* name : {"Paste the video URL here.", "Cancel", "Add"})
      QVERIFY2(hasControl(dialog, QLatin1String(name)), name);

    // Any character hides it, also a blank; emptying the editor shows it again.
    QTest::mouseClick(edit->viewport(), Qt::LeftButton);
    // The click above goes to the viewport, which receives a scroll area's mouse events; keys go
    // to the editor itself.
    QTest::keyClick(edit, Qt::Key_Space);
    // The property follows the typing untrimmed, so a lone blank counts as text.
    QCOMPARE(dialog->URLStr.value(), QStringLiteral(" "));
    QVERIFY(!placeholder->isVisible());
    QTest::keyClick(edit, Qt::Key_Backspace);
    QVERIFY(placeholder->isVisible());

    // Return goes into the text as a line break.
    QTest::keyClicks(edit, QStringLiteral("http://a"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, QStringLiteral("b"));
    QCOMPARE(dialog->URLStr.value(), QStringLiteral("http://a\nb"));
    // The other direction: assigning the property replaces the two lines in the editor.
    dialog->URLStr = QStringLiteral("http://c");
    QCOMPARE(edit->toPlainText(), QStringLiteral("http://c"));
  }

  // The host hands over record->address as the starting text, so the editor is filled from the
  // outset and the placeholder must be hidden without any typing.
  void editURLStartsWithTheRecord() {
    const VideoListModelPtr record = makeVideoListModel(
        QStringLiteral("http://192.0.2.9/a.mp4"), {}, QStringLiteral("defaultUrlVideo"),
        QStringLiteral("http://192.0.2.9/a.mp4"), AddType::kURL, {}, {}, {}, 4);
    EditURLHost host(record);
    auto* dialog = host.open<URLEditView>(QStringLiteral("URLEditView"));
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("titleBand"))->text(),
             QStringLiteral("Edit URL"));
    auto* editor = dialog->findChild<URLTextEditor*>();
    QCOMPARE(editor->editor()->toPlainText(), record->address);
    QVERIFY(!editor->placeholder()->isVisible());
    QVERIFY(hasControl(dialog, QStringLiteral("Modify")));
  }

  // The translations go onto the application before the dialog is built and are not removed
  // afterwards. A test comparing English texts has to be declared above this one.
  void chineseTexts() {
    QVERIFY(installTranslations(*qApp, QLocale(QStringLiteral("zh_CN"))));
    QProperty<VideoList> list;
    AddServerHost host(QStringLiteral("FTP"), list);
    auto* dialog = host.open<WebSMBAlertViewContent>(QStringLiteral("WebSMBAlertViewContent"));
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("titleBand"))->text(),
             QString::fromUtf8("添加服务器(FTP)"));
    QVERIFY(hasControl(dialog, QString::fromUtf8("服务器名称")));
    QVERIFY(hasControl(dialog, QString::fromUtf8("取消")));
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("codingTag"))->text(), QString::fromUtf8("编码"));
    // The prefix and the encoding names are data: unchanged.
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("prefix"))->text(), QStringLiteral("ftp://"));
    QVERIFY(hasControl(dialog, QStringLiteral("UTF-8")));
    // A failed check speaks Chinese too.
    QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("confirmButton")),
                      Qt::LeftButton);
    // The name was left empty, so the click on the confirm button stops at the name check. The
    // comparison also fails if no toast is up, since toastText then returns no value.
    QCOMPARE(pontabo::test::toastText(dialog), QString::fromUtf8("服务器名称不能为空。"));
  }
};

PONTABO_WIDGET_TEST_MAIN(DialogViewsTest)
#include "dialog_views_test.moc"
