// Writes PNG pictures of the dialogs to PONTABO_SCREENSHOT_DIR, to look at: Add Server for SMB
// and FTP, Modify Server, the encoding list, ADD URL with its placeholder, Edit URL, and a
// toast shown over a dialog. Nothing is committed, so no engine runs.

#include <QDir>
#include <QTest>

#include "add_type.h"
#include "dialog_test_support.h"
#include "dialogs/coding_pop_over_view.h"
#include "dialogs/server_types.h"
#include "dialogs/url_alert_view_content.h"
#include "dialogs/url_edit_view.h"
#include "dialogs/web_smb_alert_view_content.h"
#include "dialogs/web_smb_edit_view.h"
#include "resource_adding.h"
#include "widget_test_main.h"

using namespace pontabo::ui;
using pontabo::test::AddServerHost;
using pontabo::test::AddURLHost;
using pontabo::test::EditURLHost;
using pontabo::test::ModifyServerHost;

namespace {

// The directory macro must be a string literal, as it is joined to the file name pattern at
// compile time. QVERIFY returns only from this helper: a failed write marks the test as failed,
// but the caller carries on with its next picture.
void save(QWidget* widget, const QString& name) {
  QDir().mkpath(QStringLiteral(PONTABO_SCREENSHOT_DIR));
  QVERIFY(widget->grab().save(QStringLiteral(PONTABO_SCREENSHOT_DIR "/%1.png").arg(name)));
}

}  // namespace

// Opens each dialog through the same hosts as the view tests, puts it into the state to be shown
// and renders it to a file. No picture is compared with anything; a test fails only when a sheet
// does not open or a file cannot be written.
class DialogScreenshots : public QObject {
  Q_OBJECT
 private slots:
  // The title also names the file in lower case: SMB gives add_server_smb.png.
  void addServer_data() {
    QTest::addColumn<QString>("title");
    QTest::newRow("SMB") << "SMB";
    QTest::newRow("FTP") << "FTP";
    QTest::newRow("WebDAVS") << "WebDAVS";
  }

  void addServer() {
    QFETCH(QString, title);
    QProperty<VideoList> list;
    AddServerHost host(title, list);
    auto* dialog = host.open<WebSMBAlertViewContent>(QStringLiteral("WebSMBAlertViewContent"));
    QVERIFY(dialog);
    save(host.sheet(), QStringLiteral("add_server_") + title.toLower());

    // The first failed check's toast (a message of two lines), at full opacity.
    pontabo::test::typeInto(dialog->findChild<CustomTextField*>(QStringLiteral("serverName")),
                            QStringLiteral("Living room"));
    dialog->OKHover = true;
    QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("confirmButton")),
                      Qt::LeftButton);
    // Every row makes the click, but only SMB saves the result, so one toast picture is written
    // and not three.
    if (title == QStringLiteral("SMB")) save(host.sheet(), QStringLiteral("add_server_toast"));
  }

  void modifyServer() {
    QProperty<VideoList> list;
    const VideoListModelPtr record = makeServerModel(
        QStringLiteral("Living room"), QStringLiteral("192.168.1.20"), AddType::kServerFTP,
        QStringLiteral("GBK"), QStringLiteral("2121"), QStringLiteral("GBK"), 3);
    list = VideoList{record};
    ModifyServerHost host(record, list);
    auto* dialog = host.open<WebSMBEditView>(QStringLiteral("WebSMBEditView"));
    QVERIFY(dialog);
    save(host.sheet(), QStringLiteral("modify_server_ftp"));

    auto* picker = dialog->findChild<CodingPopOverView*>();
    QTest::mouseClick(picker, Qt::LeftButton);
    // The encoding list is a dialog of its own, so it is awaited and saved separately from the
    // host's sheet.
    QDialog* list2 = picker->listSheet();
    QVERIFY(list2 && QTest::qWaitForWindowExposed(list2));
    // The index counts from 0, so 3 is the fourth row.
    picker->currentButInd = 3;  // as after the pointer crossed the fourth row
    save(list2, QStringLiteral("coding_list"));
  }

  void urlDialogs() {
    QProperty<VideoList> list;
    {
      // The inner scope destroys this host and its window before the Edit URL host is built.
      AddURLHost host(list);
      QVERIFY(host.open<URLAlertViewContent>(QStringLiteral("URLAlertViewContent")));
      save(host.sheet(), QStringLiteral("add_url"));
    }
    const VideoListModelPtr record = makeVideoListModel(
        QStringLiteral("http://192.168.1.20:8080/films/sintel.mp4"), {},
        QStringLiteral("defaultUrlVideo"), QStringLiteral("http://192.168.1.20:8080/films/sintel.mp4"),
        AddType::kURL, {}, {}, {}, 4);
    EditURLHost host(record);
    auto* dialog = host.open<URLEditView>(QStringLiteral("URLEditView"));
    QVERIFY(dialog);
    save(host.sheet(), QStringLiteral("edit_url"));
    // The flags are set directly, so the toast appears without a confirm click and the form keeps
    // its valid address.
    dialog->isFalseUrl = true;
    dialog->showToast = true;
    save(host.sheet(), QStringLiteral("edit_url_toast"));
  }
};

PONTABO_WIDGET_TEST_MAIN(DialogScreenshots)
#include "dialogs_screenshots.moc"
