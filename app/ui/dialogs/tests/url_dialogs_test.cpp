// ADD URL and Edit URL typed into through the real editor and pressed through the real
// buttons, with the real engine (under netns-run, the credential store under
// run-with-keyring) behind the shared model; a test headset's catalogue shows which URLs the
// engine holds. One process per test function.

#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <memory>

#include "CppWrapper.h"
#include "add_type.h"
#include "dialog_test_support.h"
#include "dialogs/url_alert_view_content.h"
#include "dialogs/url_edit_view.h"
#include "dialogs/url_text_editor.h"
#include "engine_running.h"
#include "kit/model_state.h"
#include "model_test_helpers.h"
#include "pre_view_model.h"
#include "resource_adding.h"
#include "storage_manager.h"
#include "widget_test_main.h"

using namespace pontabo::ui;
using pontabo::test::SheetHost;
using pontabo::test::addressesOf;
using pontabo::test::toastText;

namespace {

// The tests compare both texts with the toast word for word, so new wording in the dialogs has to
// be repeated here.
const QString kIrregular = QStringLiteral("Irregular URL");
const QString kExists = QStringLiteral("Resource already exists");

// Replaces the editor's text by typing `lines`, pressing Return between them. A text that a
// keyboard cannot type here, or that begins with a line break, is pasted, as it would come.
void typeLines(URLTextEditor* editor, const QStringList& lines) {
  QTextEdit* edit = editor->editor();
  // The click puts the focus and the cursor in the editor as a user would. Select all and
  // Backspace then clear what an earlier call or the opened record left there, so the new text is
  // not mixed with it.
  QTest::mouseClick(edit->viewport(), Qt::LeftButton);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Backspace);
  const QString whole = lines.join(u'\n');
  // The whole text is pasted if a single character lies outside ASCII, such as é (0xE9), or if the
  // first line is empty: {"", "x"} joins to a text that starts with a line break. An empty list
  // joins to an empty text, takes the typing path, and leaves the editor cleared.
  if (whole.startsWith(u'\n') ||
      !std::all_of(whole.begin(), whole.end(), [](QChar c) { return c.unicode() < 0x80; })) {
    QGuiApplication::clipboard()->setText(whole);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    return;
  }
  // Return goes between lines only, so n lines give n-1 breaks. An empty last line therefore
  // leaves a trailing break: {"x", ""} becomes x and one Return.
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i > 0) QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, lines.at(i));
  }
}

// Holds one opened dialog together with the host it was opened from. The tests still read the
// dialog after its host reports it as no longer presented, so this object must stay in scope until
// the last check on the dialog.
template <typename Dialog>
struct OpenURLDialog {
  std::unique_ptr<SheetHost> host;
  Dialog* dialog = nullptr;
  explicit OpenURLDialog(std::unique_ptr<SheetHost> opened) : host(std::move(opened)) {
    // The dialog is opened by its bare class name: a qualified name such as ns::Type is cut to
    // Type, the part after its last colon.
    dialog = host->template open<Dialog>(QString::fromLatin1(Dialog::staticMetaObject.className())
                                             .section(u':', -1));
  }
  URLTextEditor* editor() const { return dialog->template findChild<URLTextEditor*>(); }
  // Looks the button up by its object name anywhere below the dialog, so renaming a button in the
  // dialogs breaks these tests at run time, not at compile time.
  void press(const char* button) const {
    QTest::mouseClick(dialog->template findChild<QAbstractButton*>(QLatin1String(button)),
                      Qt::LeftButton);
  }
};

// The comparison is exact and in UTF-8: two spellings of é, or a line break more, count as
// different URLs.
bool holds(const pontabo::test::DecodedCatalogue& catalogue, const QString& url) {
  return std::find(catalogue.urls.begin(), catalogue.urls.end(), url.toStdString()) !=
         catalogue.urls.end();
}

// The raw settings value, not the decoded list. Comparing it before and after a step shows that
// the step left the stored text as it was; an unset key reads as an empty string.
QString storedURLs() { return StorageManager().userDefaults.value(StorageKey::kNetURLs).toString(); }

}  // namespace

class URLDialogsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ModelState> state;
  std::unique_ptr<pontabo::test::CatalogueReader> headset;

  OpenURLDialog<URLAlertViewContent> addURL() {
    return OpenURLDialog<URLAlertViewContent>(
        std::make_unique<pontabo::test::AddURLHost>(state->modelArray));
  }
  OpenURLDialog<URLEditView> editURL(const VideoListModelPtr& record) {
    return OpenURLDialog<URLEditView>(std::make_unique<pontabo::test::EditURLHost>(record));
  }
  // Waits until the engine's catalogue holds (or no longer holds) the URL.
  bool engineHolds(const QString& url, bool held = true) {
    // The predicate also serves for absence: with held false it is met once the URL is gone. The
    // returned catalogue is tested again, so one that does not meet the condition gives false.
    return holds(headset->waitFor([&](const auto& c) { return holds(c, url) == held; }), url) == held;
  }

 private slots:
  void initTestCase() {
    // Settings are cleared before the model state is built, so it cannot start from values left by
    // an earlier run. The catalogue reader comes last, once the engine's threads run.
    pontabo::test::clearSettings();
    state = std::make_unique<ModelState>(PreViewModel::shared());
    QVERIFY(pontabo::test::waitUntilAllEngineThreadsRun());
    headset = std::make_unique<pontabo::test::CatalogueReader>();
  }

  // QTest calls this before each test function and each data row, so a test that needs records
  // must put them into both the model's list and the stored list itself.
  void init() {
    state->currentPageIndex = 1;
    state->modelArray = VideoList{};
    StorageManager().saveResources({}, AddType::kURL);
  }

  void refusedURLs_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("message");
    const auto lines = [](std::initializer_list<const char*> texts) {
      QStringList list;
      for (const char* text : texts) list << QString::fromUtf8(text);
      return list;
    };
    // The same visible name in two encodings: é as the single character U+00E9, and e followed by
    // the combining accent U+0301. The dot after each escape also ends it, as a hex digit there
    // would be read as part of it.
    const QString cafe = QString::fromUtf8("http://192.0.2.9/caf\xC3\xA9.mp4");          // é
    const QString cafeApart = QString::fromUtf8("http://192.0.2.9/cafe\xCC\x81.mp4");    // e + ́
    QTest::newRow("capitals") << "" << lines({"HTTP://192.0.2.9/a.mp4"}) << kIrregular;
    QTest::newRow("blank first") << "" << lines({" http://192.0.2.9/a.mp4"}) << kIrregular;
    QTest::newRow("line break first") << "" << lines({"", "http://192.0.2.9/a.mp4"}) << kIrregular;
    QTest::newRow("empty") << "" << QStringList{} << kIrregular;
    QTest::newRow("stored") << "http://192.0.2.9/s.mp4" << lines({"http://192.0.2.9/s.mp4"}) << kExists;
    // The two texts differ as plain strings, so this row passes only if the dialog treats
    // canonically equal spellings as the same URL.
    QTest::newRow("stored, composed otherwise") << cafe << QStringList{cafeApart} << kExists;
    // Differs from the stored URL only in the case of the scheme, and must get the message about
    // its form, not the one about a duplicate.
    QTest::newRow("capitals before stored") << "http://192.0.2.9/s.mp4"
                                            << lines({"HTTP://192.0.2.9/s.mp4"}) << kIrregular;
  }

  void refusedURLs() {
    QFETCH(QString, stored);
    QFETCH(QStringList, typed);
    QFETCH(QString, message);
    // Only the stored list is filled while the model's list stays empty, so the rows that expect a
    // duplicate show that the check does not depend on the model's list.
    if (!stored.isEmpty()) StorageManager().saveResources({makeURLModel(stored)}, AddType::kURL);
    const QString storedBefore = storedURLs();

    auto add = addURL();
    QVERIFY(add.dialog);
    typeLines(add.editor(), typed);
    QCOMPARE(add.dialog->URLStr.value(), typed.join(u'\n'));
    add.press("confirmButton");
    QCOMPARE(toastText(add.dialog), message);
    QVERIFY(add.host->presented);
    // A refusal must leave the input alone, line breaks included, so the user can correct it.
    QCOMPARE(add.dialog->URLStr.value(), typed.join(u'\n'));
    QCOMPARE(add.editor()->editor()->toPlainText(), typed.join(u'\n'));
    QVERIFY(state->modelArray.value().isEmpty());
    QCOMPARE(storedURLs(), storedBefore);
  }

  void addedURLsAreJoinedAndAppended() {
    const VideoListModelPtr first = makeURLModel(QStringLiteral("http://192.0.2.9/first.mp4"));
    state->modelArray = VideoList{first};
    StorageManager().saveResources({first}, AddType::kURL);

    // Typed over two lines: one URL, the parts joined without a blank, at the end.
    {
      auto add = addURL();
      typeLines(add.editor(), {QStringLiteral("http://192.0.2.9/"), QStringLiteral("b.mp4")});
      add.press("confirmButton");
      QVERIFY(!add.host->presented);
      // Confirming writes the joined text back to the dialog's value, whereas the edit dialog
      // below keeps its line break.
      QCOMPARE(add.dialog->URLStr.value(), QStringLiteral("http://192.0.2.9/b.mp4"));
    }
    const QStringList two{QStringLiteral("http://192.0.2.9/first.mp4"),
                          QStringLiteral("http://192.0.2.9/b.mp4")};
    QCOMPARE(addressesOf(state->modelArray.value()), two);
    QCOMPARE(PreViewModel::shared().modelArray(), state->modelArray.value());
    const VideoListModelPtr added = state->modelArray.value().last();
    QCOMPARE(added->name, added->address);
    QCOMPARE(added->type, AddType::kURL);
    QVERIFY(added->lID >= 0);
    QCOMPARE(addressesOf(StorageManager().loadResources(AddType::kURL)), two);
    QVERIFY(engineHolds(QStringLiteral("http://192.0.2.9/b.mp4")));

    // The same URL with a trailing line break passes the check as typed and is there twice.
    {
      auto add = addURL();
      typeLines(add.editor(), {QStringLiteral("http://192.0.2.9/b.mp4"), QString()});
      add.press("confirmButton");
      // No toast at all is expected here, so the result is tested for being absent and not for a
      // text.
      QVERIFY(!toastText(add.dialog));
      QVERIFY(!add.host->presented);
    }
    QCOMPARE(addressesOf(state->modelArray.value()), two + QStringList{two.last()});
    QCOMPARE(addressesOf(StorageManager().loadResources(AddType::kURL)), two + QStringList{two.last()});

    // Anything that begins with "http" passes the first check.
    {
      auto add = addURL();
      typeLines(add.editor(), {QStringLiteral("httpish-stream")});
      add.press("confirmButton");
      QVERIFY(!add.host->presented);
    }
    QCOMPARE(state->modelArray.value().last()->address, QStringLiteral("httpish-stream"));
    QVERIFY(engineHolds(QStringLiteral("httpish-stream")));

    // Cancel adds nothing.
    const QString storedBefore = storedURLs();
    auto cancelled = addURL();
    typeLines(cancelled.editor(), {QStringLiteral("http://192.0.2.9/never.mp4")});
    cancelled.press("cancelButton");
    QVERIFY(!cancelled.host->presented);
    // Four records: first.mp4, b.mp4 twice, and httpish-stream.
    QCOMPARE(state->modelArray.value().size(), 4);
    QCOMPARE(storedURLs(), storedBefore);
  }

  void editURLRenamesTheRecord() {
    const VideoListModelPtr a = makeURLModel(QStringLiteral("http://192.0.2.9/a.mp4"));
    const VideoListModelPtr b = makeURLModel(QStringLiteral("http://192.0.2.9/b.mp4"));
    state->modelArray = VideoList{a, b};
    StorageManager().saveResources({a, b}, AddType::kURL);
    // The engine must hold the old address before the edit; otherwise its absence at the end could
    // just mean that it had never arrived.
    QVERIFY(engineHolds(b->address));
    const qint64 id = b->lID;

    // Unchanged: it is stored already; and Cancel: nothing either.
    {
      auto edit = editURL(b);
      QVERIFY(edit.dialog);
      QCOMPARE(edit.editor()->editor()->toPlainText(), b->address);
      edit.press("confirmButton");
      QCOMPARE(toastText(edit.dialog), kExists);
      QVERIFY(edit.host->presented);
      // A refused dialog stays open, so the same one is used for the next attempts.
      typeLines(edit.editor(), {QStringLiteral("HTTP://192.0.2.9/b.mp4")});
      edit.press("confirmButton");
      QCOMPARE(toastText(edit.dialog), kIrregular);  // the text follows the newest failure
      // A valid new address, so only Cancel can be the reason that the record keeps its old one.
      typeLines(edit.editor(), {QStringLiteral("http://192.0.2.9/c.mp4")});
      edit.press("cancelButton");
      QVERIFY(!edit.host->presented);
    }
    QCOMPARE(b->address, QStringLiteral("http://192.0.2.9/b.mp4"));
    QCOMPARE(addressesOf(StorageManager().loadResources(AddType::kURL)),
             (QStringList{a->address, QStringLiteral("http://192.0.2.9/b.mp4")}));

    // Changed, over two lines: the row's record, the engine and the stored list follow.
    const QString renamed = QStringLiteral("http://192.0.2.9/renamed-b.mp4");
    auto edit = editURL(b);
    // The spy counts only signals sent after it is attached, so it has to exist before the confirm
    // button is pressed.
    QSignalSpy changed(edit.dialog, &URLEditView::recordChanged);
    typeLines(edit.editor(), {QStringLiteral("http://192.0.2.9/"), QStringLiteral("renamed-b.mp4")});
    edit.press("confirmButton");
    QVERIFY(!edit.host->presented);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(edit.dialog->urlStr.value(), QStringLiteral("http://192.0.2.9/\nrenamed-b.mp4"));
    // The lists hold pointers, so equality means that the same two records are still there in the
    // same order and b was changed in place.
    QCOMPARE(state->modelArray.value(), (VideoList{a, b}));
    QCOMPARE(b->address, renamed);
    QCOMPARE(b->name, renamed);
    QCOMPARE(b->lID, id);
    const VideoList stored = StorageManager().loadResources(AddType::kURL);
    QCOMPARE(addressesOf(stored), (QStringList{a->address, renamed}));
    QCOMPARE(stored.last()->name, renamed);
    QCOMPARE(stored.last()->lID, id);
    // Waiting for the new address first, then for the old one to go, then checking the neighbour
    // shows that the rename replaced one entry and kept the other.
    QVERIFY(engineHolds(renamed));
    QVERIFY(engineHolds(QStringLiteral("http://192.0.2.9/b.mp4"), false));
    QVERIFY(engineHolds(a->address));
  }
};

// The test class is declared in this source file, so its moc output has to be included here, after
// the class definition.
PONTABO_WIDGET_TEST_MAIN(URLDialogsTest)
#include "url_dialogs_test.moc"
