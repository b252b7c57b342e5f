// The settings sheet on real widgets driven by real events, over the real engine (under
// netns-run: what a headset hears and may delete is checked from the headset namespace) and a
// real credential store (run-with-keyring). One process per scenario: the function name is
// the argument.

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <functional>
#include <memory>
#include <optional>

#include "CppWrapper.h"
#include "add_type.h"
#include "captured_stdout.h"
#include "credential_store.h"
#include "dialogs/secure_input_view.h"
#include "dialogs/select_setting_cells.h"
#include "dialogs/setting_alert_view.h"
#include "dialogs/setting_button.h"
#include "dialogs/setting_edit_row.h"
#include "dialogs/setting_top_view.h"
#include "dialogs/tick_box.h"
#include "engine_headset.h"
#include "engine_registry_view.h"
#include "engine_running.h"
#include "keyring_control.h"
#include "login_item.h"
#include "maker_web_pages.h"
#include "model_test_helpers.h"
#include "pre_view_model.h"
#include "resource_adding.h"
#include "storage_manager.h"
#include "version_compare.h"
#include "widget_test_main.h"

using namespace pontabo::ui;
using pontabo::test::Announcement;
using pontabo::test::announcementWhere;
using pontabo::test::greetedHeadset;

namespace {

const QString kHostName = QStringLiteral("pontabo-test");  // what netns-run names the host


// Types `text` into the focused field, one key press per UTF-16 unit carrying its text.
void typeText(QLineEdit* field, const QString& text) {
  for (const QChar c : text) {
    const auto key = c.unicode() < 0x80 && c.isLetterOrNumber()
                         ? Qt::Key(c.toUpper().unicode())
                         : Qt::Key_unknown;
    QTest::sendKeyEvent(QTest::Click, field, key, QString(c), Qt::NoModifier);
  }
}

void paste(QLineEdit* field, const QString& text) {
  QGuiApplication::clipboard()->setText(text);
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
}

void selectAll(QLineEdit* field) { QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier); }

QString accessibleName(QWidget* widget) {
  return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

using pontabo::test::storedPasswordItem;
using pontabo::test::writeItem;

// Starts the shared model and waits until it has read the password.
bool modelStarted() {
  const DeletionSettings& deletion = PreViewModel::shared().deletion();
  return QTest::qWaitFor([&] { return deletion.passwordRead(); }, 30000);
}

// Runs `action`, and `during` from the event loop 200 ms after `action` began; true when
// `during` ran before `action` had returned, that is in an event loop of the action's own.
bool ranInside(const std::function<void()>& action, const std::function<void()>& during) {
  bool returned = false;
  bool ran = false;
  bool inside = false;
  QObject context;
  QTimer::singleShot(200, &context, [&] {
    inside = !returned;
    ran = true;
    during();
  });
  action();
  returned = true;
  if (!QTest::qWaitFor([&] { return ran; }, 30000)) qWarning("the second action never ran");
  return inside;
}

// A main window with the gear button; opens and closes the sheet with real clicks.
class Window {
 public:
  Window() {
    window_.resize(900, 620);
    gear_ = new SettingButton(&window_);
    gear_->setGeometry(860, 8, 24, 24);
    window_.show();
    exposed_ = QTest::qWaitForWindowExposed(&window_);
  }

  bool exposed() const { return exposed_; }
  SettingButton* gear() const { return gear_; }
  QWidget& window() { return window_; }

  // Clicks the gear; the sheet's content, or nullptr when no sheet opened.
  SettingSheetContent* open() {
    QTest::mouseClick(gear_, Qt::LeftButton);
    auto* sheet = qobject_cast<QDialog*>(gear_->sheet());
    if (!sheet || !QTest::qWaitForWindowExposed(sheet)) return nullptr;
    content_ = sheet->findChild<SettingSheetContent*>();
    return content_;
  }
  // Closes the sheet with its close button.
  bool close() {
    if (!click("Close")) return false;
    content_ = nullptr;
    return QTest::qWaitFor([this] { return gear_->sheet() == nullptr; }, 5000);
  }

  template <typename T = QWidget>
  T* find(const char* name) const {
    return content_ ? content_->findChild<T*>(QString::fromLatin1(name)) : nullptr;
  }
  QLineEdit* nameField() const { return find<QLineEdit>("DeviceNameEdit"); }
  QLineEdit* passwordField() const { return find<QLineEdit>("SecureInputField"); }
  SettingAlertView* alertView() const { return content_ ? content_->alertView() : nullptr; }
  QAbstractButton* rowButton(const char* row, const char* button) const {
    auto* r = find<SettingEditRow>(row);
    return r ? r->findChild<QAbstractButton*>(QString::fromLatin1(button)) : nullptr;
  }

  // A real click on a visible button of the sheet.
  static bool clickButton(QAbstractButton* button) {
    if (!button) return false;
    QCoreApplication::processEvents();  // pending layout after a change of mode
    if (!button->isVisible()) return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
  }
  bool click(const char* name) const { return clickButton(find<QAbstractButton>(name)); }
  bool click(const char* row, const char* button) const {
    return clickButton(rowButton(row, button));
  }
  // Clicks into a field (to focus it), moves to its end and types.
  static void typeInto(QLineEdit* field, const QString& text) {
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_End);
    typeText(field, text);
  }

 private:
  QWidget window_;
  SettingButton* gear_ = nullptr;
  SettingSheetContent* content_ = nullptr;
  bool exposed_ = false;
};


