// The Add Server and Modify Server dialogs driven through their real fields and buttons, with
// the real engine (under netns-run, the credential store under run-with-keyring) behind the
// shared model; what the engine was told is read from a test headset's catalogue. One
// process per test function: the model exists once per process.

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "CppWrapper.h"
#include "add_type.h"
#include "dialog_test_support.h"
#include "dialogs/coding_pop_over_view.h"
#include "dialogs/server_types.h"
#include "dialogs/web_smb_alert_view_content.h"
#include "dialogs/web_smb_edit_view.h"
#include "engine_running.h"
#include "kit/hover_button.h"
#include "kit/model_state.h"
#include "model_test_helpers.h"
#include "pre_view_model.h"
#include "resource_adding.h"
#include "storage_manager.h"
#include "widget_test_main.h"

using namespace pontabo::ui;
using pontabo::test::SheetHost;
using pontabo::test::namesOf;
using pontabo::test::serverNamed;
using pontabo::test::toastText;
using pontabo::test::typeInto;

namespace {

// Goes through the type string that a record carries, AddType::kServer followed by the title, so
// the expected code comes from the same table that the records use. For "FTP" the result is 2, the
// number modifyMovesTheRecordToTheEnd expects from the engine.
int protocolOf(const QString& title) {
  return serverTypeOfRecord(AddType::kServer + title).protocolCode;
}

// The Add Server sheet for a type, opened as the window content opens it.
struct AddServer {
  // Holds the sheet for as long as this struct lives; dialog is a plain pointer into that sheet
  // and owns nothing, so it must not be used after host is gone.
  std::unique_ptr<SheetHost> host;
  WebSMBAlertViewContent* dialog = nullptr;

  // The host works on the state's modelArray itself, which is why a confirmed server can
  // afterwards be read from state. A null dialog means the sheet did not open with the expected
  // content, so tests check it before touching fields.
  AddServer(ModelState& state, const QString& title) {
    host = std::make_unique<pontabo::test::AddServerHost>(title, state.modelArray);
    dialog = host->open<WebSMBAlertViewContent>(QStringLiteral("WebSMBAlertViewContent"));
  }
  // Null when the sheet has no field of that name. domainsByType relies on this to see whether a
  // type offers a domain field.
  CustomTextField* field(const char* name) const {
    return dialog->findChild<CustomTextField*>(QLatin1String(name));
  }
  QAbstractButton* button(const char* name) const {
    return dialog->findChild<QAbstractButton*>(QLatin1String(name));
  }
  // Fills only the two fields that the sheet of each type has; port, domain and coding stay as the
  // sheet opened them. typeInto replaces what a field held: in tickLocksTheDefaultPort, 8445 typed
  // over 445 gives 8445.
  void fill(const QString& name, const QString& address) {
    typeInto(field("serverName"), name);
    typeInto(field("serverAddress"), address);
  }
};

// The Modify Server sheet of a record, opened as a server row opens it.
struct ModifyServer {
  std::unique_ptr<SheetHost> host;
  WebSMBEditView* dialog = nullptr;

  // The record is shared, not copied for the test: after a confirm, the caller's own pointer shows
  // the new values.
  ModifyServer(ModelState& state, const VideoListModelPtr& record) {
    host = std::make_unique<pontabo::test::ModifyServerHost>(record, state.modelArray);
    dialog = host->open<WebSMBEditView>(QStringLiteral("WebSMBEditView"));
  }
  CustomTextField* field(const char* name) const {
    return dialog->findChild<CustomTextField*>(QLatin1String(name));
  }
  QAbstractButton* button(const char* name) const {
    return dialog->findChild<QAbstractButton*>(QLatin1String(name));
  }
};

// A server registered with the engine and recorded as the Add Server dialog records it.
VideoListModelPtr registeredServer(const QString& title, const QString& name,
                                   const QString& address, const QString& port) {
  // The engine hands out the id and takes the port as a number, while the record keeps the port as
  // text. The new record is in neither the visible nor the stored list; a test that needs it there
  // puts it there. The coding is UTF-8 whatever the title, so an FTP record made here opens its
  // picker on UTF-8.
  const int id = CppWrapper().AddMediaServerWithiProtocolType(title, name, address, port.toInt(), {});
  return makeServerModel(name, address, AddType::kServer + title, {}, port,
                         QStringLiteral("UTF-8"), id);
}

// Reads the list back from storage, so a test can tell what was saved from what is merely shown in
// modelArray.
VideoList storedServers() { return StorageManager().loadResources(AddType::kServer); }

}  // namespace

// Each test compares up to four places that must agree after a confirm: the visible list in state,
// the shared model behind it, the stored list, and the engine's catalogue as a headset receives
// it. state and headset are made once in initTestCase and serve all rows of the function; init
// empties the two lists before each row.
class ServerDialogsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ModelState> state;
  // Made only after the engine's threads run, since it depends on the engine answering.
  std::unique_ptr<pontabo::test::CatalogueReader> headset;

  // What the catalogue says of the server with that name, once it says anything.
  std::optional<pontabo::test::DecodedServer> engineServer(const QString& name) {
    // The engine publishes a change some time after the click, so the catalogue is awaited until
    // the name turns up instead of being read once.
    const auto catalogue = headset->waitFor([&](const pontabo::test::DecodedCatalogue& c) {
      return serverNamed(c, name.toStdString()) != nullptr;
    });
    // Looked up again because the wait can end without the name; the caller then gets nullopt and
    // fails on has_value(). The server is returned by value, as the catalogue it was found in is
    // local to this function.
    const auto* server = serverNamed(catalogue, name.toStdString());
    if (!server) return std::nullopt;
    return *server;
  }

 private slots:
  // The order matters: settings are cleared before the shared model is first asked for, so that it
  // does not start from values left by another run, and the reader comes last, once the engine is
  // up.
  void initTestCase() {
    pontabo::test::clearSettings();
    state = std::make_unique<ModelState>(PreViewModel::shared());
    QVERIFY(pontabo::test::waitUntilAllEngineThreadsRun());
    headset = std::make_unique<pontabo::test::CatalogueReader>();
  }

  // Qt Test runs this before each test function and also before each data row. It empties the
  // visible and the stored list, but it does not remove servers from the engine, so those of
  // earlier rows can still be in the catalogue.
  void init() {
    state->currentPageIndex = 2;
    state->modelArray = VideoList{};
    StorageManager().saveResources({}, AddType::kServer);
  }

  // A row with a message is refused, and its storedPort and enginePort are not looked at. With
  // untick false the port field is left alone and typed is ignored.
  void portsAsTyped_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("untick");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");  // empty: accepted
    QTest::addColumn<QString>("storedPort");
    QTest::addColumn<int>("enginePort");
    // Two different refusals: the format message is for text that does not read as a whole number,
    // the number message for one that reads well but lies outside 1 to 65535.
    const QString format = QStringLiteral("Port format is not right.");
    const QString wrong = QStringLiteral("Port number is wrong.");
    // The record keeps the text as typed and the engine gets its value: "+21" is stored with its
    // sign and sent as 21, just as "0445" below is stored with its zero and sent as 445.
    QTest::newRow("plus") << "SMB" << true << "+21" << "" << "+21" << 21;
    QTest::newRow("blank") << "SMB" << true << " 21" << format << "" << 0;
    QTest::newRow("letter") << "SMB" << true << "21a" << format << "" << 0;
    QTest::newRow("sign") << "SMB" << true << "+" << format << "" << 0;
    // Twenty nines are digits only, but the value is too large even for a 64-bit integer. It
    // therefore counts as unreadable and gets the format message, unlike 65536, which reads well
    // and is merely too high.
    QTest::newRow("nines") << "SMB" << true << QString(20, u'9') << format << "" << 0;
    QTest::newRow("zero") << "SFTP" << true << "0" << wrong << "" << 0;
    // The minus sign is read as part of the number, so -5 is a range error and not a format error.
    QTest::newRow("minus") << "SFTP" << true << "-5" << wrong << "" << 0;
    QTest::newRow("above") << "SFTP" << true << "65536" << wrong << "" << 0;
    QTest::newRow("top") << "WebDAV" << true << "65535" << "" << "65535" << 65535;
    QTest::newRow("zeros") << "SMB" << true << "0445" << "" << "0445" << 445;
    // In Add Server an emptied port is not an error: the default of the type is used, here 443.
    // Modify Server refuses the same input, see failedChecksKeepTheDialog_data.
    QTest::newRow("emptied") << "WebDAVS" << true << "" << "" << "443" << 443;
    QTest::newRow("ticked") << "FTP" << false << "" << "" << "21" << 21;
  }

  void portsAsTyped() {
    QFETCH(QString, title);
    QFETCH(bool, untick);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, storedPort);
    QFETCH(int, enginePort);
    // The row's tag makes the name unique, for example port-plus, so engineServer cannot find a
    // server left in the engine by an earlier row.
    const QString name = QStringLiteral("port-") + QLatin1String(QTest::currentDataTag());

    AddServer add(*state, title);
    QVERIFY(add.dialog);
    add.fill(name, QStringLiteral("192.0.2.50"));
    // The tick must come off first: while it is on, the port field is disabled and takes no
    // typing.
    if (untick) {
      QTest::mouseClick(add.button("defaultPortTick"), Qt::LeftButton);
      typeInto(add.field("port"), typed);
    }
    QTest::mouseClick(add.button("confirmButton"), Qt::LeftButton);

    // A refusal must leave everything as it was: the sheet open, the typed text in its fields, and
    // both lists empty as init left them.
    if (!message.isEmpty()) {
      QCOMPARE(toastText(add.dialog), message);
      QVERIFY(add.host->presented);
      QCOMPARE(add.field("port")->lineEdit()->text(), typed);
      QCOMPARE(add.field("serverName")->lineEdit()->text(), name);
      QVERIFY(state->modelArray.value().isEmpty());
      QVERIFY(storedServers().isEmpty());
      return;
    }
    // The flag falls during the click itself, but the sheet goes away later from the event loop,
    // hence the plain check here and the polled one after it.
    QVERIFY(!add.host->presented);
    QTRY_VERIFY(!add.host->sheet());
    QCOMPARE(state->modelArray.value().size(), 1);
    const VideoListModelPtr record = state->modelArray.value().last();
    // Confirming through the state must also change the shared model; comparing the lists shows
    // that both hold the same record.
    QCOMPARE(PreViewModel::shared().modelArray(), state->modelArray.value());
    QCOMPARE(record->name, name);
    QCOMPARE(record->port, storedPort);
    QCOMPARE(record->type, AddType::kServer + title);
    QCOMPARE(record->imageName, serverImageName(record->type));
    // Ids from 0 up come from a successful registration; a refused server is recorded with -1, as
    // lineBreaksAreRemoved shows.
    QVERIFY(record->lID >= 0);
    const VideoList stored = storedServers();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.last()->port, storedPort);
    // The id is stored along with the record, so the stored server still refers to the engine's
    // entry.
    QCOMPARE(stored.last()->lID, record->lID);
    const auto server = engineServer(name);
    QVERIFY(server.has_value());
    QCOMPARE(server->port, enginePort);
    QCOMPARE(server->protocol, protocolOf(title));
    QCOMPARE(server->url, std::string("192.0.2.50"));
  }

  // While the tick is on, the port is the type's default and locked. Taking it off only unlocks
  // the field and keeps its text; putting it on overwrites whatever was typed.
  void tickLocksTheDefaultPort() {
    AddServer add(*state, QStringLiteral("SMB"));
    QVERIFY(add.dialog);
    CustomTextField* port = add.field("port");
    auto* tick = qobject_cast<HoverImageButton*>(add.button("defaultPortTick"));
    QVERIFY(tick);
    QCOMPARE(port->lineEdit()->text(), QStringLiteral("445"));
    QVERIFY(!port->isEnabled());
    QVERIFY(tick->isChecked());
    QCOMPARE(tick->shownImage(), QStringLiteral("tick"));

    QTest::mouseClick(tick, Qt::LeftButton);
    QVERIFY(port->isEnabled());
    QVERIFY(!tick->isChecked());
    QCOMPARE(tick->shownImage(), QStringLiteral("notick"));
    QCOMPARE(port->lineEdit()->text(), QStringLiteral("445"));
    typeInto(port, QStringLiteral("8445"));
    // The dialog's port property follows the field with each edit, without waiting for a confirm.
    QCOMPARE(add.dialog->port.value(), QStringLiteral("8445"));

    // Ticking again throws away the typed 8445 and brings back 445.
    QTest::mouseClick(tick, Qt::LeftButton);
    QCOMPARE(port->lineEdit()->text(), QStringLiteral("445"));
    QVERIFY(!port->isEnabled());
    QVERIFY(tick->isChecked());

    // Modify Server opens with the tick off on the record's port; ticking puts the default.
    const VideoListModelPtr record = registeredServer(
        QStringLiteral("WebDAV"), QStringLiteral("Dav"), QStringLiteral("dav.lan"), QStringLiteral("8080"));
    // The record is in neither list, which is enough here because this sheet is never confirmed.
    ModifyServer edit(*state, record);
    CustomTextField* editPort = edit.field("port");
    QCOMPARE(editPort->lineEdit()->text(), QStringLiteral("8080"));
    QVERIFY(editPort->isEnabled());
    QTest::mouseClick(edit.button("defaultPortTick"), Qt::LeftButton);
    QCOMPARE(editPort->lineEdit()->text(), QStringLiteral("80"));
    QVERIFY(!editPort->isEnabled());
    // Taking the tick off does not bring back the record's 8080: the field goes 8080, 80, 80.
    QTest::mouseClick(edit.button("defaultPortTick"), Qt::LeftButton);
    QCOMPARE(editPort->lineEdit()->text(), QStringLiteral("80"));
    QVERIFY(editPort->isEnabled());
  }

  // The rows also fix the order of the checks, since only one message is shown for input with
  // several mistakes.
  void failedChecksKeepTheDialog_data() {
    QTest::addColumn<bool>("modify");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");  // Modify only
    QTest::addColumn<QString>("message");
    const QString noName = QStringLiteral("Server name cannot be empty.");
    const QString noAddress = QStringLiteral("IPv4 or server name\n cannot be empty.");
    QTest::newRow("add, no name") << false << "" << "nas" << "" << noName;
    // Both fields are empty and the name is reported, so the name is checked before the address.
    QTest::newRow("add, no name or address") << false << "" << "" << "" << noName;
    QTest::newRow("add, no address") << false << "Films" << "" << "" << noAddress;
    QTest::newRow("modify, no name") << true << "" << "nas" << "445" << noName;
    QTest::newRow("modify, no address") << true << "Films" << "" << "445" << noAddress;
    QTest::newRow("modify, no port") << true << "Films" << "nas" << ""
                                     << QStringLiteral("Port cannot be empty.");
    // A blank inside the number is not skipped: "4 45" is refused and not read as 445.
    QTest::newRow("modify, port format") << true << "Films" << "nas" << "4 45"
                                         << QStringLiteral("Port format is not right.");
    QTest::newRow("modify, port number") << true << "Films" << "nas" << "70000"
                                         << QStringLiteral("Port number is wrong.");
  }

  void failedChecksKeepTheDialog() {
    QFETCH(bool, modify);
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(QString, message);
    // An existing server in both lists gives the test something that a failed confirm could
    // wrongly change, in the Add case as well.
    const VideoListModelPtr record =
        registeredServer(QStringLiteral("WebDAVS"), QStringLiteral("Old"), QStringLiteral("old.lan"),
                         QStringLiteral("443"));
    state->modelArray = VideoList{record};
    StorageManager().saveResources({record}, AddType::kServer);
    // The raw stored text is compared, not the loaded records, so a change in any saved field or
    // in the order would show.
    const QString storedBefore =
        StorageManager().userDefaults.value(StorageKey::kServers).toString();

    // dialog and host are common views of whichever sheet is opened, so one set of checks serves
    // both; add and edit own the sheets and keep them alive to the end of the test.
    QWidget* dialog = nullptr;
    std::unique_ptr<AddServer> add;
    std::unique_ptr<ModifyServer> edit;
    SheetHost* host = nullptr;
    if (modify) {
      edit = std::make_unique<ModifyServer>(*state, record);
      dialog = edit->dialog;
      host = edit->host.get();
      typeInto(edit->field("serverName"), name);
      typeInto(edit->field("serverAddress"), address);
      typeInto(edit->field("port"), port);
    } else {
      add = std::make_unique<AddServer>(*state, QStringLiteral("WebDAVS"));
      dialog = add->dialog;
      host = add->host.get();
      add->fill(name, address);
    }
    QVERIFY(dialog);
    // No toast may be up before the click, otherwise the message compared below could not be put
    // down to this confirm.
    QVERIFY(!toastText(dialog));
    QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("confirmButton")),
                      Qt::LeftButton);
    QCOMPARE(toastText(dialog), message);
    // The flag and the real window are checked separately, as the flag alone would not show that
    // the sheet is still on screen.
    QVERIFY(host->presented);
    QVERIFY(dialog->window()->isVisible());
    const auto* nameField = dialog->findChild<CustomTextField*>(QStringLiteral("serverName"));
    const auto* addressField = dialog->findChild<CustomTextField*>(QStringLiteral("serverAddress"));
    QCOMPARE(nameField->lineEdit()->text(), name);
    QCOMPARE(addressField->lineEdit()->text(), address);
    QCOMPARE(state->modelArray.value(), VideoList{record});
    QCOMPARE(record->name, QStringLiteral("Old"));
    QCOMPARE(StorageManager().userDefaults.value(StorageKey::kServers).toString(), storedBefore);
    // The toast fades by itself and lowers its flag.
    QTRY_VERIFY_WITH_TIMEOUT(!toastText(dialog), 4000);
  }

  // Both sheets keep typed text in the dialog until a confirm, so cancelling has nothing to undo
  // in the record, the list or the storage.
  void cancelChangesNothing() {
    const VideoListModelPtr record =
        registeredServer(QStringLiteral("SMB"), QStringLiteral("Keep"), QStringLiteral("keep.lan"),
                         QStringLiteral("445"));
    state->modelArray = VideoList{record};
    StorageManager().saveResources({record}, AddType::kServer);
    const QString storedBefore =
        StorageManager().userDefaults.value(StorageKey::kServers).toString();

    AddServer add(*state, QStringLiteral("SMB"));
    add.fill(QStringLiteral("New"), QStringLiteral("new.lan"));
    QTest::mouseClick(add.button("cancelButton"), Qt::LeftButton);
    QVERIFY(!add.host->presented);

    ModifyServer edit(*state, record);
    typeInto(edit.field("serverName"), QStringLiteral("Changed"));
    QTest::mouseClick(edit.button("cancelButton"), Qt::LeftButton);
    QVERIFY(!edit.host->presented);

    QCOMPARE(state->modelArray.value(), VideoList{record});
    QCOMPARE(record->name, QStringLiteral("Keep"));
    QCOMPARE(StorageManager().userDefaults.value(StorageKey::kServers).toString(), storedBefore);
    // Opening again starts from the record, not from what was typed.
    ModifyServer again(*state, record);
    QCOMPARE(again.field("serverName")->lineEdit()->text(), QStringLiteral("Keep"));
  }

  void lineBreaksAreRemoved() {
    {
      AddServer add(*state, QStringLiteral("SFTP"));
      add.fill(QStringLiteral("Living\nRoom"), QStringLiteral("192.0.2.\r\n60"));
      // Before the confirm the dialog still holds the break.
      QCOMPARE(add.dialog->serverName.value(), QStringLiteral("Living\nRoom"));
      QTest::mouseClick(add.button("confirmButton"), Qt::LeftButton);
      QVERIFY(!add.host->presented);
    }
    // New records are appended, so the one just added is the last.
    const VideoListModelPtr joined = state->modelArray.value().last();
    QCOMPARE(joined->name, QStringLiteral("LivingRoom"));
    QCOMPARE(joined->address, QStringLiteral("192.0.2.60"));
    const auto server = engineServer(QStringLiteral("LivingRoom"));
    QVERIFY(server.has_value());
    QCOMPARE(server->url, std::string("192.0.2.60"));

    // Only line breaks: the checks pass (they look at the text as typed), the name is stored
    // empty and the engine gets the empty address, which it refuses with -1.
    {
      AddServer add(*state, QStringLiteral("SFTP"));
      add.fill(QStringLiteral("\n\n"), QStringLiteral("\r\n"));
      QTest::mouseClick(add.button("confirmButton"), Qt::LeftButton);
      QVERIFY(!add.host->presented);
    }
    const VideoListModelPtr empty = state->modelArray.value().last();
    // The server that the engine refused is recorded all the same, as a second entry with id -1,
    // both in the visible and in the stored list.
    QCOMPARE(state->modelArray.value().size(), 2);
    QCOMPARE(empty->name, QString());
    QCOMPARE(empty->address, QString());
    QCOMPARE(empty->lID, -1);
    QCOMPARE(storedServers().last()->name, QString());
    QCOMPARE(storedServers().last()->lID, -1);

    // Modify writes the record without line breaks; its fields keep theirs.
    ModifyServer edit(*state, joined);
    // joined still points to the first record, so the result of the edit can be read from it
    // wherever it now stands in the list.
    typeInto(edit.field("serverName"), QStringLiteral("Study\r\nRoom"));
    QTest::mouseClick(edit.button("confirmButton"), Qt::LeftButton);
    QVERIFY(!edit.host->presented);
    QCOMPARE(joined->name, QStringLiteral("StudyRoom"));
    QCOMPARE(edit.dialog->serverName.value(), QStringLiteral("Study\r\nRoom"));
    QVERIFY(engineServer(QStringLiteral("StudyRoom")).has_value());
  }

  // What ends up in domain depends on the type: SMB takes the typed text, FTP repeats the name of
  // the chosen coding, and the other three leave it empty. Only FTP can change the coding; the
  // rest are recorded with UTF-8.
  void domainsByType_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("typedDomain");  // SMB only
    QTest::addColumn<QString>("picked");       // FTP only
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("coding");
    QTest::newRow("SMB") << "SMB" << "WORKGROUP" << "" << "WORKGROUP" << "UTF-8";
    QTest::newRow("FTP, GBK") << "FTP" << "" << "GBK" << "GBK" << "GBK";
    QTest::newRow("FTP, Shift_JIS") << "FTP" << "" << "Shift_JIS" << "Shift_JIS" << "Shift_JIS";
    // Without a pick, FTP uses the coding the picker opens on, so UTF-8 lands in domain too.
    QTest::newRow("FTP, as opened") << "FTP" << "" << "" << "UTF-8" << "UTF-8";
    QTest::newRow("SFTP") << "SFTP" << "" << "" << "" << "UTF-8";
    QTest::newRow("WebDAV") << "WebDAV" << "" << "" << "" << "UTF-8";
    QTest::newRow("WebDAVS") << "WebDAVS" << "" << "" << "" << "UTF-8";
  }

  void domainsByType() {
    QFETCH(QString, title);
    QFETCH(QString, typedDomain);
    QFETCH(QString, picked);
    QFETCH(QString, domain);
    QFETCH(QString, coding);
    const QString name = QStringLiteral("domain-") + QLatin1String(QTest::currentDataTag());

    AddServer add(*state, title);
    QVERIFY(add.dialog);
    // The domain field exists for SMB alone and the coding picker for FTP alone; for other types
    // the lookups give null.
    QCOMPARE(add.field("domain") != nullptr, title == QStringLiteral("SMB"));
    auto* picker = add.dialog->findChild<CodingPopOverView*>();
    QCOMPARE(picker != nullptr, title == QStringLiteral("FTP"));
    add.fill(name, QStringLiteral("192.0.2.70"));
    // The two conditions also keep the test from using a field or picker that the sheet of this
    // type does not have.
    if (!typedDomain.isEmpty()) typeInto(add.field("domain"), typedDomain);
    if (!picked.isEmpty()) {
      QVERIFY(pontabo::test::pickCoding(picker, picked));
      QCOMPARE(picker->text(), picked);
    }
    QTest::mouseClick(add.button("confirmButton"), Qt::LeftButton);
    QVERIFY(!add.host->presented);

    const VideoListModelPtr record = state->modelArray.value().last();
    QCOMPARE(record->domain, domain);
    QCOMPARE(record->coding, coding);
    QCOMPARE(storedServers().last()->domain, domain);
    QCOMPARE(storedServers().last()->coding, coding);
    const auto server = engineServer(name);
    QVERIFY(server.has_value());
    // The engine has no separate check for the coding here: for FTP it is seen in the domain, for
    // example Shift_JIS.
    QCOMPARE(QString::fromStdString(server->domain), domain);
  }

  // Edits the middle one of three servers, so that a move to the end can be told from staying in
  // place.
  void modifyMovesTheRecordToTheEnd() {
    const VideoList three{
        registeredServer(QStringLiteral("SMB"), QStringLiteral("One"), QStringLiteral("one.lan"),
                         QStringLiteral("445")),
        registeredServer(QStringLiteral("FTP"), QStringLiteral("Two"), QStringLiteral("two.lan"),
                         QStringLiteral("21")),
        registeredServer(QStringLiteral("WebDAV"), QStringLiteral("Three"),
                         QStringLiteral("three.lan"), QStringLiteral("80"))};
    state->modelArray = three;
    StorageManager().saveResources(three, AddType::kServer);
    const VideoListModelPtr second = three.at(1);
    const qint64 id = second->lID;
    // Waits until the old name has reached the catalogue. Without this, its absence at the end
    // could merely mean that it had never been published.
    QVERIFY(engineServer(QStringLiteral("Two")).has_value());

    ModifyServer edit(*state, second);
    QVERIFY(edit.dialog);
    QCOMPARE(edit.dialog->window()->size(), QSize(360, 360));
    // The form shows the record, the tick off and the port editable.
    QCOMPARE(edit.field("serverName")->lineEdit()->text(), QStringLiteral("Two"));
    QCOMPARE(edit.field("serverAddress")->lineEdit()->text(), QStringLiteral("two.lan"));
    QCOMPARE(edit.field("port")->lineEdit()->text(), QStringLiteral("21"));
    QVERIFY(edit.field("port")->isEnabled());
    QVERIFY(!edit.button("defaultPortTick")->isChecked());
    auto* picker = edit.dialog->findChild<CodingPopOverView*>();
    QVERIFY(picker);
    QCOMPARE(picker->text(), QStringLiteral("UTF-8"));

    typeInto(edit.field("serverName"), QStringLiteral("Second server"));
    typeInto(edit.field("serverAddress"), QStringLiteral("192.0.2.80"));
    typeInto(edit.field("port"), QStringLiteral("2121"));
    QVERIFY(pontabo::test::pickCoding(picker, QStringLiteral("Big5")));
    // The spy is connected before the click because the signal comes during it; the count of
    // exactly 1 rules out a second report for the same confirm.
    QSignalSpy changed(edit.dialog, &WebSMBEditView::recordChanged);
    QTest::mouseClick(edit.button("confirmButton"), Qt::LeftButton);
    QVERIFY(!edit.host->presented);
    QCOMPARE(changed.count(), 1);

    // The very record, changed in place, at the end of the visible and the stored list.
    QCOMPARE(state->modelArray.value(), (VideoList{three.at(0), three.at(2), second}));
    QCOMPARE(PreViewModel::shared().modelArray(), state->modelArray.value());
    QCOMPARE(second->name, QStringLiteral("Second server"));
    QCOMPARE(second->address, QStringLiteral("192.0.2.80"));
    QCOMPARE(second->port, QStringLiteral("2121"));
    QCOMPARE(second->coding, QStringLiteral("Big5"));
    // The domain follows the newly picked coding, as it does when an FTP server is added.
    QCOMPARE(second->domain, QStringLiteral("Big5"));
    // The id survives the edit although name, address and port all change, so whatever refers to
    // the server by id still finds it.
    QCOMPARE(second->lID, id);
    const VideoList stored = storedServers();
    QCOMPARE(namesOf(stored), (QStringList{QStringLiteral("One"), QStringLiteral("Three"),
                                           QStringLiteral("Second server")}));
    QCOMPARE(stored.last()->port, QStringLiteral("2121"));
    QCOMPARE(stored.last()->lID, id);

    // Waiting for the new name comes first: it makes sure that the catalogue read below dates from
    // after the change.
    const auto server = engineServer(QStringLiteral("Second server"));
    QVERIFY(server.has_value());
    QCOMPARE(server->url, std::string("192.0.2.80"));
    QCOMPARE(server->port, 2121);
    QCOMPARE(server->domain, std::string("Big5"));
    // The protocol code of FTP; the edit must not alter the type.
    QCOMPARE(server->protocol, 2);
    // The condition accepts whatever catalogue there is. As the new name has already been seen,
    // the old one must be gone: the entry was changed, not added a second time.
    QCOMPARE(serverNamed(headset->waitFor([](const auto&) { return true; }), "Two"), nullptr);
  }
};

// The .moc include after this is needed because the Q_OBJECT class is defined in a .cpp file, and
// it has to come after the class.
PONTABO_WIDGET_TEST_MAIN(ServerDialogsTest)
#include "server_dialogs_test.moc"