// Answers the download page's key with `page` (a localisation naming another page).
class PageTranslator final : public QTranslator {
 public:
  QString page;
  QString translate(const char* context, const char* source, const char*, int) const override {
    if (qstrcmp(context, "Localizable") == 0 &&
        QByteArray(source) == "https://" + makerWebHost().toUtf8() + "/en/download/") {
      return page;
    }
    return {};
  }
  bool isEmpty() const override { return false; }
};

}  // namespace

// Receives the addresses that QDesktopServices would open.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened << url; }
};

class SettingsSheetTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    pontabo::test::clearSettings();
    QVERIFY(pontabo::test::removeItem(StorageManager::kPasswordAccount));
    VersionCompare::useWebHostForTests(QString());  // no update check in these tests
    pontabo::LoginItem::useProgramForTests(QStringLiteral(PONTABO_PROGRAM));
  }

  void deviceIDRow() {
    QVERIFY(modelStarted());
    QVERIFY(pontabo::test::waitUntilAllEngineThreadsRun());
    Window w;
    QVERIFY(w.exposed());
    QVERIFY(w.open());
    QCOMPARE(QHostInfo::localHostName(), kHostName);
    QCOMPARE(w.nameField()->text(), kHostName);
    QVERIFY(!w.nameField()->isEnabled());  // viewing: no input
    typeText(w.nameField(), QStringLiteral("x"));
    QCOMPARE(w.nameField()->text(), kHostName);

    // Another name, then the cross: the host name again, nothing stored or sent.
    QVERIFY(w.click("DeviceIDRow", "Edit"));
    QVERIFY(w.nameField()->isEnabled());
    QVERIFY(!w.rowButton("DeviceIDRow", "Edit")->isVisible());
    Window::typeInto(w.nameField(), QStringLiteral("Other"));
    QCOMPARE(w.alertView()->deviceID.value(), kHostName + QStringLiteral("Other"));
    QVERIFY(w.click("DeviceIDRow", "Cross"));
    QCOMPARE(w.nameField()->text(), kHostName);
    QVERIFY(!w.nameField()->isEnabled());
    QVERIFY(w.rowButton("DeviceIDRow", "Edit")->isVisible());
    QVERIFY(!StorageManager().userDefaults.contains(StorageKey::kDeviceID));
    QCOMPARE(CppWrapper().GetSelfName(), kHostName);

    // Three words and the tick: announced as typed, stored, shown at the next opening.
    QVERIFY(w.click("DeviceIDRow", "Edit"));
    selectAll(w.nameField());
    typeText(w.nameField(), QStringLiteral("three word name"));
    QVERIFY(w.click("DeviceIDRow", "Tick"));
    QVERIFY(!w.nameField()->isEnabled());
    const auto renamed = announcementWhere(
        [](const Announcement& a) { return a.name == "three word name"; });
    QVERIFY(renamed.has_value());
    QCOMPARE(renamed->name, std::string("three word name"));
    QCOMPARE(StorageManager().userDefaults.value(StorageKey::kDeviceID).toString(),
             QStringLiteral("three word name"));
    QVERIFY(w.close());
    QVERIFY(w.open());
    QCOMPARE(w.nameField()->text(), QStringLiteral("three word name"));

    // An empty name is stored empty; the engine goes on announcing the previous one.
    QVERIFY(w.click("DeviceIDRow", "Edit"));
    selectAll(w.nameField());
    QTest::keyClick(w.nameField(), Qt::Key_Backspace);
    QCOMPARE(w.nameField()->text(), QString());
    QVERIFY(w.click("DeviceIDRow", "Tick"));
    QVERIFY(StorageManager().userDefaults.contains(StorageKey::kDeviceID));
    QCOMPARE(StorageManager().userDefaults.value(StorageKey::kDeviceID).toString(), QString());
    QCOMPARE(CppWrapper().GetSelfName(), QStringLiteral("three word name"));
    const auto after = announcementWhere([](const Announcement&) { return true; });
    QVERIFY(after.has_value());
    QCOMPARE(after->name, std::string("three word name"));
    QVERIFY(w.close());
    QVERIFY(w.open());
    QCOMPARE(w.nameField()->text(), kHostName);  // an empty stored name reads as the host name
  }

  void passwordFilter_data() {
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("kept");
    const QString ten = QString::fromUtf8("ab-c d_1\u00e92");
    QString twentyFive;
    for (int i = 0; i < 25; ++i) twentyFive += QChar(u'a' + i);
    const QString twenty = QStringLiteral("abcdefghij0123456789");
    const QString combining = QString::fromUtf8("abe\u0301c");
    QTest::newRow("ten characters typed") << false << ten << "abcd12";
    QTest::newRow("ten characters pasted") << true << ten << "abcd12";
    QTest::newRow("25 letters pasted") << true << twentyFive << twentyFive.left(20);
    QTest::newRow("25 letters typed") << false << twentyFive << twentyFive.left(20);
    QTest::newRow("exactly 20 pasted") << true << twenty << twenty;
    QTest::newRow("exactly 20 typed") << false << twenty << twenty;
    QTest::newRow("combining mark pasted") << true << combining << "abc";
    QTest::newRow("combining mark typed") << false << combining << "abc";
  }

  void passwordFilter() {
    QFETCH(bool, pasted);
    QFETCH(QString, input);
    QFETCH(QString, kept);
    QVERIFY(modelStarted());
    Window w;
    QVERIFY(w.exposed());
    QVERIFY(w.open());
    QVERIFY(w.click("PasswordRow", "Edit"));
    QLineEdit* field = w.passwordField();
    QVERIFY(field->isEnabled());
    QTest::mouseClick(field, Qt::LeftButton);
    if (pasted) {
      paste(field, input);
    } else {
      typeText(field, input);
    }
    QCOMPARE(field->text(), kept);
    QCOMPARE(w.alertView()->passWord.value(), kept);
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    QVERIFY(w.close());  // closing while editing: nothing stored or sent
    QCOMPARE(storedPasswordItem(), std::nullopt);
    QCOMPARE(CppWrapper().GetPassword(), QString());
  }

  void passwordCommitAndClose() {
    // A stored password that the filter would change opens as it is.
    QVERIFY(writeItem(StorageManager::kPasswordAccount, QStringLiteral("old-one")));
    QVERIFY(modelStarted());
    QVERIFY(pontabo::test::waitUntilAllEngineThreadsRun());
    Window w;
    QVERIFY(w.exposed());
    QVERIFY(w.open());
    QCOMPARE(w.passwordField()->text(), QStringLiteral("old-one"));
    QCOMPARE(w.alertView()->passWord.value(), QStringLiteral("old-one"));

    // Edit, type, tick: the engine announces it and the credential store holds it.
    QVERIFY(w.click("PasswordRow", "Edit"));
    QTest::mouseClick(w.passwordField(), Qt::LeftButton);
    selectAll(w.passwordField());
    typeText(w.passwordField(), QStringLiteral("secret7"));
    QVERIFY(w.click("PasswordRow", "Tick"));
    QVERIFY(!w.passwordField()->isEnabled());
    QCOMPARE(CppWrapper().GetPassword(), QStringLiteral("secret7"));
    const auto announced =
        announcementWhere([](const Announcement& a) { return a.password == "secret7"; });
    QVERIFY(announced.has_value());
    QCOMPARE(announced->password, std::string("secret7"));
    QTRY_COMPARE_WITH_TIMEOUT(storedPasswordItem(),
                              std::optional<QString>(QStringLiteral("secret7")), 30000);

    // Edit, type, close: nothing stored or sent; the next opening shows the stored password.
    QVERIFY(w.click("PasswordRow", "Edit"));
    Window::typeInto(w.passwordField(), QStringLiteral("more"));
    QCOMPARE(w.passwordField()->text(), QStringLiteral("secret7more"));
    QTest::keyClick(w.passwordField(), Qt::Key_Return);  // Return does nothing
    QVERIFY(w.alertView()->isPWEditing.value());
    QVERIFY(w.gear()->sheet() != nullptr);
    QVERIFY(w.close());
    QCOMPARE(storedPasswordItem(), std::optional<QString>(QStringLiteral("secret7")));
    QCOMPARE(CppWrapper().GetPassword(), QStringLiteral("secret7"));
    QVERIFY(w.open());
    QCOMPARE(w.passwordField()->text(), QStringLiteral("secret7"));

    // The cross reloads the stored password and sends nothing.
    QVERIFY(w.click("PasswordRow", "Edit"));
    Window::typeInto(w.passwordField(), QStringLiteral("X"));
    QVERIFY(w.click("PasswordRow", "Cross"));
    QCOMPARE(w.passwordField()->text(), QStringLiteral("secret7"));
    QCOMPARE(CppWrapper().GetPassword(), QStringLiteral("secret7"));

    // An empty password is committed like any other.
    QVERIFY(w.click("PasswordRow", "Edit"));
    QTest::mouseClick(w.passwordField(), Qt::LeftButton);
    selectAll(w.passwordField());
    QTest::keyClick(w.passwordField(), Qt::Key_Backspace);
    QVERIFY(w.click("PasswordRow", "Tick"));
    QCOMPARE(CppWrapper().GetPassword(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(storedPasswordItem(), std::optional<QString>(QString()), 30000);
  }

  void passwordEye() {
    QVERIFY(writeItem(StorageManager::kPasswordAccount, QStringLiteral("seen42")));
    QVERIFY(modelStarted());
    Window w;
    QVERIFY(w.exposed());
    QVERIFY(w.open());
    auto* view = w.find<SecureInputView>("SecureInputView");
    QLineEdit* field = w.passwordField();
    auto* eye = w.find<QAbstractButton>("EyeButton");
    QVERIFY(view && field && eye);
    // The field keeps 3 points to the leading edge of its frame, like the name field's text
    // above it; the room after it holds the eye, 4 points in from the trailing edge.
    QCOMPARE(view->size(), QSize(160, 24));
    QCOMPARE(field->geometry(), QRect(3, 3, 122, 18));
    QCOMPARE(view->width() - eye->geometry().right() - 1, 4);
    QVERIFY(eye->geometry().left() > field->geometry().right());
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    QCOMPARE(field->displayText() == field->text(), false);
    QCOMPARE(accessibleName(eye), QStringLiteral("Show password"));
    QCOMPARE(accessibleName(field), QStringLiteral("Letters/digits, 20max"));

    // Viewing mode: the eye shows the stored password in plain; the field takes no input.
    QVERIFY(Window::clickButton(eye));
    QCOMPARE(view->isSecured.value(), false);
    QCOMPARE(field->echoMode(), QLineEdit::Normal);
    QCOMPARE(field->displayText(), QStringLiteral("seen42"));
    QCOMPARE(accessibleName(eye), QStringLiteral("Hide password"));
    QVERIFY(!field->isEnabled());
    typeText(field, QStringLiteral("z"));
    QCOMPARE(field->text(), QStringLiteral("seen42"));
    QVERIFY(Window::clickButton(eye));
    QCOMPARE(field->echoMode(), QLineEdit::Password);

    // Editing mode: the eye works the same, and what is typed in plain is filtered too.
    QVERIFY(w.click("PasswordRow", "Edit"));
    QVERIFY(Window::clickButton(eye));
    QCOMPARE(field->echoMode(), QLineEdit::Normal);
    Window::typeInto(field, QStringLiteral("-9"));
    QCOMPARE(field->displayText(), QStringLiteral("seen429"));
    QVERIFY(Window::clickButton(eye));
    QCOMPARE(field->echoMode(), QLineEdit::Password);
  }

  void bothRowsEditing() {
    QVERIFY(modelStarted());
    Window w;
    QVERIFY(w.exposed());
    QVERIFY(w.open());
    QVERIFY(w.click("DeviceIDRow", "Edit"));
    QVERIFY(w.click("PasswordRow", "Edit"));
    Window::typeInto(w.nameField(), QStringLiteral("Den"));
    Window::typeInto(w.passwordField(), QStringLiteral("both1"));
    QVERIFY(w.click("PasswordRow", "Tick"));
    QCOMPARE(CppWrapper().GetPassword(), QStringLiteral("both1"));
    QTRY_COMPARE_WITH_TIMEOUT(storedPasswordItem(),
                              std::optional<QString>(QStringLiteral("both1")), 30000);
    // The Device ID row stays in editing mode; its name is neither sent nor stored.
    QVERIFY(w.alertView()->isIDEditing.value());
    QVERIFY(w.nameField()->isEnabled());
    QVERIFY(w.rowButton("DeviceIDRow", "Tick")->isVisible());
    QCOMPARE(CppWrapper().GetSelfName(), kHostName);
    QVERIFY(!StorageManager().userDefaults.contains(StorageKey::kDeviceID));
    QVERIFY(w.click("DeviceIDRow", "Tick"));
    QCOMPARE(CppWrapper().GetSelfName(), kHostName + QStringLiteral("Den"));
  }

  // Every row of the allow-delete state table, checked by what a headset may delete.
  void allowDeleteStateTable() {
    QTemporaryDir dir;
    const QString shared = dir.filePath(QStringLiteral("Shared"));
    QVERIFY(QDir().mkpath(shared));
    QStringList files;
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) {
      files << shared + QLatin1Char('/') + QLatin1String(name);
      QVERIFY(QFile(files.last()).open(QIODevice::WriteOnly));
    }
    QVERIFY(modelStarted());
    QVERIFY(pontabo::test::waitUntilAllEngineThreadsRun());
    QCOMPARE(addResources({QUrl::fromLocalFile(shared)}, AddType::kFolder).size(), 1);
    const auto headset = greetedHeadset("quest-3");
    QVERIFY(headset != nullptr);
    for (const QString& file : files) {
      QTRY_VERIFY_WITH_TIMEOUT(pontabo::test::catalogueIdOf(file) > 0, 10000);
    }
    // The headset asks to delete `file`: honoured (gone within 10 s) or refused (still there
    // after 1.5 s).
    auto askToDelete = [&](const QString& file) {
      const auto id = static_cast<int32_t>(pontabo::test::catalogueIdOf(file));
      headset->send(pontabo::test::deleteFilesRequest({id}));
    };
    auto honoured = [&](const QString& file) {
      askToDelete(file);
      return pontabo::test::waitUntil([&] { return !QFile::exists(file); }, 10000);
    };
    auto refused = [&](const QString& file) {
      askToDelete(file);
      QTest::qWait(1500);
      return QFile::exists(file);
    };
    auto stored = [] {
      StorageManager storage;
      return storage.userDefaults.contains(StorageKey::kAllowDelete)
                 ? std::optional<bool>(storage.allowDelete())
                 : std::nullopt;
    };

    Window w;
    QVERIFY(w.exposed());
    QVERIFY(w.open());
    auto* box = w.find<TickBox>("AllowDeleteTick");
    QCOMPARE(accessibleName(box), QStringLiteral(
                                      "Is it permitted to delete files on the PC\nfrom the VR headset?"));
    QVERIFY(!box->isChecked());
    QCOMPARE(box->shownImage(), QStringLiteral("notick"));

    // off, tick, empty password: the warning opens; nothing stored or sent.
    QVERIFY(Window::clickButton(box));
    QTRY_VERIFY_WITH_TIMEOUT(w.alertView()->warningSheet() != nullptr, 5000);
    QWidget* warning = w.alertView()->warningSheet();
    QVERIFY(QTest::qWaitForWindowExposed(warning));
    QCOMPARE(warning->size(), QSize(330, 160));
    QCOMPARE(warning->findChild<QLabel*>(QStringLiteral("Warning"))->text().count(u'\n'), 2);
    QVERIFY(!box->isChecked());
    QCOMPARE(stored(), std::nullopt);
    QCOMPARE(CppWrapper().IsDeletable(), false);

    // warning, Cancel: closes, still off.
    QVERIFY(Window::clickButton(warning->findChild<QAbstractButton*>(QStringLiteral("Cancel"))));
    QTRY_VERIFY_WITH_TIMEOUT(w.alertView()->warningSheet() == nullptr, 5000);
    QVERIFY(!box->isChecked());
    QCOMPARE(stored(), std::nullopt);
    QVERIFY(refused(files[0]));

    // warning, Continue: on, stored and sent.
    QVERIFY(Window::clickButton(box));
    QTRY_VERIFY_WITH_TIMEOUT(w.alertView()->warningSheet() != nullptr, 5000);
    warning = w.alertView()->warningSheet();
    QVERIFY(QTest::qWaitForWindowExposed(warning));
    QVERIFY(Window::clickButton(warning->findChild<QAbstractButton*>(QStringLiteral("Continue"))));
    QTRY_VERIFY_WITH_TIMEOUT(w.alertView()->warningSheet() == nullptr, 5000);
    QVERIFY(box->isChecked());
    QCOMPARE(box->shownImage(), QStringLiteral("tick"));
    QCOMPARE(stored(), std::optional<bool>(true));
    QVERIFY(honoured(files[0]));
    const auto on = announcementWhere([](const Announcement& a) { return a.deletable == 1; });
    QVERIFY(on.has_value());
    QCOMPARE(on->deletable, 1);

    // on, tick, empty password: off at once, without the warning.
    QVERIFY(Window::clickButton(box));
    QCOMPARE(w.alertView()->warningSheet(), nullptr);
    QVERIFY(!box->isChecked());
    QCOMPARE(stored(), std::optional<bool>(false));
    QVERIFY(refused(files[1]));

    // off, tick, a password typed but not confirmed: on at once.
    QVERIFY(w.click("PasswordRow", "Edit"));
    Window::typeInto(w.passwordField(), QStringLiteral("p4"));
    QVERIFY(Window::clickButton(box));
    QCOMPARE(w.alertView()->warningSheet(), nullptr);
    QVERIFY(box->isChecked());
    QCOMPARE(stored(), std::optional<bool>(true));
    QVERIFY(honoured(files[1]));

    // on, tick, with a password: off.
    QVERIFY(Window::clickButton(box));
    QVERIFY(!box->isChecked());
    QCOMPARE(stored(), std::optional<bool>(false));
    QVERIFY(refused(files[2]));
    // The flag is read from storage when the sheet opens.
    QVERIFY(w.close());
    StorageManager().userDefaults.setValue(StorageKey::kAllowDelete, true);
    QVERIFY(w.open());
    QVERIFY(w.find<TickBox>("AllowDeleteTick")->isChecked());
  }

  void loginItem() {
    QVERIFY(modelStarted());
    const pontabo::LoginItem item = pontabo::LoginItem::mainAppService();
    QCOMPARE(item.entryPath(),
             qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/pontabo.desktop"));
    QVERIFY(!QFile::exists(item.entryPath()));
    Window w;
    QVERIFY(w.exposed());
    QVERIFY(w.open());
    auto* box = w.find<TickBox>("LaunchAtLoginTick");
    QCOMPARE(accessibleName(box), QStringLiteral("Launch on startup."));
    QVERIFY(!box->isChecked());

    // Ticking writes the entry; its Exec runs this pontabo.
    QVERIFY(Window::clickButton(box));
    QVERIFY(box->isChecked());
    QFile entry(item.entryPath());
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(entry.readAll()).split(u'\n');
    QCOMPARE(lines.first(), QStringLiteral("[Desktop Entry]"));
    QVERIFY(lines.contains(QStringLiteral("Type=Application")));
    QVERIFY(lines.contains(QStringLiteral("Exec=") +
                           pontabo::LoginItem::execLineFor(QStringLiteral(PONTABO_PROGRAM)).value()));
    QVERIFY(QFileInfo(QStringLiteral(PONTABO_PROGRAM)).isExecutable());

    // The next opening shows the entry's existence; unticking removes it.
    QVERIFY(w.close());
    QVERIFY(w.open());
    box = w.find<TickBox>("LaunchAtLoginTick");
    QVERIFY(box->isChecked());
    QVERIFY(Window::clickButton(box));
    QVERIFY(!box->isChecked());
    QVERIFY(!QFile::exists(item.entryPath()));

    // An autostart directory that cannot be made: the error is printed, the box stays.
    const QString autostart = pontabo::LoginItem::autostartDirectory();
    QVERIFY(QDir(autostart).removeRecursively());
    QFile blocker(autostart);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    pontabo::test::CapturedStdout out;
    QVERIFY(Window::clickButton(box));
    out.restore();
    QVERIFY(!box->isChecked());
    const QByteArray printed = out.text();
    QVERIFY2(printed.startsWith("Could not create the autostart directory " +
                                QFile::encodeName(autostart) + ": "),
             printed.constData());
    QVERIFY(printed.endsWith('\n'));
    QCOMPARE(printed.count('\n'), 1);
    QVERIFY(!item.isRegistered());
    QVERIFY(QFile::remove(autostart));
  }

  void versionColumn() {
    UrlCatcher catcher;
    for (const char* scheme : {"https", "http", "file"}) {
      QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    }
    PreViewModel& model = PreViewModel::shared();
    QCOMPARE(model.newVersionAvail, false);
    Window w;
    QVERIFY(w.exposed());
    QVERIFY(w.open());
    QCOMPARE(w.find<QLabel>("VersionLine")->text(), QStringLiteral("Version:1.0.0.2"));
    QCOMPARE(w.find<QLabel>("PlayerName")->text(), QStringLiteral("Dalumo Player"));
    QVERIFY(w.find<QLabel>("UpToDate") != nullptr);
    QCOMPARE(w.find<QLabel>("UpToDate")->text(), QStringLiteral("Up to date"));
    QCOMPARE(w.find<QWidget>("Update"), nullptr);
    QCOMPARE(w.find<QWidget>("NewVersionOut"), nullptr);

    // The flag is read when the column is built: at the next opening.
    model.newVersionAvail = true;
    QVERIFY(w.find<QLabel>("UpToDate") != nullptr);
    QVERIFY(w.close());
    QVERIFY(w.open());
    QCOMPARE(w.find<QWidget>("UpToDate"), nullptr);
    QCOMPARE(w.find<QLabel>("NewVersionOut")->text(), QStringLiteral("New version out."));
    auto* update = w.find<QAbstractButton>("Update");
    QVERIFY(update != nullptr);
    QCOMPARE(accessibleName(update), QStringLiteral("Update"));
    QCOMPARE(update->size(), QSize(77, 20));

    QVERIFY(w.click("Update"));
    if (makerWebHost().isEmpty()) {
      QVERIFY(catcher.opened.isEmpty());  // no web host: nothing to open
      return;
    }
    QCOMPARE(catcher.opened,
             QList<QUrl>{QUrl(QStringLiteral("https://downloads.example.org/en/download/"))});

    // A localisation names another page; a text that forms no URL opens nothing.
    PageTranslator translation;
    QVERIFY(QCoreApplication::installTranslator(&translation));
    translation.page = QStringLiteral("https://downloads.example.org/zh/download/");
    QVERIFY(w.click("Update"));
    QCOMPARE(catcher.opened.size(), 2);
    QCOMPARE(catcher.opened.last(), QUrl(translation.page));
    for (const char* page : {"not a page", "/en/download/", "https://exa mple.org/"}) {
      translation.page = QString::fromLatin1(page);
      QVERIFY(w.click("Update"));
    }
    QCOMPARE(catcher.opened.size(), 2);
    QCoreApplication::removeTranslator(&translation);
  }

  void gearButtonOpensAndClosesTheSheet() {
    QVERIFY(modelStarted());
    Window w;
    QVERIFY(w.exposed());
    SettingButton* gear = w.gear();
    QCOMPARE(accessibleName(gear), QStringLiteral("Settings"));
    QCOMPARE(QAccessible::queryAccessibleInterface(gear)->role(), QAccessible::Button);
    QCOMPARE(gear->shownImage(), QStringLiteral("setting"));
    QTest::mouseMove(&w.window(), QPoint(872, 20));
    QTRY_VERIFY(gear->isHovering());
    QCOMPARE(gear->shownImage(), QStringLiteral("setting_highlight"));
    QTest::mouseMove(&w.window(), QPoint(400, 300));
    QTRY_VERIFY(!gear->isHovering());

    SettingSheetContent* content = w.open();
    QVERIFY(content);
    QVERIFY(gear->showingAlert.value());
    QCOMPARE(gear->sheet()->size(), QSize(360, 330));
    QCOMPARE(content->topView()->geometry(), QRect(0, 0, 360, 160));
    QCOMPARE(content->alertView()->geometry(), QRect(0, 160, 360, 170));
    QCOMPARE(accessibleName(w.find<QWidget>("Close")), QStringLiteral("Close"));
    QCOMPARE(accessibleName(w.rowButton("DeviceIDRow", "Edit")), QStringLiteral("Edit"));
    QCOMPARE(accessibleName(w.nameField()), QStringLiteral("Name this mac. "));
    QVERIFY(w.close());
    QVERIFY(!gear->showingAlert.value());

    // Escape dismisses it too, and lowers the flag.
    content = w.open();
    QVERIFY(content);
    QTest::keyClick(gear->sheet(), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(gear->sheet() == nullptr, 5000);
    QVERIFY(!gear->showingAlert.value());
  }

  // The password row's cross and tick while the credential store answers nothing (its
  // daemon stopped): neither waits for the store, so the close button pressed meanwhile
  // closes the sheet after the action, not inside it, and nothing touches the closed view
  // when the store answers.
  void passwordActionsWhileTheStoreIsSlow() {
    QVERIFY(writeItem(StorageManager::kPasswordAccount, QStringLiteral("keep7")));
    QVERIFY(modelStarted());
    QVERIFY(pontabo::test::waitUntilAllEngineThreadsRun());
    Window w;
    QVERIFY(w.exposed());
    pontabo::test::PausedSecretService daemon;
    const auto closeAndResume = [&] {
      w.click("Close");
      daemon.resume();
    };

    // Edit, type, cross: the stored password again, at once.
    QVERIFY(w.open());
    QVERIFY(w.click("PasswordRow", "Edit"));
    Window::typeInto(w.passwordField(), QStringLiteral("X"));
    QVERIFY(daemon.pause());
    QString reverted;
    const QPointer<QLineEdit> field = w.passwordField();
    QVERIFY(!ranInside(
        [&] {
          w.click("PasswordRow", "Cross");
          reverted = field ? field->text() : QStringLiteral("(the field is gone)");
        },
        closeAndResume));
    QCOMPARE(reverted, QStringLiteral("keep7"));
    QTRY_VERIFY_WITH_TIMEOUT(w.gear()->sheet() == nullptr, 5000);
    QVERIFY(!w.gear()->showingAlert.value());
    QTest::qWait(500);  // the store's late answers, if any, reach nobody

    // Edit, type, tick: the engine has it at once, the store once it answers.
    QVERIFY(w.open());
    QVERIFY(w.click("PasswordRow", "Edit"));
    QTest::mouseClick(w.passwordField(), Qt::LeftButton);
    selectAll(w.passwordField());
    typeText(w.passwordField(), QStringLiteral("fast9"));
    QVERIFY(daemon.pause());
    QString sent;
    QVERIFY(!ranInside(
        [&] {
          w.click("PasswordRow", "Tick");
          sent = CppWrapper().GetPassword();
        },
        closeAndResume));
    QCOMPARE(sent, QStringLiteral("fast9"));
    QTRY_VERIFY_WITH_TIMEOUT(w.gear()->sheet() == nullptr, 5000);
    QVERIFY(!w.gear()->showingAlert.value());
    QTRY_COMPARE_WITH_TIMEOUT(storedPasswordItem(),
                              std::optional<QString>(QStringLiteral("fast9")), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(PreViewModel::shared().deletion().storedPassword(),
                              QStringLiteral("fast9"), 30000);
    QVERIFY(w.open());
    QCOMPARE(w.passwordField()->text(), QStringLiteral("fast9"));
  }

  // A second press on the gear while the store is slow: whatever the two presses leave, the
  // sheet is open exactly while the gear's flag is raised, and later presses open it again.
  void gearPressedTwiceWhileTheStoreIsSlow() {
    QVERIFY(writeItem(StorageManager::kPasswordAccount, QStringLiteral("gear1")));
    QVERIFY(modelStarted());
    Window w;
    QVERIFY(w.exposed());
    SettingButton* gear = w.gear();
    pontabo::test::PausedSecretService daemon;
    QVERIFY(daemon.pause());
    ranInside([&] { QTest::mouseClick(gear, Qt::LeftButton); },
              [&] {
                QTest::mouseClick(gear, Qt::LeftButton);
                daemon.resume();
              });
    QTest::qWait(500);
    const auto sheetShown = [&] { return gear->sheet() != nullptr && gear->sheet()->isVisible(); };
    QCOMPARE(sheetShown(), gear->showingAlert.value());
    if (gear->showingAlert.value()) QVERIFY(w.close());

    QVERIFY(w.open());
    QCOMPARE(w.passwordField()->text(), QStringLiteral("gear1"));
    QVERIFY(w.close());
    QVERIFY(w.open());
    QTest::keyClick(gear->sheet(), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(gear->sheet() == nullptr, 5000);
    QVERIFY(!gear->showingAlert.value());
    QVERIFY(w.open());
    QVERIFY(gear->showingAlert.value());
    QVERIFY(w.close());
  }

  // The sheet opened before the store has answered at start: the field takes the stored
  // password when it comes, and the box the stored flag, unless the row is being edited.
  void sheetOpenedBeforeTheStoreAnswered() {
    QVERIFY(writeItem(StorageManager::kPasswordAccount, QStringLiteral("late3")));
    StorageManager().userDefaults.setValue(StorageKey::kAllowDelete, true);
    StorageManager().userDefaults.sync();
    pontabo::test::PausedSecretService daemon;
    QVERIFY(daemon.pause());
    PreViewModel::shared();
    Window w;
    QVERIFY(w.exposed());
    QVERIFY(w.open());
    auto* box = w.find<TickBox>("AllowDeleteTick");
    QCOMPARE(w.passwordField()->text(), QString());
    QVERIFY(!box->isChecked());
    QVERIFY(w.close());
    QVERIFY(w.open());
    box = w.find<TickBox>("AllowDeleteTick");
    daemon.resume();
    QTRY_COMPARE_WITH_TIMEOUT(w.passwordField()->text(), QStringLiteral("late3"), 30000);
    QVERIFY(box->isChecked());
    QCOMPARE(CppWrapper().IsDeletable(), true);
  }

  // A locked keyring at start: deleting is off for the run, and the box says so (unticked,
  // though "allowed" is stored), the password field is empty. Committing a password gives
  // the engine a password, and deleting follows the stored flag again: the box ticks.
  void lockedKeyringAtStart() {
    QVERIFY(writeItem(StorageManager::kPasswordAccount, QStringLiteral("real1")));
    StorageManager().userDefaults.setValue(StorageKey::kAllowDelete, true);
    StorageManager().userDefaults.sync();
    QVERIFY(pontabo::test::lockDefaultCollection());
    QVERIFY(modelStarted());
    QVERIFY(PreViewModel::shared().deletion().passwordUnreadable());
    QCOMPARE(CppWrapper().IsDeletable(), false);
    Window w;
    QVERIFY(w.exposed());
    QVERIFY(w.open());
    auto* box = w.find<TickBox>("AllowDeleteTick");
    QVERIFY(!box->isChecked());
    QCOMPARE(w.passwordField()->text(), QString());
    QVERIFY(StorageManager().allowDelete());

    QVERIFY(w.click("PasswordRow", "Edit"));
    Window::typeInto(w.passwordField(), QStringLiteral("new5"));
    QVERIFY(w.click("PasswordRow", "Tick"));
    QCOMPARE(CppWrapper().GetPassword(), QStringLiteral("new5"));
    QCOMPARE(CppWrapper().IsDeletable(), true);
    QVERIFY(box->isChecked());
    const auto on = announcementWhere(
        [](const Announcement& a) { return a.deletable == 1 && a.password == "new5"; });
    QVERIFY(on.has_value());

    // Unticked, deleting is off and stored so.
    QVERIFY(Window::clickButton(box));
    QVERIFY(!box->isChecked());
    QCOMPARE(CppWrapper().IsDeletable(), false);
    QVERIFY(!StorageManager().allowDelete());
    QVERIFY(w.close());
    QVERIFY(pontabo::test::unlockDefaultCollection("testpw"));
  }

  // Not a check: pictures of the sheet to look at, under PONTABO_SCREENSHOT_DIR.
  void screenshots() {
    QVERIFY(writeItem(StorageManager::kPasswordAccount, QStringLiteral("secret7")));
    StorageManager().userDefaults.setValue(StorageKey::kDeviceID, QStringLiteral("Study"));
    QVERIFY(modelStarted());
    QDir().mkpath(QStringLiteral(PONTABO_SCREENSHOT_DIR));
    auto save = [](const QPixmap& picture, const char* name) {
      return picture.save(QStringLiteral(PONTABO_SCREENSHOT_DIR "/%1.png").arg(QLatin1String(name)));
    };
    Window w;
    QVERIFY(w.exposed());
    QVERIFY(w.open());
    QVERIFY(save(w.gear()->sheet()->grab(), "settings_viewing"));

    QVERIFY(w.click("DeviceIDRow", "Edit"));
    QVERIFY(w.click("PasswordRow", "Edit"));
    Window::typeInto(w.nameField(), QStringLiteral(" Room"));
    QVERIFY(save(w.gear()->sheet()->grab(), "settings_both_editing"));
    QVERIFY(w.close());

    DeletionSettings& deletion = PreViewModel::shared().deletion();
    deletion.commitPassword(QString());
    QTRY_COMPARE_WITH_TIMEOUT(deletion.storedPassword(), QString(), 30000);
    QVERIFY(w.open());
    QVERIFY(Window::clickButton(w.find<TickBox>("AllowDeleteTick")));
    QTRY_VERIFY_WITH_TIMEOUT(w.alertView()->warningSheet() != nullptr, 5000);
    QWidget* warning = w.alertView()->warningSheet();
    QVERIFY(QTest::qWaitForWindowExposed(warning));
    QPixmap composed = w.gear()->sheet()->grab();
    {
      QPainter painter(&composed);
      painter.drawPixmap((composed.width() - warning->width()) / 2,
                         (composed.height() - warning->height()) / 2, warning->grab());
    }
    QVERIFY(save(warning->grab(), "settings_warning"));
    QVERIFY(save(composed, "settings_warning_over_sheet"));
    QVERIFY(Window::clickButton(warning->findChild<QAbstractButton*>(QStringLiteral("Cancel"))));
    QTRY_VERIFY_WITH_TIMEOUT(w.alertView()->warningSheet() == nullptr, 5000);
    QVERIFY(w.close());

    PreViewModel::shared().newVersionAvail = true;
    QVERIFY(w.open());
    QVERIFY(save(w.gear()->sheet()->grab(), "settings_new_version"));
  }
};

PONTABO_WIDGET_TEST_MAIN(SettingsSheetTest)
#include "settings_sheet_test.moc"
